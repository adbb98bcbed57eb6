#pragma once

#include "gui/elements/element.h"

namespace gui {

// A bar: the child "#line" is sized by a value between 0 and 1 along both axes, growing from
// the side its anchor names.
class ProgressElement final : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void layout_x() override;
    void layout_y() override;

    // Clamped to 0..1; an unchanged value requests no layout.
    void set_value(double value);
    double value() const { return fraction; }
    Element* line() const { return bar; }

private:
    void place_line(int Pair::*axis);

    double fraction = 0.0;
    Element* bar = nullptr;
};

std::unique_ptr<Element> create_progress_element();

double clamp_double(double x, double low, double high);

} // namespace gui
