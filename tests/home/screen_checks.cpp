/*
 * Finds layout and colour faults on a screen by measuring its elements and comparing painted
 * frames. placed_elements flattens a form into a list in paint order, texts_of keeps the visible
 * texts of it, and the fault functions judge these lists. Contrast needs two frames: one as shown,
 * and one painted while a TextRecolouring is alive. It must be gone again before contrast_faults
 * runs, because that reads each text's own colour. The lists point at the elements and do not own
 * them, so the form has to outlive them unchanged.
 */
#include "screen_checks.h"

#include "gui/elements/clip_element.h"
#include "gui/elements/color_element.h"
#include "gui/elements/image_element.h"
#include "gui/graphics/colour.h"
#include "gui/graphics/render_surface.h"
#include "gui/graphics/text.h"
#include "home/icon_page.h"
#include "platform/utf16.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

namespace test::screens {

Rect Rect::intersect(const Rect& other) const
{
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    const int r = std::min(right(), other.right());
    const int b = std::min(bottom(), other.bottom());
    // Rectangles that do not meet give a zero size, never a negative one: 0 to 10 against 20 to 25
    // gives x 20 and width 0.
    return {left, top, std::max(0, r - left), std::max(0, b - top)};
}

bool Rect::contains(const Rect& other) const
{
    // Shared edges count as inside, so a rectangle contains itself.
    return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
}

namespace {

Rect rect_of(gui::Pair at, gui::Pair size)
{
    return {at.x, at.y, size.x, size.y};
}

std::string text_of(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

std::string rect_text(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return out.str();
}

// Walks the tree as the paint does: children at their offset from the parent, the grid's
// icons of the page in view at their animated places, the rows of a list below its scroll.
class Walk {
public:
    explicit Walk(std::vector<Placed>& out)
        : out(out)
    {
    }

    // Here at is the element's place on the screen and clip the area its ancestors leave visible.
    // The context comes by value: a child inherits the path, list, row, icon and scrolled flag,
    // and what it adds does not reach its siblings.
    void element(gui::Element& e, gui::Pair at, Rect clip, Placed context)
    {
        // A hidden element hides all below it, so its children are not walked either.
        if (!e.visible())
            return;
        context.element = &e;
        context.box = rect_of(at, e.size());
        context.clip = clip;
        if (!e.id().empty())
            context.path += (context.path.empty() ? "" : "/") + text_of(e.id());
        // Added before the children, rows and icons, so a later entry is one drawn later; the
        // search for covered elements relies on this.
        out.push_back(context);
        // Clips and lists keep what they draw inside themselves.
        auto* list = dynamic_cast<gui::VListElement*>(&e);
        const bool clips = list != nullptr || dynamic_cast<gui::ClipElement*>(&e) != nullptr;
        const Rect inner = clips ? clip.intersect(context.box) : clip;
        // Both positions are in the same coordinates, so only their difference counts: a parent at
        // y 50 drawn at 60 puts its child at y 70 on 80.
        for (const auto& child : e.children())
            element(*child, at + child->position() - e.position(), inner, context);
        if (list != nullptr)
            rows(*list, at, inner, context);
        if (auto* grid = dynamic_cast<home::IconPage*>(&e))
            icons(*grid, at, inner, context);
    }

private:
    void rows(gui::VListElement& list, gui::Pair at, Rect clip, const Placed& context)
    {
        // Floor and not a plain cast, which would round towards zero: an offset of -10.5 becomes
        // -11, not -10.
        int y = at.y + static_cast<int>(std::floor(list.offset()));
        for (const auto& row : list.items()) {
            const int height = static_cast<int>(row->displayed_height);
            const Rect band {at.x, y, list.size().x, height};
            Placed inside = context;
            inside.list = &list;
            inside.row = row->index;
            inside.path = context.path + "[" + std::to_string(row->index) + "]";
            // Set as soon as any part of the row lies outside the visible list; text_fit_faults
            // then leaves out its clipping checks for the texts in the row.
            inside.scrolled = !clip.contains(band);
            // The row is drawn at the running y, whatever its own position says; its children are
            // placed by their distance from that position.
            element(*row, {at.x, y}, clip.intersect(band), inside);
            y += height;
        }
    }

    void icons(home::IconPage& grid, gui::Pair at, Rect clip, const Placed& context)
    {
        const int width = grid.size().x;
        for (int page = 0; page < grid.page_count(); ++page) {
            // The scroll position counts in pages: page 2 at scroll 1.5 on a grid 480 wide is
            // shifted by 240. Pages a whole width or more away are out of view and skipped.
            const int shift = static_cast<int>((page - grid.scroll_position()) * width);
            if (shift >= width || shift <= -width)
                continue;
            for (int cell = 0; cell < grid.icon_count(page); ++cell) {
                home::HomeIcon* icon = grid.icon(page, cell);
                if (icon == nullptr)
                    continue;
                const gui::Pair place = at
                    + gui::Pair {
                        static_cast<int>(icon->position_x) + shift, static_cast<int>(icon->position_y)};
                Placed inside = context;
                // The texts and badges within inherit this pointer; badge_faults uses it to match
                // a badge with its tile, and mark_dirty to have the icon redrawn.
                inside.icon = icon;
                inside.path = context.path + "{" + std::to_string(page) + "," + std::to_string(cell) + "}";
                element(*icon, place, clip.intersect(rect_of(place, icon->size())), inside);
            }
        }
    }

    std::vector<Placed>& out;
};

gui::TextElement& text_element(const Placed& placed)
{
    // The cast is unchecked, so the entry must come from texts_of, which lets through text
    // elements only.
    return static_cast<gui::TextElement&>(*placed.element);
}

std::u16string_view line_of(const gui::TextElement& text, const gui::TextLine& line)
{
    // The line must belong to the layout of the current text: substr throws if start lies past the
    // end.
    return std::u16string_view(text.text())
        .substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length));
}

// Space a laid-out text needs: the width of its longest line and the height of all its lines.
struct TextExtent {
    int widest = 0;
    int height = 0;
};

TextExtent extent_of(gui::TextElement& text)
{
    // The lines have to be laid out before they are read, here and in the callers that go on to
    // use lines().
    text.layout_lines();
    const gui::Pair whole = text.font().measure(text.text());
    // The measured height is that of one line, so three lines of 20 need 60.
    TextExtent extent {0, whole.y * static_cast<int>(text.lines().size())};
    for (const gui::TextLine& line : text.lines())
        extent.widest = std::max(extent.widest, text.font().measure(line_of(text, line)).x);
    return extent;
}

// Where the ink of the text lies in its box by its alignment, at most the box.
Rect ink_of(gui::TextElement& text, const Rect& box, const TextExtent& extent)
{
    // The cap keeps the offsets below from going negative, and leaves text that is too large for
    // its box to the size checks. In a box 100 wide at x 10, centred text 40 wide starts at 40.
    const int w = std::min(extent.widest, box.width);
    const int h = std::min(extent.height, box.height);
    int x = box.x;
    if (text.halign() == gui::HAlign::center)
        x += (box.width - w) / 2;
    else if (text.halign() == gui::HAlign::right)
        x += box.width - w;
    int y = box.y;
    if (text.valign() == gui::VAlign::vcenter)
        y += (box.height - h) / 2;
    else if (text.valign() == gui::VAlign::bottom)
        y += box.height - h;
    return {x, y, w, h};
}

int ink_pixels(const platform::Surface& surface)
{
    int count = 0;
    // Counts pixels that are not 0, so the surface must have been filled with 0 before the
    // drawing.
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            count += surface.row(y)[x] != 0 ? 1 : 0;
    return count;
}

// A line is drawn in a box of the font's height: marks that reach above or below it (the dots
// of a capital Ü) are cut there, however much room the element has. The line is drawn once in
// such a box and once in a box three times as high, both at the same baseline.
bool marks_cut(const gui::Font& font, std::u16string_view line)
{
    const int height = font.height();
    const int width = font.measure(line).x + 4;
    if (height <= 0 || line.empty())
        return false;
    // With a height of 20 the line box covers 20 to 40, and the tall box of 60 centres its line at
    // (60 - 20) / 2 = 20, the same place. Any difference in ink is then due to the cut alone.
    gui::RenderSurface canvas({width, 3 * height});
    const gui::Colour white {255, 255, 255, 255};
    const auto drawn = [&](gui::Pair at, gui::Pair size, gui::VAlign valign) {
        // Clears the ink of the drawing before, which would otherwise be counted again.
        gui::fill_rect(
            *canvas.view(), 0, 0, width, 3 * height, {0, 0, width, 3 * height}, gui::SolidFillOp(0));
        gui::draw_text(font, canvas, white, line, at, size, gui::HAlign::left, valign, gui::Ellipsis::off);
        return ink_pixels(*canvas.view());
    };
    const int in_line = drawn({0, height}, {width, height}, gui::VAlign::top);
    return drawn({0, 0}, {width, 3 * height}, gui::VAlign::vcenter) > in_line;
}

std::set<std::u16string> language_texts(const gui::LanguageTable& language)
{
    std::set<std::u16string> texts;
    // Keys count as well as translations, so a text showing either is one of the program's own and
    // is not excused for being shortened.
    for (const auto& [key, value] : language.texts()) {
        texts.insert(key);
        texts.insert(value);
    }
    return texts;
}

std::uint8_t widen(int value, int bits)
{
    // Repeats the top bits in the free low ones, so that the full value becomes 255: 31 in five
    // bits gives 248 | 7, and 63 in six bits gives 252 | 3. The shifts need bits from 4 to 8.
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

// Turns an sRGB channel into linear light from 0 to 1; 128 gives about 0.22, not a half.
double linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string hex(std::uint16_t pixel)
{
    // Room for "#", six digits and the closing zero. A pixel of 0xF800 gives #FF0000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", widen(pixel >> 11, 5), widen(pixel >> 5 & 0x3F, 6),
        widen(pixel & 0x1F, 5));
    return text;
}

// Drawn over whatever lies below it: a colour, or a picture copied whole.
bool is_opaque(const gui::Element& element)
{
    if (dynamic_cast<const gui::ColorElement*>(&element) != nullptr)
        return true;
    const auto* image = dynamic_cast<const gui::ImageElement*>(&element);
    // A picture drawn with an op may let what is below show through, and an empty one draws
    // nothing, so neither hides anything.
    return image != nullptr && image->op() == nullptr && !image->image().is_empty();
}

bool is_inside(const gui::Element& element, const gui::Element& ancestor)
{
    // Starts at the parent, so an element is not inside itself.
    for (const gui::Element* up = element.parent(); up != nullptr; up = up->parent())
        if (up == &ancestor)
            return true;
    return false;
}

bool is_key(std::uint16_t pixel)
{
    // The flag bit is masked off first, so a pixel of the key colour counts with or without it.
    return (pixel & ~gui::text_flag) == gui::key_colour;
}

// The pixels that the text drew: those that the recolouring changed.
Rect ink_between(const platform::Frame& shown, const platform::Frame& recoloured, const Rect& area)
{
    // The edges start crossed over, so the first changed pixel sets all four. If none changed, the
    // width and height come out as zero or less, and the caller has to ask empty() before using
    // them.
    int left = area.right();
    int top = area.bottom();
    int right = area.x;
    int bottom = area.y;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (shown.at(x, y) != recoloured.at(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                // One past the pixel, as the right and bottom edges are exclusive: a single change
                // at (5,7) gives a box of 1 by 1.
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return {left, top, right - left, bottom - top};
}

// Contrast of a background pixel against the text colour, kept with the pixel so that a fault can
// name it.
struct Backdrop {
    double ratio = 0.0;
    std::uint16_t pixel = 0;
};

// The contrast that 90 % of the background pixels of the area reach against the colour, and
// the pixel that sets it; nothing when the text covers the whole area.
std::optional<Backdrop> backdrop_of(
    const platform::Frame& shown, const platform::Frame& recoloured, const Rect& area, std::uint16_t colour)
{
    const double text = relative_luminance(colour);
    std::vector<Backdrop> behind;
    // A pixel that is the same in both frames was not touched by the text, so it belongs to the
    // background.
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (shown.at(x, y) == recoloured.at(x, y))
                behind.push_back({contrast_ratio(text, relative_luminance(shown.at(x, y))), shown.at(x, y)});
    // Needed before the selection below, which reads an element and so must have one.
    if (behind.empty())
        return std::nullopt;
    // With 200 pixels this is index 20: after the partial sort, the 180 from there on reach at
    // least its ratio. The few worst pixels are thus left out, but below ten pixels the index is 0
    // and the worst one decides.
    const auto tenth = behind.begin() + static_cast<std::ptrdiff_t>(behind.size() / 10);
    std::nth_element(behind.begin(), tenth, behind.end(),
        [](const Backdrop& a, const Backdrop& b) { return a.ratio < b.ratio; });
    return *tenth;
}

std::string ratio_text(double ratio)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f:1", ratio);
    return text;
}

} // namespace

std::vector<Placed> placed_elements(gui::Element& form)
{
    std::vector<Placed> out;
    // The form's own box is the first clip, so nothing outside the form counts as visible.
    Walk(out).element(form, form.position(), rect_of(form.position(), form.size()), {});
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Rect shown = out[i].box.intersect(out[i].clip);
        // Stops at the first cover found. One later element must hide the whole visible part by
        // itself; two that hide half each do not count.
        for (std::size_t later = i + 1; later < out.size() && !out[i].covered; ++later)
            out[i].covered = is_opaque(*out[later].element)
                && !is_inside(*out[later].element, *out[i].element)
                && out[later].box.intersect(out[later].clip).contains(shown);
    }
    return out;
}

std::vector<Placed> texts_of(const std::vector<Placed>& elements)
{
    std::vector<Placed> texts;
    for (const Placed& placed : elements) {
        auto* text = dynamic_cast<gui::TextElement*>(placed.element);
        // Empty, covered and fully clipped texts show nothing and cannot be at fault. The checks
        // that cast through text_element depend on this filter.
        if (text != nullptr && !text->text().empty() && !placed.covered
            && !placed.clip.intersect(placed.box).empty())
            texts.push_back(placed);
    }
    return texts;
}

int key_colour_pixels(const platform::Frame& frame)
{
    return static_cast<int>(std::count_if(frame.pixels.begin(), frame.pixels.end(), is_key));
}

std::vector<Fault> text_fit_faults(
    const std::vector<Placed>& texts, const platform::Frame& frame, const gui::LanguageTable& language)
{
    const std::set<std::u16string> own = language_texts(language);
    const Rect screen {0, 0, frame.width, frame.height};
    std::vector<Fault> faults;
    for (const Placed& placed : texts) {
        gui::TextElement& text = text_element(placed);
        // Data such as a name may be longer than any box, so it may be shortened where the element
        // has an ellipsis. A text of the language table has to fit even there.
        const bool elided_data = text.ellipsis() && own.count(text.text()) == 0;
        const TextExtent extent = extent_of(text);
        const std::string shown = "\"" + text_of(text.text()) + "\" ";
        const auto fault = [&](const std::string& detail) {
            faults.push_back({"text fit", placed.path, shown + detail});
        };
        // The checks are independent, so one text can give several faults.
        if (extent.widest > placed.box.width && !elided_data)
            fault("needs " + std::to_string(extent.widest) + " px across, has "
                + std::to_string(placed.box.width));
        // Shortening excuses the height only for wrapped text; a single line that is too high
        // stays too high.
        if (extent.height > placed.box.height && !(elided_data && text.wrap()))
            fault("needs " + std::to_string(extent.height) + " px down, has "
                + std::to_string(placed.box.height));
        // These are the lines that extent_of has just laid out.
        const auto& lines = text.lines();
        if (std::any_of(lines.begin(), lines.end(),
                [&](const gui::TextLine& line) { return marks_cut(text.font(), line_of(text, line)); }))
            fault("loses the marks that reach past its line");
        // A row partly scrolled out of its list is cut by the scroll, not by the layout.
        if (placed.scrolled)
            continue;
        const Rect ink = ink_of(text, placed.box, extent);
        // The ink is never larger than the box, so this finds text that is badly placed, not text
        // that is too long. Past the screen is reported first, and the parent's clip only if the
        // screen holds the ink.
        if (!screen.contains(ink))
            fault("goes past the screen at " + rect_text(ink));
        else if (!placed.clip.contains(ink))
            fault("is cut by its parent at " + rect_text(placed.clip));
    }
    return faults;
}

