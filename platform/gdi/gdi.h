#pragma once

// The GDI calls the system makes: device contexts, fonts, text metrics and extents, and
// single-line text drawing into a GDI surface. Text is drawn with FreeType; face names are
// found through fontconfig.

#include "platform/gdi/key_colour.h"
#include "platform/types.h"

#include <cstdint>
#include <type_traits>

namespace platform {

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    WCHAR tmFirstChar = 0x20;
    WCHAR tmLastChar = 0xFFFC;
    WCHAR tmDefaultChar = 0x1F;
    WCHAR tmBreakChar = 0x20;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// For a null window the screen's device context: its pixels are the last presented frame
// (black before the first), and what is drawn into it is presented at once. For a window a
// context over its client area, starting with what the screen shows there; ReleaseDC puts
// what was drawn on the screen where the window stands (when it is visible) and frees it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Copies a rectangle between two contexts (memory, window or the screen), clipped to both
// surfaces; the source may be the destination. Only SRCCOPY is known; a negative size fails
// (ERROR_INVALID_PARAMETER), as does the switch "BitBlt".
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Size in pixels of what the context draws into (the screen's for the screen's context),
// 16 bits a pixel, one plane, and the screen's dots per inch; 0 for anything else.
int GetDeviceCaps(HDC dc, int index);

// Fails (null, switch "CreateFontIndirect") for a null description.
HFONT CreateFontIndirect(const LOGFONTW* font);
// Selecting a font returns the one it replaces; a null or unknown object returns null and
// leaves the context's font as it was.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A font still selected into a context stays usable there until it is replaced.
BOOL DeleteObject(HGDIOBJ object);

BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics);
// Cumulative extents, one per UTF-16 unit, equal to what DrawText advances. fit and extents
// may be null; fit counts the units whose extent is within max_extent.
BOOL GetTextExtentExPoint(
    HDC dc, LPCWSTR text, int count, int max_extent, int* fit, int* extents, SIZE* size);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
// The colour behind opaque text.
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);

// A brush of one colour; null when the switch "CreateSolidBrush" is on. DeleteObject frees it.
HBRUSH CreateSolidBrush(COLORREF colour);
// Fills the rectangle (right and bottom excluded) with the brush, clipped to the context.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// One line of text (line breaks are not interpreted), aligned in the rectangle and clipped to
// it unless DT_NOCLIP. Without DT_NOPREFIX an ampersand marks the next character and "&&" is
// one ampersand. Returns the text height, 0 on failure.
int DrawText(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
// The host's own: the smallest rectangle holding every pixel that DrawText with the same
// arguments would change in the context's target, without drawing; all 0 when it changes none
// or cannot draw.
RECT text_ink_rect(HDC dc, LPCWSTR text, int count, const RECT& rect, UINT format);

// A call that prepares the pixels under a line's ink before it is drawn, and may narrow the
// rectangle to the part it takes back; the line is drawn only when it returns true. It refers
// to the callable it is made from, which outlives the call.
class InkReady {
public:
    template<typename F>
    requires(!std::is_same_v<std::remove_cv_t<F>, InkReady>) explicit InkReady(F& f)
        : callable(&f)
        , call([](void* c, RECT& ink) { return static_cast<bool>((*static_cast<F*>(c))(ink)); })
    {
    }

    bool operator()(RECT& ink) const { return call(callable, ink); }

private:
    void* callable = nullptr;
    bool (*call)(void*, RECT&) = nullptr;
};

// The host's own: where a caller's line was kept when it was last drawn, so that the same line
// drawn again is found in a few compares; any other line, or a line no longer kept there, is
// looked up and laid out as without it, and the hint then tells where that one is kept.
struct LineHint {
    std::uint32_t slot = ~std::uint32_t {0};
};

// The host's own: DrawText in one layout of the line that first hands ready the line's ink
// rectangle, as text_ink_rect gives it, so that the caller can prepare the pixels there; the
// line is drawn only when ready returns true, and then only inside the rectangle as ready left
// it. ready is not called when the line inks nothing. Returns what DrawText returns.
int draw_text_with_ink(
    HDC dc, LPCWSTR text, int count, RECT* rect, UINT format, InkReady ready, LineHint* hint = nullptr);

class Surface;

// The host's own: the pixels of draw_text_with_ink drawing the line over a copy of onto's
// pixels inside area (in the context's coordinates, shift away on onto), then copying them
// back with every pixel the line changed also given flag's bits; made in one pass over onto,
// with no copy. False, drawing nothing, where it cannot be made so (glyphs that share a pixel,
// a prefix mark, an underline, an opaque background, a context or font that fails): the caller
// then takes the copy.
bool draw_text_onto(HDC dc, LPCWSTR text, int count, const RECT& rect, UINT format, const RECT& area,
    Surface& onto, POINT shift, std::uint16_t flag, LineHint* hint = nullptr);

} // namespace platform
