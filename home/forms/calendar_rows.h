#pragma once

// The rows of the agenda: a day header and one appointment with its time.

#include "device/agenda_entry.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <string>

namespace home {

class CalendarCaption final : public gui::ItemElement {
public:
    // Day 1 is today, 2 tomorrow, 3 the day after tomorrow.
    CalendarCaption(const gui::PropertiesImpl& properties, int day);

private:
    gui::TextElement* subject = nullptr;
};

class CalendarElement final : public gui::ItemElement {
public:
    CalendarElement(const gui::PropertiesImpl& properties, const device::AgendaEntry& entry);

    // What the row's "time" shows for the entry.
    static std::u16string time_text(const gui::PropertiesImpl& properties, const device::AgendaEntry& entry);

private:
    gui::TextElement* time = nullptr;
    gui::TextElement* subject = nullptr;
};

} // namespace home
