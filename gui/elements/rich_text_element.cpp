/*
 * Turns text runs and embedded elements into lines of child elements. layout_x cuts each text run
 * into pieces, gives every piece a child and groups the children into lines by index; measure_y
 * then fills in the line heights and layout_y places the lines from them, so the horizontal pass
 * has to come first. A running child index ties runs and children together, which works only while
 * the children stand in the order of their runs. Runs hold plain pointers to children that the
 * element owns.
 */
#include "gui/elements/rich_text_element.h"

#include "gui/elements/rich_text_link_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

namespace {

bool is_break(char16_t c)
{
    return c <= 32 || c == u'\u200B';
}

// The width of characters start .. start + length - 1 from the cumulative widths.
int piece_width(const std::vector<int>& widths, TextLine piece)
{
    if (piece.length <= 0)
        return 0;
    const int last = widths[static_cast<std::size_t>(piece.start + piece.length - 1)];
    return piece.start == 0 ? last : last - widths[static_cast<std::size_t>(piece.start - 1)];
}

int outer_width(Element& child)
{
    return child.border_min().x + child.get_width_range().preferred + child.border_max().x;
}

} // namespace

std::unique_ptr<Element> create_richtext_element()
{
    return std::make_unique<RichTextElement>();
}

// Measures once and keeps the result, as both measure_x and the flow need it. A run whose width
// list is empty is measured again on each call.
void RichTextBlock::measure()
{
    if ((width != 0 || height != 0) && !widths.empty())
        return;
    widths.clear();
    const Pair extent = font.measure(text, -1, &widths);
    width = extent.x;
    height = extent.y;
}

// Cuts "ab cd" into {0, 3} and {3, 2}, the space staying with "ab". Two breaks in a row give the
// second one a piece of its own, and an empty segment gives no pieces.
void split_words(std::u16string_view text, TextLine segment, std::vector<TextLine>& words)
{
    words.clear();
    const int end = segment.start + segment.length;
    int start = segment.start;
    for (int i = segment.start; i < end; ++i)
        if (is_break(text[static_cast<std::size_t>(i)])) {
            words.push_back({start, i + 1 - start});
            start = i + 1;
        }
    // Text after the last break character still forms a word.
    if (start < end)
        words.push_back({start, end - start});
}

void RichTextElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    run_list.clear();
    lines.clear();
    Element::load(skin, node);
    grows = skin.get_int(node, u"grow", 0) != 0;
    // Has to be read before the text is added below, since add_run turns line feeds into spaces
    // unless wrapping is on. The font and colour are needed by then too.
    wraps = skin.get_int(node, u"wrap", 0) != 0;
    typeface = skin.get_font(node, u"font", Font());
    text_colour = skin.get_color(node, u"color", Colour {0, 0, 0, 255});
    horizontal_align = parse_halign(skin.get_string(node, u"halign", {}));
    vertical_align = parse_valign(skin.get_string(node, u"valign", {}));
    const std::u16string text = skin.get_string(node, u"text", {});
    if (!text.empty())
        add_run(skin.translate(text), typeface, typeface, text_colour, nullptr);
}

// The new run goes to the end of the list whatever the index is. layout_x finds children by
// counting through the runs, so the index has to put the child behind those of the earlier runs.
void RichTextElement::add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl&,
    const SkinNode*, const std::u16string&)
{
    auto run = std::make_unique<RichTextBlock>();
    run->kind = RunKind::element;
    // The pointer is taken before the child is moved away below.
    run->children.push_back(child.get());
    run_list.push_back(std::move(run));
    insert_child(std::move(child), index);
}

// Only records the run; its child elements are made by the next layout_x.
void RichTextElement::add_run(const std::u16string& text, const Font& font, const Font& link_font,
    Colour color, RichTextCallback* callback)
{
    auto run = std::make_unique<RichTextBlock>();
    run->text = text;
    if (!wraps)
        std::replace(run->text.begin(), run->text.end(), u'\n', u' ');
    run->font = font;
    run->link_font = link_font;
    run->color = color;
    run->callback = callback;
    // Runs are held by pointer, so their addresses stay put as the list grows. Link elements keep
    // a reference to their run and depend on that.
    run_list.push_back(std::move(run));
    request_layout();
}

// Embedded elements survive this, and the new text flows after them.
void RichTextElement::set_text(const std::u16string& text)
{
    clear();
    add_run(text, typeface, typeface, text_colour, nullptr);
}

