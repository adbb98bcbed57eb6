/*
 * Hands out handles for contexts, fonts and brushes from one process-wide set of tables and
 * carries out the GDI calls made on them. A call turns its handle into an object first, then
 * checks its arguments, then measures or draws through the text renderer or fills pixels itself.
 * The tables share one lock that is not recursive, so code already holding it must not call a
 * function that takes it. Context lookups mostly avoid that lock through a per-thread memory of
 * the last context found, which a removal on any thread makes stale.
 */
#include "platform/gdi/gdi.h"

#include "platform/fail_switch.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/screen_dc.h"
#include "platform/gdi/text_renderer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// The lock guards every field but removals, which is written under it and may be read without it.
// Objects are held by shared pointers, so erasing an entry ends the handle but not an object still
// in use elsewhere.
struct Tables {
    std::mutex lock;
    // One counter serves all three maps, so an id names at most one object, whatever its kind.
    // Starting above zero keeps a handle from ever equalling null.
    std::uintptr_t next = 0x100;
    std::unordered_map<std::uintptr_t, std::shared_ptr<DeviceContext>> contexts;
    // Contexts removed so far, counted under the lock and read without it.
    std::atomic<std::uint64_t> removals = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<FontObject>> fonts;
    std::unordered_map<std::uintptr_t, COLORREF> brushes;
    HDC screen = nullptr;
    std::shared_ptr<FontObject> system_font;
    HGDIOBJ system_handle = nullptr;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

std::uintptr_t id_of(const void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// The font every context starts with: the system face at 12 pixels.
std::shared_ptr<FontObject> system_font(Tables& t)
{
    // Runs with the lock held by the caller. The face is left unopened here; face_of opens it when
    // text is first measured or drawn.
    if (!t.system_font) {
        auto font = std::make_shared<FontObject>();
        font->desc.lfHeight = -12;
        font->desc.lfWeight = FW_NORMAL;
        const char16_t face[] = u"Tahoma";
        std::copy(std::begin(face), std::end(face), font->desc.lfFaceName);
        t.system_font = font;
        const auto id = t.next++;
        t.fonts.emplace(id, font);
        t.system_handle = reinterpret_cast<HGDIOBJ>(id);
    }
    return t.system_font;
}

// The caller must hold the lock. The font comes first because making it also sets system_handle,
// read on the next line. If the very first object asked for is a context, the font takes 0x100 and
// the context 0x101.
HDC add_context(Tables& t, std::shared_ptr<DeviceContext> context)
{
    context->font = system_font(t);
    context->font_handle = t.system_handle;
    const auto id = t.next++;
    t.contexts.emplace(id, std::move(context));
    return reinterpret_cast<HDC>(id);
}

// The context a thread found last. Handles are never reused, so a kept context is still the
// handle's until a context is removed; the share keeps it alive while this thread uses it, so a
// warm call takes neither the table's lock nor a share of its own.
struct FoundContext {
    std::uintptr_t id = 0;
    std::uint64_t removals = 0;
    std::shared_ptr<DeviceContext> context;
};
thread_local FoundContext last_found;

// Returns a borrowed pointer: it stays good until this thread looks up a different context, so
// don't keep it across such a call. An unknown handle gives null and leaves the remembered context
// in place.
DeviceContext* context_of(HDC dc)
{
    Tables& t = tables();
    const std::uintptr_t id = id_of(dc);
    // Any removal, even of another context, forces a fresh lookup. With 0x101 remembered at count
    // 3, deleting 0x105 makes the count 4, so the next call searches the map again and remembers
    // 4.
    if (last_found.context && last_found.id == id
        && last_found.removals == t.removals.load(std::memory_order_acquire))
        return last_found.context.get();
    FoundContext found;
    {
        std::lock_guard guard(t.lock);
        auto it = t.contexts.find(id);
        if (it == t.contexts.end())
            return nullptr;
        // The count is read under the same lock as the lookup, so no removal can fall between the
        // two and go unnoticed.
        found = {id, t.removals.load(std::memory_order_relaxed), it->second};
    }
    // The context given up may be the last share of a removed one: it goes outside the lock.
    std::swap(last_found, found);
    return last_found.context.get();
}

// A count of -1 measures a terminated text.
int text_length(LPCWSTR text, int count)
{
    // Any negative count scans for the terminator, so callers must reject null text first. Null
    // text with a count of 0 returns here unread.
    if (count >= 0)
        return count;
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

// The face of a context's font, opened on first use.
FaceInstance* face_of(DeviceContext& context)
{
    FontObject& font = *context.font;
    // A face that fails to open stays null, so the next call tries again. Contexts sharing the
    // font share the opened face.
    if (!font.face)
        font.face = FaceInstance::open(font.desc);
    return font.face.get();
}

} // namespace

HDC create_memory_dc(Surface& target)
{
    auto context = std::make_shared<DeviceContext>();
    // Just the address is kept, so the surface must outlive all drawing through this context.
    context->target = &target;
    return add_device_context(std::move(context));
}

HDC add_device_context(std::shared_ptr<DeviceContext> context)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    return add_context(t, std::move(context));
}

// Gives the caller a share of its own, which stays valid whatever this thread looks up next, at
// the price of taking the lock each time.
std::shared_ptr<DeviceContext> find_device_context(HDC dc)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    auto it = t.contexts.find(id_of(dc));
    if (it == t.contexts.end())
        return nullptr;
    return it->second;
}