double relative_luminance(std::uint16_t pixel)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(widen(pixel >> 11, 5)) + 0.7152 * linear(widen(pixel >> 5 & 0x3F, 6))
        + 0.0722 * linear(widen(pixel & 0x1F, 5));
}

double contrast_ratio(double luminance_a, double luminance_b)
{
    // The order of the two does not matter. The result runs from 1 for equal colours to 1.05 /
    // 0.05 = 21 for black and white.
    return (std::max(luminance_a, luminance_b) + 0.05) / (std::min(luminance_a, luminance_b) + 0.05);
}

TextRecolouring::TextRecolouring(const std::vector<Placed>& texts)
    : texts(texts)
{
    for (const Placed& placed : texts) {
        gui::TextElement& text = text_element(placed);
        // Saved at the same index as the text, before the change. Each element may be listed only
        // once: a second entry would save the test colour, and the destructor would leave it in
        // place.
        colours.push_back(text.color());
        // Near 0.18 black and white contrast about equally (0.23 / 0.05 = 4.6 and 1.05 / 0.23 =
        // 4.57), so each text gets the one further from its own colour and its pixels change
        // clearly.
        const bool light = relative_luminance(gui::pack565(text.color())) > 0.18;
        text.set_color(light ? gui::Colour {0, 0, 0, 255} : gui::Colour {255, 255, 255, 255});
    }
    mark_dirty();
}

