#include "gui/elements/text_element.h"

#include "gui/skin/properties.h"

#include <algorithm>
#include <typeinfo>

namespace gui {

// The match is exact and case-sensitive; an empty or unknown word means centred.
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

std::unique_ptr<Element> create_text_element()
{
    return std::make_unique<TextElement>();
}

void TextElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    content = skin.translate(skin.get_string(node, u"text", {}));
    typeface = skin.get_font(node, u"font", Font());
    grows = skin.get_int(node, u"grow", 0) != 0;
    grow_min = skin.get_int(node, u"grow_min", 0) != 0;
    wraps = skin.get_int(node, u"wrap", 0) != 0;
    elides = skin.get_int(node, u"ellipsis", 0) != 0;
    text_colour = skin.get_color(node, u"color", Colour {0, 0, 0, 255});
    horizontal_align = parse_halign(skin.get_string(node, u"halign", {}));
    vertical_align = parse_valign(skin.get_string(node, u"valign", {}));
    text_size = {-1, -1};
    line_spans.clear();
    plan_kept = false;
}

std::unique_ptr<Element> TextElement::copy_loaded() const
{
    // Kinds made on this one keep state of their own.
    if (typeid(*this) != typeid(TextElement))
        return nullptr;
    auto copy = std::make_unique<TextElement>();
    if (!copy->take_loaded(*this))
        return nullptr;
    copy->content = content;
    copy->typeface = typeface;
    copy->grows = grows;
    copy->grow_min = grow_min;
    copy->wraps = wraps;
    copy->elides = elides;
    copy->text_colour = text_colour;
    copy->horizontal_align = horizontal_align;
    copy->vertical_align = vertical_align;
    return copy;
}

void TextElement::set_attribute(const std::u16string& name, const std::u16string& value)
{
    if (name == id())
        set_text(value);
    Element::set_attribute(name, value);
}

void TextElement::set_text(const std::u16string& text)
{
    if (text == content)
        return;
    content = text;
    invalidate_lines();
}

void TextElement::set_color(Colour color)
{
    if (color == text_colour)
        return;
    text_colour = color;
    make_dirty();
}

// Keeps the cached measurements when the font is the same one.
void TextElement::set_font(const Font& font)
{
    if (font.same_rep(typeface))
        return;
    typeface = font;
    invalidate_lines();
}

void TextElement::invalidate_lines()
{
    text_size = {-1, -1};
    line_spans.clear();
    plan_kept = false;
    if (grows)
        request_layout();
    else
        make_dirty();
}

void TextElement::measure_extent()
{
    widths.clear();
    text_size = typeface.measure(content, -1, &widths);
}

void TextElement::layout_lines()
{
    if (!line_spans.empty() && text_size != Pair {-1, -1})
        return;
    plan_kept = false;
    measure_extent();
    if (wraps)
        word_wrap(content, size().x, widths, 0, line_spans);
    else
        line_spans = {TextLine {0, static_cast<std::int32_t>(content.size())}};
}

void TextElement::measure_x(SizeRange& range)
{
    Element::measure_x(range);
    if (!grows)
        return;
    // Needs the extent only; breaking lines here would use a width that isn't settled yet.
    if (text_size == Pair {-1, -1})
        measure_extent();
    range.preferred = std::max(range.preferred, text_size.x);
    if (grow_min)
        range.minimum = std::max(range.minimum, text_size.x);
}

void TextElement::measure_y(SizeRange& range)
{
    Element::measure_y(range);
    if (!grows)
        return;
    layout_lines();
    // Three lines with a text height of 14 make 42.
    int height = static_cast<int>(line_spans.size()) * text_size.y;
    range.preferred = std::max(range.preferred, height);
    if (grow_min)
        range.minimum = std::max(range.minimum, height);
}

const std::vector<TextDraw>& TextElement::paint_plan(Pair offset)
{
    layout_lines();
    if (plan_kept && plan_offset == offset && plan_size == size())
        return plan;
    plan_kept = true;
    plan_offset = offset;
    plan_size = size();
    plan.clear();
    const int h = size().y;
    const int line_height = text_size.y;
    const int total = static_cast<int>(line_spans.size()) * line_height;
    int y = offset.y;
    if (vertical_align == VAlign::vcenter)
        y += (h - total) / 2;
    else if (vertical_align == VAlign::bottom)
        y += h - total;
    const int bottom = offset.y + h;
    const Ellipsis cut = elides ? Ellipsis::on : Ellipsis::off;
    for (const TextLine& line : line_spans) {
        if (y >= bottom)
            break;
        if (wraps && elides && y + line_height > bottom) {
            plan.push_back({u"\u2026", offset, size(), VAlign::bottom, Ellipsis::off});
            break;
        }
        std::u16string_view part = std::u16string_view(content).substr(
            static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length));
        plan.push_back({part, {offset.x, y}, {size().x, line_height}, VAlign::top, cut});
        y += line_height;
    }
    return plan;
}

void TextElement::paint(RenderTarget& target, Pair offset)
{
    const std::vector<TextDraw>& lines = paint_plan(offset);
    if (line_hints.size() < lines.size())
        line_hints.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextDraw& draw = lines[i];
        draw_text(typeface, target, text_colour, draw.text, draw.position, draw.size, horizontal_align,
            draw.valign, draw.ellipsis, line_hints[i]);
    }
}

} // namespace gui