void delete_memory_dc(HDC dc)
{
    Tables& t = tables();
    // Declared before the guard so that it is destroyed after the unlock: if this is the last
    // share, the context is torn down outside the lock.
    std::shared_ptr<DeviceContext> removed;
    std::lock_guard guard(t.lock);
    auto it = t.contexts.find(id_of(dc));
    if (it == t.contexts.end())
        return;
    removed = std::move(it->second);
    t.contexts.erase(it);
    // Pairs with the acquire load in context_of, which then drops its remembered context.
    t.removals.fetch_add(1, std::memory_order_release);
}

HDC GetDC(HWND window)
{
    if (window)
        return acquire_window_dc(window);
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    if (!t.screen) {
        // Uses add_context directly, since add_device_context would take the lock a second time.
        // No target is set, which is how FillRect knows to go to the screen.
        auto context = std::make_shared<DeviceContext>();
        context->kind = DcKind::screen;
        t.screen = add_context(t, std::move(context));
    }
    return t.screen;
}

int ReleaseDC(HWND, HDC dc)
{
    auto context = context_of(dc);
    if (!context)
        return 0;
    // Memory and screen contexts are left as they are and still report success.
    if (context->kind == DcKind::window)
        release_window_dc(dc);
    return 1;
}

HFONT CreateFontIndirect(const LOGFONTW* desc)
{
    if (!desc || should_fail("CreateFontIndirect")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<FontObject>();
    font->desc = *desc;
    // Guarantees a terminator: a name filling all 32 units is cut to 31.
    font->desc.lfFaceName[LF_FACESIZE - 1] = 0;
    // Opening the face now reports a missing font at creation, and does so before the lock is
    // taken.
    font->face = FaceInstance::open(font->desc);
    if (!font->face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    const auto id = t.next++;
    t.fonts.emplace(id, std::move(font));
    return reinterpret_cast<HFONT>(id);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    // Only the font map is searched, so a brush handle fails here like an unknown one. Nothing is
    // changed until both lookups succeed.
    auto context = t.contexts.find(id_of(dc));
    auto font = t.fonts.find(id_of(object));
    if (context == t.contexts.end() || font == t.fonts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = context->second->font_handle;
    context->second->font_handle = object;
    context->second->font = font->second;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    // The system font is a stock object: deleting it does nothing.
    if (object && object == t.system_handle)
        return TRUE;
    // The brush map is tried only when no font had the id. A context that has the font selected
    // holds its own share and keeps drawing with it.
    if (t.fonts.erase(id_of(object)) == 0 && t.brushes.erase(id_of(object)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics)
{
    auto context = context_of(dc);
    if (!context || !metrics || should_fail("GetTextMetrics")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FaceInstance* face = face_of(*context);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    *metrics = {};
    // Fields not assigned below keep the defaults of the structure, such as 96 for the digitized
    // aspects.
    metrics->tmHeight = face->height();
    metrics->tmAscent = face->ascent();
    metrics->tmDescent = face->descent();
    metrics->tmInternalLeading = face->internal_leading();
    metrics->tmAveCharWidth = face->glyph(U'x').advance;
    metrics->tmMaxCharWidth = face->max_width();
    metrics->tmWeight = face->weight();
    metrics->tmItalic = face->italic() ? 1 : 0;
    metrics->tmUnderlined = face->underline() ? 1 : 0;
    metrics->tmCharSet = DEFAULT_CHARSET;
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int count, int max_extent, int* fit, int* extents, SIZE* size)
{
    auto context = context_of(dc);
    // Unlike DrawText, a count of -1 is refused here; null text is accepted with a count of 0.
    if (!context || (!text && count > 0) || count < 0 || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FaceInstance* face = face_of(*context);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The width covers all count units; max_extent affects fit alone.
    const int width = measure_units(*face, text, count, extents);
    if (fit)
        *fit = count_fitting(*face, text, count, max_extent);
    size->cx = width;
    size->cy = face->height();
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    auto context = context_of(dc);
    if (!context)
        return CLR_INVALID;
    // Colours made by RGB have a zero top byte, so a previous colour of that kind can't be
    // mistaken for CLR_INVALID.
    return std::exchange(context->text_colour, colour);
}

COLORREF GetTextColor(HDC dc)
{
    auto context = context_of(dc);
    return context ? context->text_colour : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    auto context = context_of(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->background_colour, colour);
}

COLORREF GetBkColor(HDC dc)
{
    auto context = context_of(dc);
    return context ? context->background_colour : CLR_INVALID;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    if (should_fail("CreateSolidBrush")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    const auto id = t.next++;
    t.brushes.emplace(id, colour & 0xFFFFFF);
    return reinterpret_cast<HBRUSH>(id);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    // Must come before the guard below, because context_of may take the same lock.
    auto context = context_of(dc);
    COLORREF colour = 0;
    {
        Tables& t = tables();
        std::lock_guard guard(t.lock);
        auto found = t.brushes.find(id_of(brush));
        if (found == t.brushes.end() || !context || !rect) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Copied out so that the lock is released before any pixel is filled.
        colour = found->second;
    }
    const COLORREF red = colour & 0xFF;
    const COLORREF green = (colour >> 8) & 0xFF;
    const COLORREF blue = (colour >> 16) & 0xFF;
    // Packs to 5-6-5 bits by dropping the low bits of each channel. RGB(255, 128, 0) gives 0xF800
    // | 0x0400 | 0, that is 0xFC00.
    const auto pixel = static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
    auto fill = [&](Surface& surface) {
        const int left = std::max<int>(rect->left, 0);
        const int top = std::max<int>(rect->top, 0);
        const int right = std::min<int>(rect->right, surface.width());
        const int bottom = std::min<int>(rect->bottom, surface.height());
        // When the clipped right lies before left, as with left 50 and right 20, the max in the
        // fill gives an empty range rather than a reversed one.
        for (int y = top; y < bottom; ++y)
            std::fill(surface.row(y) + left, surface.row(y) + std::max(left, right), pixel);
    };
    context->drawn = true;
    if (context->target)
        fill(*context->target);
    else
        change_screen(fill);
    return 1;
}

int SetBkMode(HDC dc, int mode)
{
    auto context = context_of(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // The previous mode is returned, so 0 stands for failure as neither accepted mode is 0.
    return std::exchange(context->background_mode, mode);
}

namespace {

// The checks DrawText makes before it draws with the context's face; 0 when one fails.
template<typename Draw> int draw_checked(HDC dc, LPCWSTR text, int count, RECT* rect, Draw&& draw)
{
    DeviceContext* context = context_of(dc);
    // Null text passes only with a count of exactly 0, since text_length would read through it for
    // a negative one.
    if (!context || !rect || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    count = text_length(text, count);
    FaceInstance* face = face_of(*context);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    context->drawn = true;
    return draw(*context, *face, count);
}

} // namespace

int DrawText(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format)
{
    // The rectangle is dereferenced inside the callable, which runs only after draw_checked has
    // refused a null one.
    return draw_checked(dc, text, count, rect, [&](DeviceContext& context, FaceInstance& face, int length) {
        return draw_line(context, face, text, length, *rect, format);
    });
}

int draw_text_with_ink(
    HDC dc, LPCWSTR text, int count, RECT* rect, UINT format, InkReady ready, LineHint* hint)
{
    // A measuring call has no ink to prepare, so ready and hint go unused.
    if (format & DT_CALCRECT)
        return DrawText(dc, text, count, rect, format);
    return draw_checked(dc, text, count, rect, [&](DeviceContext& context, FaceInstance& face, int length) {
        return draw_line_with_ink(context, face, text, length, *rect, format, ready, hint);
    });
}

bool draw_text_onto(HDC dc, LPCWSTR text, int count, const RECT& rect, UINT format, const RECT& area,
    Surface& onto, POINT shift, std::uint16_t flag, LineHint* hint)
{
    DeviceContext* context = context_of(dc);
    // Failures here set no last error; false just sends the caller to its other way of drawing.
    if (!context || (!text && count != 0))
        return false;
    FaceInstance* face = face_of(*context);
    if (!face)
        return false;
    count = text_length(text, count);
    context->drawn = true;
    return draw_line_onto(*context, *face, text, count, rect, format, area, onto, shift, flag, hint);
}

RECT text_ink_rect(HDC dc, LPCWSTR text, int count, const RECT& rect, UINT format)
{
    auto context = context_of(dc);
    // Neither sets a last error nor marks the context as drawn, because this only measures.
    if (!context || (!text && count != 0))
        return {0, 0, 0, 0};
    FaceInstance* face = face_of(*context);
    if (!face)
        return {0, 0, 0, 0};
    count = text_length(text, count);
    return line_ink_box(*context, *face, text, count, rect, format);
}

} // namespace platform