TextRecolouring::~TextRecolouring()
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        text_element(texts[i]).set_color(colours[i]);
    // Without this the next paint could still show lists and icons in the test colours.
    mark_dirty();
}

// Rows and icons are not children of the tree, so a change inside them does not reach the
// list or grid that draws them until a frame's life cycle looks; the paints here run none.
void TextRecolouring::mark_dirty()
{
    for (const Placed& placed : texts) {
        if (placed.list != nullptr)
            placed.list->make_dirty();
        if (placed.icon != nullptr)
            placed.icon->make_dirty();
    }
}

std::vector<Fault> contrast_faults(const std::vector<Placed>& texts, const platform::Frame& shown,
    const platform::Frame& recoloured, const std::function<bool(const Placed&)>& disabled, ContrastNeed need)
{
    std::vector<Fault> faults;
    const Rect screen {0, 0, shown.width, shown.height};
    for (const Placed& placed : texts) {
        gui::TextElement& text = text_element(placed);
        // Cut to the screen, so that no pixel outside the frames is read. Both frames must have
        // the same size and differ only in the text colours.
        const Rect area = placed.box.intersect(placed.clip).intersect(screen);
        const Rect ink = ink_between(shown, recoloured, area);
        // No pixel changed, so the text drew nothing here that could be judged.
        if (ink.empty())
            continue;
        // The background near the ink: a large box may also hold pictures the text is not on.
        const int margin = std::max(2, text.font().height() / 4);
        const Rect near
            = Rect {ink.x - margin, ink.y - margin, ink.width + 2 * margin, ink.height + 2 * margin}
                  .intersect(area);
        // Taken from the element and not from the frame, where the edges of letters are mixed with
        // the background.
        const std::uint16_t colour = gui::pack565(text.color());
        const std::optional<Backdrop> backdrop = backdrop_of(shown, recoloured, near, colour);
        const double needed = disabled(placed) ? need.disabled : need.normal;
        // Text that covers all of the area leaves no background to compare with and gives no
        // fault.
        if (!backdrop || backdrop->ratio >= needed)
            continue;
        faults.push_back({"contrast", placed.path,
            "\"" + text_of(text.text()) + "\" " + hex(colour) + " on " + hex(backdrop->pixel) + ": "
                + ratio_text(backdrop->ratio) + ", needs " + ratio_text(needed) + ", around "
                + rect_text(near)});
    }
    return faults;
}

