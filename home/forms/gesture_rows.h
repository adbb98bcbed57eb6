#pragma once

// The four pages of the gesture help, each filled once from its template and the language.

#include "gui/elements/skin_element.h"
#include "gui/skin/properties.h"

namespace home {

// Up then down brings the home screen.
class GestureRun final : public gui::ItemElement {
public:
    explicit GestureRun(const gui::PropertiesImpl& properties);
};

// Down then up closes the program in front.
class GestureClose final : public gui::ItemElement {
public:
    explicit GestureClose(const gui::PropertiesImpl& properties);
};

class GestureTip final : public gui::ItemElement {
public:
    explicit GestureTip(const gui::PropertiesImpl& properties);
};

class GestureMenu final : public gui::ItemElement {
public:
    explicit GestureMenu(const gui::PropertiesImpl& properties);
};

} // namespace home
