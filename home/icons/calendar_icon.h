#pragma once

#include "foundation/date_time.h"
#include "home/icons/state_icon.h"

namespace gui {
class PropertiesImpl;
}

namespace home {

// Today's weekday and day of the month, and a badge with the appointments from now to the end
// of the day after tomorrow. A click opens the agenda while any are coming, the calendar
// program otherwise.
class CalendarIcon final : public StateIcon {
public:
    CalendarIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path);

    gui::TextElement* day_text() const { return day; }
    gui::TextElement* weekday_text() const { return weekday; }
    gui::TextElement* count_text() const { return number; }
    gui::Element* indicator() const { return badge; }

protected:
    void refresh() override;
    void clicked() override;

private:
    gui::TextElement* day = nullptr;
    gui::TextElement* weekday = nullptr;
    // The date of the last refresh.
    foundation::DateTime date;
    // Kept to translate the weekday at every refresh.
    const gui::PropertiesImpl& properties;
    gui::TextElement* number = nullptr;
    gui::Element* badge = nullptr;
};

// The calendar program's parameters that open it on the day: "calendar -va -d" and the date
// as eight digits.
std::u16string calendar_day_parameters(foundation::DateTime day);

} // namespace home