std::vector<Fault> badge_faults(const std::vector<Placed>& elements)
{
    std::vector<Fault> faults;
    for (const Placed& badge : elements) {
        if (badge.covered || badge.icon == nullptr || badge.element->parent() != badge.icon
            || badge.element->id() != u"indicator")
            continue;
        // Only an indicator with a text in it is checked; one without is passed over.
        const bool counts = std::any_of(badge.element->children().begin(), badge.element->children().end(),
            [](const auto& child) { return dynamic_cast<gui::TextElement*>(child.get()) != nullptr; });
        if (!counts)
            continue;
        for (const Placed& tile : elements) {
            // The tile is two levels below the icon, inside a button, while the badge is directly
            // below it. The topmost element has no parent, hence the null check.
            gui::Element* button = tile.element->parent();
            if (tile.icon != badge.icon || tile.element->id() != u"#normal" || button == nullptr
                || button->parent() != badge.icon)
                continue;
            // Both boxes come from the same walk and share the shift of their page, so scrolling
            // does not alter the result.
            if (!tile.box.contains(badge.box))
                faults.push_back(
                    {"badge", badge.path, rect_text(badge.box) + " outside its tile " + rect_text(tile.box)});
        }
    }
    return faults;
}

std::vector<Fault> page_dot_faults(const std::vector<Placed>& elements, int screen_width)
{
    // Starts crossed over, so that without any dot right stays below left and no fault is given.
    int left = screen_width;
    int right = 0;
    for (const Placed& dot : elements) {
        const gui::Element* parent = dot.element->parent();
        // Only direct children of the grid count, and rfind from position 0 tests just the start
        // of the id.
        if (dot.covered || parent == nullptr || dynamic_cast<const home::IconPage*>(parent) == nullptr
            || dot.element->id().rfind(u"dot", 0) != 0)
            continue;
        left = std::min(left, dot.box.x);
        right = std::max(right, dot.box.right());
    }
    // The sum compares the two margins: dots from 200 to 280 on 480 give 0, from 203 to 280 they
    // give 3, a fault. Up to 2 is let pass, as an odd width cannot be centred exactly.
    if (right <= left || std::abs(left + right - screen_width) <= 2)
        return {};
    return {{"page dots", "page",
        "from " + std::to_string(left) + " to " + std::to_string(right) + " on a screen "
            + std::to_string(screen_width) + " wide"}};
}

std::string describe(const std::vector<Fault>& faults)
{
    std::string text;
    // One line for each fault; no faults give an empty string.
    for (const Fault& fault : faults)
        text += fault.check + " | " + fault.where + " | " + fault.detail + "\n";
    return text;
}

} // namespace test::screens
