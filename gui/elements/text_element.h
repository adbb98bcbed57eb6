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

class TextElement : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void set_attribute(const std::u16string& name, const std::u16string& value) override;
    void measure_x(SizeRange& range) override;
    void measure_y(SizeRange& range) override;
    void paint(RenderTarget& target, Pair offset) override;

    virtual void set_text(const std::u16string& text);
    virtual void set_color(Colour color);
    virtual void set_font(const Font& font);

    void invalidate_lines();
    void layout_lines();
    // The lines a paint at the offset draws, in order, and the ellipsis when it cuts them.
    std::vector<TextDraw> paint_plan(Pair offset);

    const std::u16string& text() const { return m_text; }
    const std::vector<TextLine>& lines() const { return m_lines; }
    Pair text_extent() const { return m_text_extent; }
    const Font& font() const { return m_font; }
    Colour color() const { return m_color; }
    HAlign halign() const { return m_halign; }
    VAlign valign() const { return m_valign; }
    bool grow() const { return m_grow; }
    bool wrap() const { return m_wrap; }
    bool ellipsis() const { return m_ellipsis; }
    void set_wrap(bool wrap) { m_wrap = wrap; }
    void set_ellipsis(bool ellipsis) { m_ellipsis = ellipsis; }
    void set_grow(bool grow) { m_grow = grow; }
    void set_valign(VAlign valign) { m_valign = valign; }
    void set_halign(HAlign halign) { m_halign = halign; }

private:
    void measure_extent();

    std::u16string m_text;
    std::vector<TextLine> m_lines;
    Pair m_text_extent {-1, -1};
    std::vector<int> widths;
    Font m_font;
    Colour m_color {0, 0, 0, 255};
    HAlign m_halign = HAlign::center;
    VAlign m_valign = VAlign::vcenter;
    bool m_grow = false;
    bool grow_min = false;
    bool m_wrap = false;
    bool m_ellipsis = false;
};

std::unique_ptr<Element> create_text_element();

} // namespace gui
