#pragma once

// The two icons every home screen keeps, which open a menu of the home form instead of
// launching: plus (the plus menu) and task (the running-program switcher). They cannot be
// deleted and have no delete mark.

#include "gui/elements/listeners.h"
#include "home/icons/home_icon.h"

#include <cstddef>
#include <string>

namespace gui {
class PropertiesImpl;
}

namespace home {

// A fixed icon posts a notification with its flag and its centre when its button is clicked.
class FixedIcon : public HomeIcon, public gui::ButtonListener {
public:
    struct Kind {
        const char16_t* key;
        const char16_t* node;
        const char16_t* label_key;
        std::size_t flag;
    };

    FixedIcon(const gui::PropertiesImpl& skin, const Kind& kind, bool show_label);

    bool save(foundation::Writer& writer, int page) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;

    gui::ButtonElement* button() const { return pressable; }
    gui::TextElement* label() const { return caption; }

private:
    const Kind& kind;
    gui::ButtonElement* pressable = nullptr;
    gui::TextElement* caption = nullptr;
};

class PlusIcon final : public FixedIcon {
public:
    PlusIcon(const gui::PropertiesImpl& skin, bool show_label);
};

class TaskIcon final : public FixedIcon {
public:
    TaskIcon(const gui::PropertiesImpl& skin, bool show_label);
};

} // namespace home
