#include "gui/elements/text_element.h"

#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

namespace {

HAlign parse_halign(const std::u16string& text)
{
    if (text == u"LEFT")
        return HAlign::left;
    if (text == u"RIGHT")
        return HAlign::right;
    if (text == u"JUSTIFY")
        return HAlign::justify;
    return HAlign::center;
}

VAlign parse_valign(const std::u16string& text)
{
    if (text == u"TOP")
        return VAlign::top;
    if (text == u"BOTTOM")
        return VAlign::bottom;
    return VAlign::vcenter;
}

} // namespace

std::unique_ptr<Element> create_text_element()
{
    return std::make_unique<TextElement>();
}

void TextElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    m_text = skin.translate(skin.get_string(node, u"text", {}));
    m_font = skin.get_font(node, u"font", Font());
    m_grow = skin.get_int(node, u"grow", 0) != 0;
    grow_min = skin.get_int(node, u"grow_min", 0) != 0;
    m_wrap = skin.get_int(node, u"wrap", 0) != 0;
    m_ellipsis = skin.get_int(node, u"ellipsis", 0) != 0;
    m_color = skin.get_color(node, u"color", Colour {0, 0, 0, 255});
    m_halign = parse_halign(skin.get_string(node, u"halign", {}));
    m_valign = parse_valign(skin.get_string(node, u"valign", {}));
    m_text_extent = {-1, -1};
    m_lines.clear();
}

void TextElement::set_attribute(const std::u16string& name, const std::u16string& value)
{
    if (name == id())
        set_text(value);
    Element::set_attribute(name, value);
}

void TextElement::set_text(const std::u16string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate_lines();
}

void TextElement::set_color(Colour color)
{
    if (color == m_color)
        return;
    m_color = color;
    make_dirty();
}

void TextElement::set_font(const Font& font)
{
    if (font.same_rep(m_font))
        return;
    m_font = font;
    invalidate_lines();
}

void TextElement::invalidate_lines()
{
    m_text_extent = {-1, -1};
    m_lines.clear();
    if (m_grow)
        request_layout();
    else
        make_dirty();
}

void TextElement::measure_extent()
{
    widths.clear();
    m_text_extent = m_font.measure(m_text, -1, &widths);
}

void TextElement::layout_lines()
{
    if (!m_lines.empty() && m_text_extent != Pair {-1, -1})
        return;
    measure_extent();
    if (m_wrap)
        m_lines = word_wrap(m_text, size().x, widths, 0);
    else
        m_lines = {TextLine {0, static_cast<std::int32_t>(m_text.size())}};
}

void TextElement::measure_x(SizeRange& range)
{
    Element::measure_x(range);
    if (!m_grow)
        return;
    if (m_text_extent == Pair {-1, -1})
        measure_extent();
    range.preferred = std::max(range.preferred, m_text_extent.x);
    if (grow_min)
        range.minimum = std::max(range.minimum, m_text_extent.x);
}

void TextElement::measure_y(SizeRange& range)
{
    Element::measure_y(range);
    if (!m_grow)
        return;
    layout_lines();
    int height = static_cast<int>(m_lines.size()) * m_text_extent.y;
    range.preferred = std::max(range.preferred, height);
    if (grow_min)
        range.minimum = std::max(range.minimum, height);
}

std::vector<TextDraw> TextElement::paint_plan(Pair offset)
{
    layout_lines();
    std::vector<TextDraw> plan;
    const int h = size().y;
    const int line_height = m_text_extent.y;
    const int total = static_cast<int>(m_lines.size()) * line_height;
    int y = offset.y;
    if (m_valign == VAlign::vcenter)
        y += (h - total) / 2;
    else if (m_valign == VAlign::bottom)
        y += h - total;
    const int bottom = offset.y + h;
    const Ellipsis cut = m_ellipsis ? Ellipsis::on : Ellipsis::off;
    for (const TextLine& line : m_lines) {
        if (y >= bottom)
            break;
        if (m_wrap && m_ellipsis && y + line_height > bottom) {
            plan.push_back({u"\u2026", offset, size(), VAlign::bottom, Ellipsis::off});
            break;
        }
        std::u16string_view part = std::u16string_view(m_text).substr(
            static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length));
        plan.push_back({part, {offset.x, y}, {size().x, line_height}, VAlign::top, cut});
        y += line_height;
    }
    return plan;
}

void TextElement::paint(RenderTarget& target, Pair offset)
{
    for (const TextDraw& draw : paint_plan(offset))
        draw_text(m_font, target, m_color, draw.text, draw.position, draw.size, m_halign, draw.valign,
            draw.ellipsis);
}

} // namespace gui
