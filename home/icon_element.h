#pragma once

// The "icon" kind: shows a system icon handle inside the 16-bit drawing. GDI draws icons only
// into a device context, so the element keeps a small GDI surface of its own, copies the
// background into it, lets GDI draw the icon over it and copies the result back, flagging the
// pixels the icon changed.

#include "gui/elements/element.h"
#include "platform/gdi/surface.h"
#include "platform/types.h"

#include <memory>

namespace home {

enum class TakeDesignSize { no, yes };

class IconElement final : public gui::Element {
public:
    IconElement();
    ~IconElement() override;

    void paint(gui::RenderTarget& target, gui::Pair offset) override;

    // The handle is not owned: the element never destroys it.
    void set_hicon(platform::HICON icon, TakeDesignSize take);
    bool has_icon() const { return held != nullptr; }
    platform::HICON hicon() const { return held; }
    gui::Pair icon_size() const { return drawn_size; }

private:
    platform::HICON held = nullptr;
    gui::Pair drawn_size;
    std::unique_ptr<platform::GdiSurface> canvas;
};

std::unique_ptr<gui::Element> create_icon_element();

} // namespace home
