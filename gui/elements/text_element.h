#pragma once

// One text in one font and colour, drawn as one line or word-wrapped inside the element,
// aligned both ways, with an optional ellipsis when it does not fit.

#include "gui/elements/element.h"
#include "gui/elements/word_wrap.h"
#include "gui/graphics/colour.h"
#include "gui/graphics/font.h"
#include "gui/graphics/text.h"

#include <string>
#include <vector>

namespace gui {

// One draw_text call of a paint: the part of the text and the box it goes in.
struct TextDraw {
    std::u16string_view text;
    Pair position;
    Pair size;
    VAlign valign = VAlign::top;
    Ellipsis ellipsis = Ellipsis::off;
};

// The skin's alignment words; anything else centres.
HAlign parse_halign(const std::u16string& text);
VAlign parse_valign(const std::u16string& text);

class TextElement : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void set_attribute(const std::u16string& name, const std::u16string& value) override;
    void measure_x(SizeRange& range) override;
    void measure_y(SizeRange& range) override;
    void paint(RenderTarget& target, Pair offset) override;
    std::unique_ptr<Element> copy_loaded() const override;

    virtual void set_text(const std::u16string& text);
    virtual void set_color(Colour color);
    virtual void set_font(const Font& font);

    void invalidate_lines();
    void layout_lines();
    // The lines a paint at the offset draws, in order, and the ellipsis when it cuts them; valid
    // until the next plan or change of text.
    const std::vector<TextDraw>& paint_plan(Pair offset);

    const std::u16string& text() const { return content; }
    const std::vector<TextLine>& lines() const { return line_spans; }
    const Font& font() const { return typeface; }
    Colour color() const { return text_colour; }
    HAlign halign() const { return horizontal_align; }
    VAlign valign() const { return vertical_align; }
    bool grow() const { return grows; }
    bool wrap() const { return wraps; }
    bool ellipsis() const { return elides; }
    void set_wrap(bool wrap)
    {
        wraps = wrap;
        plan_kept = false;
    }
    void set_ellipsis(bool ellipsis)
    {
        elides = ellipsis;
        plan_kept = false;
    }
    void set_grow(bool grow) { grows = grow; }
    void set_valign(VAlign valign)
    {
        vertical_align = valign;
        plan_kept = false;
    }
    void set_halign(HAlign halign) { horizontal_align = halign; }

private:
    void measure_extent();

    std::u16string content;
    std::vector<TextLine> line_spans;
    Pair text_size {-1, -1};
    std::vector<int> widths;
    // Kept between paints, so that painting allocates nothing once warm.
    std::vector<TextDraw> plan;
    // The plan stands while the lines, the offset and the size it was made for do.
    bool plan_kept = false;
    Pair plan_offset;
    Pair plan_size;
    // Where each planned line was kept when last drawn.
    std::vector<platform::LineHint> line_hints;
    Font typeface;
    Colour text_colour {0, 0, 0, 255};
    HAlign horizontal_align = HAlign::center;
    VAlign vertical_align = VAlign::vcenter;
    bool grows = false;
    bool grow_min = false;
    bool wraps = false;
    bool elides = false;
};

std::unique_ptr<Element> create_text_element();

} // namespace gui
