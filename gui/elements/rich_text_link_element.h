#pragma once

// One word of a linked rich-text run: every word of the run shows the pressed font while the
// pen is down on any of them, and a release over the word reports a click.

#include "gui/elements/text_element.h"

namespace gui {

class RichTextLinkElement;
struct RichTextBlock;

class RichTextCallback {
public:
    virtual ~RichTextCallback() = default;
    // May delete the rich text, and with it the link element.
    virtual void on_link(RichTextLinkElement& link) = 0;
};

class RichTextLinkElement final : public TextElement {
public:
    RichTextLinkElement(
        RichTextBlock& run, const Font& normal, const Font& pressed, RichTextCallback* callback);

    bool mouse_button(const PointerEvent& event) override;

    RichTextBlock& owner_run() const { return run; }
    const Font& normal_font() const { return normal; }
    const Font& pressed_font() const { return pressed; }

private:
    RichTextBlock& run;
    Font normal;
    Font pressed;
    RichTextCallback* link_callback = nullptr;
};

} // namespace gui