// An attribute named like the element's id replaces the text, and is still passed on to the base.
void RichTextElement::set_attribute(const std::u16string& name, const std::u16string& value)
{
    if (name == id())
        set_text(value);
    Element::set_attribute(name, value);
}

// Removes the text runs with their elements and keeps the embedded ones. Walking backwards means
// that erasing a run doesn't shift those still to be visited.
void RichTextElement::clear()
{
    for (std::size_t i = run_list.size(); i-- > 0;) {
        RichTextBlock& run = *run_list[i];
        if (run.kind != RunKind::text)
            continue;
        // The elements go before their run, because link elements refer to it.
        while (!run.children.empty()) {
            take_child(run.children.back()).reset();
            run.children.pop_back();
        }
        run_list.erase(run_list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The lines index children that are gone now.
    lines.clear();
    request_layout();
}

void RichTextElement::on_child_visibility_changed()
{
    request_layout();
}

// The line starts as the empty range c .. c - 1 and takes in children as end moves on.
void RichTextElement::open_line(int c)
{
    lines.push_back({c, c, 0, 0});
}

// Returns the element for piece j, reusing the one from an earlier layout if there is one. A new
// element enters the run at j and the child list at c, which keeps both in the same order.
TextElement& RichTextElement::piece_element(RichTextBlock& run, std::size_t j, int c)
{
    // The cast holds because children of a text run are made only below, as text elements or links
    // derived from them.
    if (j < run.children.size())
        return static_cast<TextElement&>(*run.children[j]);
    std::unique_ptr<TextElement> made;
    if (run.callback != nullptr) {
        made = std::make_unique<RichTextLinkElement>(run, run.font, run.link_font, run.callback);
    } else {
        made = std::make_unique<TextElement>();
        made->set_font(run.font);
    }
    TextElement& element = *made;
    run.children.insert(run.children.begin() + static_cast<std::ptrdiff_t>(j), &element);
    insert_child(std::move(made), static_cast<std::size_t>(c));
    return element;
}

void RichTextElement::flow_text_run(RichTextBlock& run, int width, int& c)
{
    run.measure();
    const int length = static_cast<int>(run.text.size());
    // The width already used on the current line is passed in, so that the text can continue
    // behind the preceding run.
    if (wraps)
        word_wrap(run.text, width, run.widths, lines.empty() ? 0 : lines.back().width, segments);
    else
        segments.assign(1, TextLine {0, length});
    std::size_t j = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (horizontal_align == HAlign::justify)
            split_words(run.text, segments[k], pieces);
        else
            pieces.assign(1, segments[k]);
        // The first segment joins the current line; every later one starts a new line.
        if (lines.empty() || k != 0)
            open_line(c);
        for (const TextLine& piece : pieces) {
            TextElement& element = piece_element(run, j++, c);
            const std::u16string_view text = std::u16string_view(run.text).substr(
                static_cast<std::size_t>(piece.start), static_cast<std::size_t>(piece.length));
            // An element that already shows its piece is skipped, so a relayout that breaks the
            // text at the same places builds no strings.
            if (element.text() != text) {
                element.set_text(std::u16string(text));
                element.set_color(run.color);
                element.set_design_size({piece_width(run.widths, piece), run.height});
            }
            c += 1;
            lines.back().end = c;
            lines.back().width += element.design_size().x;
        }
    }
    // Fewer pieces than last time leave elements over: with 5 kept and 3 used, the last two are
    // destroyed. They sit from index c on, so removing them puts the next run's first child at c,
    // where the flow expects it.
    while (run.children.size() > j) {
        take_child(run.children.back()).reset();
        run.children.pop_back();
    }
}

void RichTextElement::flow_element_run(RichTextBlock& run, int width, int& c)
{
    Element& child = *run.children.front();
    if (child.visible()) {
        const int t = outer_width(child);
        // With a width of 100 and 80 used, an element 30 wide opens a new line when wrapping;
        // without wrapping it stays and overflows.
        if (lines.empty() || (wraps && width < t + lines.back().width))
            open_line(c);
        lines.back().end = c + 1;
        lines.back().width += t;
    }
    // A hidden child takes no width but still occupies an index, so the count moves past it as
    // well.
    c += 1;
}

void RichTextElement::place_line_x(const RichTextLine& line, int width, bool last)
{
    int x = 0;
    // Negative when the line is too wide; right and centred lines then start left of the element
    // and are clipped in paint.
    const int room = width - line.width;
    for (int index = line.first; index < line.end; ++index) {
        Element& child = *this->child(static_cast<std::size_t>(index));
        if (!child.visible())
            continue;
        const int p = child.get_width_range().preferred;
        int o = 0;
        if (horizontal_align == HAlign::right)
            o = room;
        else if (horizontal_align == HAlign::center)
            o = room / 2;
        else if (horizontal_align == HAlign::justify && !last && line.end - line.first > 1)
            o = ((index - line.first) * room) / (line.end - line.first - 1);
        child.place_x(position().x + o + x + child.border_min().x, p);
        x += p + child.border_max().x + child.border_min().x;
    }
}

void RichTextElement::layout_x()
{
    const int width = size().x;
    lines.clear();
    int c = 0;
    for (const auto& run : run_list) {
        if (run->kind == RunKind::text)
            flow_text_run(*run, width, c);
        else
            flow_element_run(*run, width, c);
    }
    // Placing waits until all runs have flowed, since a later run can still widen the current line
    // and alignment needs its final width.
    for (std::size_t i = 0; i < lines.size(); ++i)
        place_line_x(lines[i], width, i + 1 == lines.size());
}

// When growing, asks for the width of all runs side by side on one line. The minimum stays at the
// design width, so the element can still be made narrower and wrap.
void RichTextElement::measure_x(SizeRange& range)
{
    range.preferred = std::max(range.preferred, design_size().x);
    range.minimum = std::max(range.minimum, design_size().x);
    if (!grows)
        return;
    int total = 0;
    for (const auto& run : run_list) {
        if (run->kind == RunKind::text) {
            run->measure();
            total += run->width;
        } else if (run->children.front()->visible()) {
            total += outer_width(*run->children.front());
        }
    }
    range.preferred = std::max(range.preferred, total);
}

// Also stores each line's height, which layout_y relies on. The lines are those of the last
// layout_x; before the first one there are none and the total is 0.
void RichTextElement::measure_y(SizeRange& range)
{
    range.preferred = std::max(range.preferred, design_size().y);
    range.minimum = std::max(range.minimum, design_size().y);
    int total = 0;
    for (RichTextLine& line : lines) {
        line.height = 0;
        for (int index = line.first; index < line.end; ++index) {
            Element& child = *this->child(static_cast<std::size_t>(index));
            if (child.visible())
                line.height = std::max(line.height,
                    child.border_min().y + child.get_height_range().preferred + child.border_max().y);
        }
        total += line.height;
    }
    if (grows)
        range.preferred = std::max(range.preferred, total);
}

void RichTextElement::place_line_y(const RichTextLine& line, int top, int height)
{
    for (int index = line.first; index < line.end; ++index) {
        Element& child = *this->child(static_cast<std::size_t>(index));
        if (!child.visible())
            continue;
        // A child already below the visible area can stay where it is when its line starts there
        // too. One that was still in view has to be moved, or it would remain visible at its old
        // place.
        if (top > height && child.position().y > position().y + height)
            continue;
        const int ph = child.get_height_range().preferred;
        // The height left for the child inside its borders. With 20 left and a preferred height of
        // 12, a centred child moves down by 4, and one anchored to both sides is stretched to 20.
        const int f = line.height - child.border_min().y - child.border_max().y;
        int offset = 0;
        if (child.anchor_y() == Anchor::center)
            offset = (f - ph) / 2;
        else if (child.anchor_y() == Anchor::max_side)
            offset = f - ph;
        const int h = child.anchor_y() == Anchor::both_side ? f : ph;
        child.place_y(position().y + top + child.border_min().y + offset, h);
    }
}

void RichTextElement::layout_y()
{
    // The line heights come from measuring after the last horizontal flow.
    get_height_range();
    const int height = size().y;
    int total = 0;
    for (const RichTextLine& line : lines)
        total += line.height;
    int top = 0;
    // A block of 60 in a height of 100 starts at 20. One that is too tall starts at 0, so its
    // first lines stay visible.
    if (vertical_align == VAlign::vcenter)
        top = std::max((height - total) / 2, 0);
    else if (vertical_align == VAlign::bottom)
        top = std::max(height - total, 0);
    for (const RichTextLine& line : lines) {
        place_line_y(line, top, height);
        top += line.height;
    }
}

void RichTextElement::paint(RenderTarget& target, Pair offset)
{
    // Has to live until the children are painted.
    ClipScope scope(target, offset, size());
    Element::paint(target, offset);
}

} // namespace gui
