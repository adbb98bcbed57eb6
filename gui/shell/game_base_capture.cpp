// The picture of the screen that an overlay dims when the program enters full screen.

#include "gui/shell/application.h"
#include "gui/shell/game_base.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <cstring>

namespace gui {

// The screen goes through a GDI surface, which has the device context BitBlt needs, and then into
// the application's snapshot. If that surface cannot be made, the earlier snapshot stays as it
// was.
void GameBase::capture_screen()
{
    auto capture = platform::create_gdi_surface(display_parameters.width, display_parameters.height);
    if (capture == nullptr)
        return;
    platform::HDC screen = platform::GetDC(nullptr);
    platform::BitBlt(
        capture->dc(), 0, 0, capture->width(), capture->height(), screen, 0, 0, platform::SRCCOPY);
    platform::ReleaseDC(nullptr, screen);
    RenderSurface& snapshot = app.snapshot();
    snapshot.recreate({capture->width(), capture->height()});
    if (snapshot.view() == nullptr)
        return;
    // Copied row by row, as the two surfaces may have different strides; 240 pixels of 16 bits
    // take 480 bytes.
    for (int y = 0; y < capture->height(); ++y)
        std::memcpy(snapshot.view()->row(y), capture->row(y), static_cast<std::size_t>(capture->width()) * 2);
}

} // namespace gui
