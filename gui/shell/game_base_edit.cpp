// The native edit control that lies over the focused edit element: opening, refreshing and
// closing it, its colours and the text it reports back.

#include "foundation/log.h"
#include "foundation/registry.h"
#include "gui/elements/edit_element.h"
#include "gui/shell/application.h"
#include "gui/shell/game_base.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/game_keys.h"
#include "platform/shell/input_panel.h"
#include "platform/ui/edit_control.h"

#include <algorithm>

namespace gui {

namespace {

platform::COLORREF colorref(Colour colour)
{
    return platform::RGB(colour.r, colour.g, colour.b);
}

std::u16string without_returns(std::u16string text)
{
    text.erase(std::remove(text.begin(), text.end(), u'\r'), text.end());
    return text;
}

// The control ends its lines with CR LF.
std::u16string control_text(const std::u16string& text)
{
    std::u16string converted;
    // Returns are removed first, so that text with CR LF does not end up with CR CR LF; a lone LF
    // and a CR LF both become one CR LF.
    for (const char16_t c : without_returns(text)) {
        if (c == u'\n')
            converted += u'\r';
        converted += c;
    }
    return converted;
}

} // namespace

std::u16string GameBase::edit_text() const
{
    const int length = platform::GetWindowTextLength(edit_control);
    // GetWindowText also writes a closing null: for "abc" the length is 3, the buffer 4, and the
    // resize to the 3 copied characters drops the null.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = platform::GetWindowText(edit_control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return without_returns(std::move(text));
}

void GameBase::set_edit_focus(EditElement* element)
{
    EditElement* previous = edit_focus;
    // Set before the control is opened or closed, because client_rect and layout_window choose the
    // layout by it.
    edit_focus = element;
    if (element == nullptr) {
        app.set_repaint();
        if (previous != nullptr)
            close_edit();
        return;
    }
    if (previous == nullptr)
        open_edit(*element);
    // Runs after opening as well, since the brush, caret and font are set only there. When the
    // focus goes from one element to another, the same control is moved and filled anew.
    refresh_edit(*element, previous);
}

void GameBase::open_edit(EditElement& element)
{
    using namespace platform;
    // The native control is drawn by GDI in the window, so the display gives way and the timer
    // takes over the frames. windowed_mode is left alone, for close_edit to know the way back.
    display_kit.reset();
    SetTimer(main_window, frame_timer, frame_timer_ms, nullptr);
    layout_window();
    if (sip_preference != 0)
        SHSipPreference(main_window, SIP_UP);
    // A wrapping element gets several lines that scroll down, any other a single line that scrolls
    // sideways.
    const DWORD line_style = element.wrap() ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
    edit_control = CreateWindowEx(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | line_style,
        element.position().x, element.position().y, element.size().x, element.size().y, main_window, nullptr,
        module(), nullptr);
    // A window of this class makes the shell raise and lower the input panel as edit controls gain
    // and lose the focus; it needs no size and is not shown.
    sip_control
        = CreateWindowEx(0, u"SIPPREF", u"", WS_CHILD, 0, 0, 0, 0, main_window, nullptr, module(), nullptr);
    if (edit_control == nullptr) {
        foundation::get_log() << "GameBase::set_edit_focus no edit control\n";
        // edit_focus stays set; refresh_edit then does no more than ask for a repaint, and
        // close_edit still restores the mode.
        return;
    }
    const std::u16string text = control_text(element.text());
    SendMessage(edit_control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetFocus(edit_control);
}

void GameBase::refresh_edit(EditElement& element, EditElement* previous)
{
    using namespace platform;
    app.set_repaint();
    if (edit_control == nullptr)
        return;
    RECT place;
    GetWindowRect(edit_control, &place);
    POINT corner {place.left, place.top};
    // GetWindowRect answers in screen coordinates, while the element's position counts from the
    // window's client area. The size is a difference and needs no conversion.
    ScreenToClient(main_window, &corner);
    // The updates below make the control report changes that are not the user's.
    edit_focus = nullptr;
    const Pair at = element.position();
    const Pair size = element.size();
    if (at.x != corner.x || at.y != corner.y || size.x != place.right - place.left
        || size.y != place.bottom - place.top)
        MoveWindow(edit_control, at.x, at.y, size.x, size.y, TRUE);
    // What the user typed is already equal here. Setting it again would send the caret back to the
    // start after each character.
    if (edit_text() != without_returns(element.text())) {
        const std::u16string text = control_text(element.text());
        SendMessage(edit_control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // From here on, changes in the control count as the user's again and reach the element through
    // on_command.
    edit_focus = &element;
    // For the same element only place and text are brought up to date, so the caret stays where
    // the user put it.
    if (&element == previous)
        return;
    // The brush of the element before is not needed any more.
    if (edit_background != nullptr)
        DeleteObject(edit_background);
    edit_background = CreateSolidBrush(colorref(element.background_color()));
    // The caret goes after the last character of the control's text, whose line ends are
    // longer than the element's.
    const auto end = static_cast<WPARAM>(GetWindowTextLength(edit_control));
    // Equal start and end select nothing and only place the caret: "a", LF, "b" has 3 characters
    // in the element but 4 in the control, so the caret goes to 4.
    SendMessage(edit_control, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessage(edit_control, WM_SETFONT, reinterpret_cast<WPARAM>(element.font().handle()), TRUE);
}

// set_edit_focus has already cleared edit_focus, so late notices from the control change no
// element and the layout follows the wanted mode again.
void GameBase::close_edit()
{
    using namespace platform;
    if (edit_control != nullptr)
        DestroyWindow(edit_control);
    if (sip_control != nullptr)
        DestroyWindow(sip_control);
    if (edit_background != nullptr)
        DeleteObject(edit_background);
    edit_control = nullptr;
    sip_control = nullptr;
    edit_background = nullptr;
    // In windowed mode nothing has to be made, and the timer that open_edit set simply goes on.
    if (!windowed_mode) {
        display_kit = Display::Create(main_window, display_parameters);
        if (display_kit != nullptr) {
            KillTimer(main_window, frame_timer);
            if (!game_keys_on)
                GXCloseInput();
        } else {
            // As when entering full screen: the window timer keeps frames coming.
            foundation::get_log() << "GameBase::set_edit_focus display failed, staying windowed\n";
            // That timer is still running, so only the mode has to change before the layout below.
            windowed_mode = true;
        }
    }
    layout_window();
    SIPINFO sip;
    sip.cbSize = sizeof sip;
    // Read before the panel is lowered at the end; afterwards it would count as down every time,
    // and the next edit would open without it.
    const bool up = SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0) && (sip.fdwFlags & SIPF_ON) != 0;
    sip_preference = up ? 1 : 0;
    foundation::reg_write_dword(foundation::hemlo_key, u"SIPPreference", static_cast<int>(sip_preference));
    SHSipPreference(main_window, SIP_DOWN);
}

void GameBase::on_command(platform::WPARAM wParam, platform::LPARAM lParam)
{
    // The high word of wParam is the notification and lParam the control that sent it. With
    // edit_focus null, as during refresh_edit, the change is the program's own and is dropped.
    if (platform::HIWORD(wParam) != platform::EN_CHANGE || edit_control == nullptr
        || reinterpret_cast<platform::HWND>(lParam) != edit_control || edit_focus == nullptr)
        return;
    edit_focus->set_text(edit_text());
}

platform::LRESULT GameBase::on_edit_colours(platform::HDC dc)
{
    // While refresh_edit has edit_focus cleared, the context keeps its colours and only the brush
    // is returned.
    if (edit_focus != nullptr) {
        platform::SetTextColor(dc, colorref(edit_focus->color()));
        platform::SetBkColor(dc, colorref(edit_focus->background_color()));
    }
    // The system only paints with the brush; it stays owned here until another element takes the
    // focus or the edit closes.
    return reinterpret_cast<platform::LRESULT>(edit_background);
}

} // namespace gui
