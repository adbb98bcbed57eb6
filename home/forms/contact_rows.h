#pragma once

// The rows of the contact card: the head with the names, the company and the framed photo, and
// one row per number, address or web page with the action that fits it.

#include "gui/elements/button_element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"

namespace home {

class FormContact;

class ContactHead final : public gui::ItemElement {
public:
    explicit ContactHead(FormContact& form);

    void update(gui::VListElement& list, gui::RowPlacement flag) override;

private:
    FormContact& card;
    gui::TextElement* firstname = nullptr;
    gui::TextElement* lastname = nullptr;
    gui::TextElement* company = nullptr;
    gui::ImageElement* photo = nullptr;
    gui::Picture frame;
};

class ContactFieldElement final : public gui::ItemElement, public virtual gui::ButtonListener {
public:
    explicit ContactFieldElement(FormContact& form);

    void update(gui::VListElement& list, gui::RowPlacement flag) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;

private:
    FormContact& card;
    gui::TextElement* big = nullptr;
    gui::TextElement* small = nullptr;
    gui::MultiNodeElement* iconsN = nullptr;
    gui::MultiNodeElement* iconsP = nullptr;
    gui::ButtonElement* sms = nullptr;
    gui::ButtonElement* action = nullptr;
};

} // namespace home
