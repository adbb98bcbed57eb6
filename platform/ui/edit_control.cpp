#include "platform/ui/edit_control.h"

#include "platform/display/virtual_keys.h"
#include "platform/fail_switch.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {

namespace {

// A row as drawn, in UTF-16 units of the whole text. The length leaves out the line end and the
// blank a wrap dropped, so rows need not touch each other.
struct VisualLine {
    int start = 0;
    int length = 0;
};

struct EditState {
    DWORD style = 0;
    WORD id = 0;
    HFONT font = nullptr;
    int anchor = 0; // where the selection started
    // The moving end of the selection. It may lie before the anchor, so users take the min and max
    // of the two; equal values mean that nothing is selected.
    int caret = 0;
    // Pixels hidden at the left; only a single-line control scrolls this way.
    int scroll_x = 0;
    // Index into the rows that layout returns, so it counts wrapped rows and not line ends.
    int top_line = 0;
    bool focused = false;

    bool multiline() const { return (style & ES_MULTILINE) != 0; }
};

// Each call holds the state of its control, so a parent that destroys the control while the
// call tells it of a change leaves the call nothing dangling; the call then stops.
using StatePtr = std::shared_ptr<EditState>;

std::mutex states_lock;
std::map<HWND, StatePtr> states;

StatePtr state_of(HWND hwnd)
{
    std::lock_guard guard(states_lock);
    auto found = states.find(hwnd);
    return found == states.end() ? nullptr : found->second;
}

// Whether the control still has this state after a call out of it.
bool still_exists(HWND hwnd, const StatePtr& state)
{
    return state_of(hwnd) == state;
}

std::u16string text_of(HWND hwnd)
{
    // One unit more than the length, because GetWindowText also writes a terminator; the resize
    // below then cuts the string to the units really copied.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(
        std::max(GetWindowText(hwnd, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

// Measures in the control's font through a context of its own.
class Measure {
public:
    explicit Measure(HFONT font)
        : pixels(create_memory_surface(1, 1))
    {
        if (pixels)
            dc = create_memory_dc(*pixels);
        if (dc && font)
            SelectObject(dc, font);
    }
    // The body runs before the members are destroyed, so the context goes first and the surface it
    // draws on after it.
    ~Measure()
    {
        if (dc)
            delete_memory_dc(dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // The width of the text up to and including each unit.
    std::vector<int> extents(const std::u16string& text) const
    {
        // Without a context the widths stay 0, so every span is 0 and no line wraps.
        std::vector<int> widths(text.size(), 0);
        SIZE size;
        // With a null fit pointer the maximum extent of 0 is ignored, and widths are filled for
        // the whole text.
        if (dc && !text.empty())
            GetTextExtentExPoint(
                dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, widths.data(), &size);
        return widths;
    }
    int line_height() const
    {
        TEXTMETRICW metrics;
        // Never below 1, since follow_caret divides by it.
        return dc && GetTextMetrics(dc, &metrics) ? std::max<int>(metrics.tmHeight, 1) : 1;
    }

private:
    std::unique_ptr<Surface> pixels;
    HDC dc = nullptr;
};

// Pixels taken by the units [from, to), as a difference of running totals: widths 10, 25, 33 give
// span(1, 3) = 33 - 10 = 23. An empty or reversed range gives 0 before any index is used.
int span(const std::vector<int>& widths, int from, int to)
{
    if (to <= from)
        return 0;
    return widths[static_cast<std::size_t>(to - 1)]
        - (from > 0 ? widths[static_cast<std::size_t>(from - 1)] : 0);
}

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Breaks one line of the text [start, end) to the width: at the last blank that fits, or
// inside a word wider than the width.
void wrap_line(const std::u16string& text, const std::vector<int>& widths, int start, int end, int width,
    std::vector<VisualLine>& lines)
{
    int pos = start;
    do {
        int fit = pos;
        // Ends with fit just past the last unit that fits, so text[fit] is the first one that does
        // not.
        while (fit < end && span(widths, pos, fit + 1) <= width)
            ++fit;
        if (fit >= end) {
            lines.push_back({pos, end - pos});
            return;
        }
        // The search starts at fit itself: a blank that just overflows can still end the row, as
        // it is not drawn.
        int blank = fit;
        while (blank > pos && !is_blank(text[static_cast<std::size_t>(blank)]))
            --blank;
        if (blank > pos) {
            lines.push_back({pos, blank - pos});
            // The blank at the break belongs to neither row. With units 10 wide and a width of 30,
            // "ab cd" gives fit 3 and blank 2, hence the rows {0, 2} and {3, 2}.
            pos = blank + 1;
        } else {
            // Takes at least one unit even when none fits; otherwise pos would stand still and the
            // loop would not end.
            const int cut = std::max(fit, pos + 1);
            lines.push_back({pos, cut - pos});
            pos = cut;
        }
    } while (pos < end);
}

// Returns at least one row, even for empty text. Text that ends in a line end gets an empty last
// row, so a caret there has a place: "ab\r\n" gives {0, 2} and {4, 0}.
std::vector<VisualLine> layout(
    const EditState& state, const std::u16string& text, const std::vector<int>& widths, int width)
{
    const int length = static_cast<int>(text.size());
    if (!state.multiline())
        return {{0, length}};
    std::vector<VisualLine> lines;
    int start = 0;
    for (;;) {
        int end = start;
        while (end < length && text[static_cast<std::size_t>(end)] != u'\n')
            ++end;
        // Leaves the CR of a CR LF out of the row, so that it is neither measured for wrapping nor
        // drawn.
        const int content_end
            = end > start && text[static_cast<std::size_t>(end - 1)] == u'\r' ? end - 1 : end;
        if (content_end == start)
            lines.push_back({start, 0});
        else
            wrap_line(text, widths, start, content_end, width, lines);
        if (end >= length)
            return lines;
        start = end + 1;
    }
}

// The line that holds the caret: the last one starting at or before it.
std::size_t caret_line(const std::vector<VisualLine>& lines, int caret)
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= caret)
            found = i;
    return found;
}

int text_width(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    // The margin is taken off both sides, and the floor of 1 keeps the width positive in a tiny
    // window.
    return std::max<int>(client.right - 2 * edit_margin, 1);
}

// Scrolls so that the caret stays in view.
void follow_caret(HWND hwnd, EditState& state)
{
    const std::u16string text = text_of(hwnd);
    const Measure measure(state.font);
    const std::vector<int> widths = measure.extents(text);
    const int width = text_width(hwnd);
    if (!state.multiline()) {
        const int x = span(widths, 0, state.caret);
        // Scrolls just enough to put the caret bar in the last visible column: with width 100 and
        // the caret at 130, scroll_x becomes 31 and the bar shows at 99.
        if (x - state.scroll_x > width - 1)
            state.scroll_x = x - width + 1;
        if (x < state.scroll_x)
            state.scroll_x = x;
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    const int rows = std::max<int>((client.bottom - 2 * edit_margin) / measure.line_height(), 1);
    const int line = static_cast<int>(caret_line(layout(state, text, widths, width), state.caret));
    if (line < state.top_line)
        state.top_line = line;
    // Makes the caret's row the bottom one: with 5 rows in view and the caret on row 7, top_line
    // becomes 3.
    if (line >= state.top_line + rows)
        state.top_line = line - rows + 1;
}

// Tells the parent; false when the parent destroyed the control meanwhile.
bool notify_change(HWND hwnd, const StatePtr& state)
{
    SendMessage(
        GetParent(hwnd), WM_COMMAND, MAKEWPARAM(state->id, EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
    return still_exists(hwnd, state);
}

// The units a step over the two units from a position covers: CR LF and surrogate pairs are
// one step.
int units_of_step(const std::u16string& text, int pos)
{
    const auto at = static_cast<std::size_t>(pos);
    if (at + 1 >= text.size())
        return 1;
    if (text[at] == u'\r' && text[at + 1] == u'\n')
        return 2;
    return static_cast<int>(decode_utf16_at(text, at).units);
}

int step_left(const std::u16string& text, int pos)
{
    if (pos <= 0)
        return 0;
    return pos >= 2 && units_of_step(text, pos - 2) == 2 ? pos - 2 : pos - 1;
}

int step_right(const std::u16string& text, int pos)
{
    const int length = static_cast<int>(text.size());
    return pos >= length ? length : pos + units_of_step(text, pos);
}

void changed_view(HWND hwnd, EditState& state)
{
    follow_caret(hwnd, state);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Replaces the selection (or the units from..to) with the inserted text.
void replace(HWND hwnd, const StatePtr& state, int from, int to, const std::u16string& inserted)
{
    std::u16string text = text_of(hwnd);
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (from == to && inserted.empty())
        return;
    text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), inserted);
    SetWindowText(hwnd, text.c_str());
    state->caret = from + static_cast<int>(inserted.size());
    state->anchor = state->caret;
    changed_view(hwnd, *state);
    notify_change(hwnd, state);
}

void type_character(HWND hwnd, const StatePtr& state, char16_t c)
{
    const int low = std::min(state->anchor, state->caret);
    const int high = std::max(state->anchor, state->caret);
    if (c == u'\b') {
        if (low != high)
            replace(hwnd, state, low, high, {});
        else
            replace(hwnd, state, step_left(text_of(hwnd), low), low, {});
        return;
    }
    if (c == u'\r') {
        if (state->multiline())
            replace(hwnd, state, low, high, u"\r\n");
        return;
    }
    if (c < 0x20)
        return;
    replace(hwnd, state, low, high, std::u16string(1, c));
}

// The start and end of the line the caret is on, as the text's line ends divide it.
std::pair<int, int> line_bounds(const std::u16string& text, int caret)
{
    int start = caret;
    while (start > 0 && text[static_cast<std::size_t>(start - 1)] != u'\n')
        --start;
    int end = caret;
    while (end < static_cast<int>(text.size()) && text[static_cast<std::size_t>(end)] != u'\r'
        && text[static_cast<std::size_t>(end)] != u'\n')
        ++end;
    return {start, end};
}

void press_key(HWND hwnd, const StatePtr& state, UINT vk)
{
    const std::u16string text = text_of(hwnd);
    const int low = std::min(state->anchor, state->caret);
    const int high = std::max(state->anchor, state->caret);
    int caret = state->caret;
    switch (vk) {
    case VK_DELETE:
        if (low != high)
            replace(hwnd, state, low, high, {});
        else
            replace(hwnd, state, low, step_right(text, low), {});
        return;
    case VK_LEFT:
        caret = low != high ? low : step_left(text, caret);
        break;
    case VK_RIGHT:
        caret = low != high ? high : step_right(text, caret);
        break;
    case VK_HOME:
        caret = state->multiline() ? line_bounds(text, caret).first : 0;
        break;
    case VK_END:
        caret = state->multiline() ? line_bounds(text, caret).second : static_cast<int>(text.size());
        break;
    default:
        return;
    }
    state->caret = caret;
    state->anchor = caret;
    changed_view(hwnd, *state);
}

void set_selection(HWND hwnd, EditState& state, WPARAM start, LPARAM end)
{
    const int length = GetWindowTextLength(hwnd);
    // Narrowing to int makes a start of -1 negative whether it came as 32 bits or pointer-wide.
    const auto from = static_cast<int>(static_cast<std::intptr_t>(start));
    const auto to = static_cast<int>(end);
    // A start of -1 only removes the selection.
    if (from < 0) {
        state.anchor = state.caret;
    } else {
        state.anchor = std::min(from, length);
        // A negative end means the end of the text, so 0 and -1 select everything.
        state.caret = to < 0 ? length : std::min(to, length);
    }
    changed_view(hwnd, state);
}

// The selected part of a line, in the background colour on the text colour.
void paint_selection(HDC dc, const EditState& state, const std::u16string& text,
    const std::vector<int>& widths, const VisualLine& line, RECT box)
{
    // Cuts the selection to this row: units 2..7 on a row covering 4..10 leave 4..7.
    const int from = std::max(std::min(state.anchor, state.caret), line.start);
    const int to = std::min(std::max(state.anchor, state.caret), line.start + line.length);
    if (from >= to)
        return;
    const COLORREF ink = GetTextColor(dc);
    const COLORREF paper = GetBkColor(dc);
    RECT band {box.left + span(widths, line.start, from), box.top, box.left + span(widths, line.start, to),
        box.bottom};
    HBRUSH brush = CreateSolidBrush(ink);
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    SetTextColor(dc, paper);
    DrawText(dc, text.c_str() + from, to - from, &band, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // Restored because the next rows and the caret bar take their colour from the context.
    SetTextColor(dc, ink);
}

void paint(HWND hwnd, const StatePtr& shared)
{
    PAINTSTRUCT paint_record;
    HDC dc = BeginPaint(hwnd, &paint_record);
    if (!dc) {
        EndPaint(hwnd, &paint_record);
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    auto brush = reinterpret_cast<HBRUSH>(SendMessage(
        GetParent(hwnd), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (!still_exists(hwnd, shared)) {
        EndPaint(hwnd, &paint_record);
        return;
    }
    const EditState& state = *shared;
    HBRUSH own_brush = brush ? nullptr : CreateSolidBrush(GetBkColor(dc));
    FillRect(dc, &client, brush ? brush : own_brush);
    if (state.font)
        SelectObject(dc, state.font);
    SetBkMode(dc, TRANSPARENT);

    const std::u16string text = text_of(hwnd);
    const Measure measure(state.font);
    const std::vector<int> widths = measure.extents(text);
    const int height = measure.line_height();
    const std::vector<VisualLine> lines = layout(state, text, widths, text_width(hwnd));
    const std::size_t caret_at = caret_line(lines, state.caret);
    for (std::size_t i = static_cast<std::size_t>(std::max(state.top_line, 0)); i < lines.size(); ++i) {
        const int top = edit_margin + (static_cast<int>(i) - state.top_line) * height;
        if (top >= client.bottom)
            break;
        const VisualLine& line = lines[i];
        const int left = edit_margin - (state.multiline() ? 0 : state.scroll_x);
        RECT box {left, top, client.right - edit_margin, top + height};
        if (!state.multiline())
            box.right = std::max<LONG>(box.right, left + span(widths, 0, static_cast<int>(text.size())) + 1);
        if (line.length > 0)
            DrawText(dc, text.c_str() + line.start, line.length, &box,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        paint_selection(dc, state, text, widths, line, box);
        if (state.focused && i == caret_at) {
            const int x = left + span(widths, line.start, state.caret);
            RECT bar {x, top, x + 1, top + height};
            HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
            FillRect(dc, &bar, ink);
            DeleteObject(ink);
        }
    }
    if (own_brush)
        DeleteObject(own_brush);
    EndPaint(hwnd, &paint_record);
}

} // namespace

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        if (should_fail("Edit"))
            return -1;
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        auto state = std::make_shared<EditState>();
        state->style = static_cast<DWORD>(create->style);
        state->id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(create->hMenu));
        std::lock_guard guard(states_lock);
        states[hwnd] = std::move(state);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        std::lock_guard guard(states_lock);
        states.erase(hwnd);
        return 0;
    }
    const StatePtr state = state_of(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT done = DefWindowProc(hwnd, message, wParam, lParam);
        state->anchor = state->caret = 0;
        state->scroll_x = 0;
        state->top_line = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        if (!state->multiline())
            notify_change(hwnd, state);
        return done;
    }
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        follow_caret(hwnd, *state);
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) != 0)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case EM_SETSEL:
        set_selection(hwnd, *state, wParam, lParam);
        return 0;
    case EM_GETSEL: {
        const auto low = static_cast<DWORD>(std::min(state->anchor, state->caret));
        const auto high = static_cast<DWORD>(std::max(state->anchor, state->caret));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = low;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = high;
        return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high)));
    }
    case WM_CHAR:
        type_character(hwnd, state, static_cast<char16_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        press_key(hwnd, state, static_cast<UINT>(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state->focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        paint(hwnd, state);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui
