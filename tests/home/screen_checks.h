#pragma once

// What the review checks on every screen, from the element tree of the top form and the frame
// the program presents: no pixel of the key colour, texts that fit their boxes, the contrast
// of every text against what lies behind it, count badges inside their tiles and the page
// dots centred. No golden images: the face that fontconfig picks differs between machines.

#include "gui/elements/element.h"
#include "gui/elements/text_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/skin/language_table.h"
#include "home/icons/home_icon.h"
#include "platform/display/frame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test::screens {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    Rect intersect(const Rect& other) const;
    bool contains(const Rect& other) const;
};

// An element where a paint of its form draws it.
struct Placed {
    gui::Element* element = nullptr;
    // Its rectangle on the screen.
    Rect box;
    // The part of the screen its ancestors let it draw in.
    Rect clip;
    // The home icon it is part of, and the list and row index that hold it.
    home::HomeIcon* icon = nullptr;
    gui::VListElement* list = nullptr;
    int row = -1;
    // Its row lies partly outside its list: the scroll cuts it, not the layout.
    bool scrolled = false;
    // Something opaque drawn after it hides it whole, as the lock panel hides the pages.
    bool covered = false;
    // The ids from the form down, for the messages.
    std::string path;
};

// Every visible element of the form, the icons of the grid's page and the loaded rows of its
// lists included, in painting order.
std::vector<Placed> placed_elements(gui::Element& form);

// The text elements with a text that show, of the elements given.
std::vector<Placed> texts_of(const std::vector<Placed>& elements);

struct Fault {
    std::string check;
    std::string where;
    std::string detail;
};

// Pixels of the key colour, with or without the text flag: both show as magenta.
int key_colour_pixels(const platform::Frame& frame);

// A text that does not fit its box: wider or taller than its box, its lines more than the box
// holds, marks of its letters cut off by the box of its line, cut by a parent or drawn past
// the screen. The phone's own data (names, titles, numbers) may be cut where the skin gives it
// an ellipsis; a text of the language file may not.
std::vector<Fault> text_fit_faults(
    const std::vector<Placed>& texts, const platform::Frame& frame, const gui::LanguageTable& language);

// WCAG 2 relative luminance of an RGB565 pixel, each channel widened as the screen shows it.
double relative_luminance(std::uint16_t pixel);
double contrast_ratio(double luminance_a, double luminance_b);

// Every text colour swapped for a far one while it lives, so that a second paint tells the
// pixels of each text from those behind it; the colours come back at its end.
class TextRecolouring {
public:
    explicit TextRecolouring(const std::vector<Placed>& texts);
    ~TextRecolouring();
    TextRecolouring(const TextRecolouring&) = delete;
    TextRecolouring& operator=(const TextRecolouring&) = delete;

private:
    void mark_dirty();

    std::vector<Placed> texts;
    std::vector<gui::Colour> colours;
};

struct ContrastNeed {
    double normal = 4.5;
    // Rows that cannot be chosen.
    double disabled = 3.0;
};

// The contrast of each text's colour against the background of its box: the pixels of the
// box near the text's ink that the text leaves as they are (the same in both frames). A text
// passes when 90 % of those pixels have the contrast it needs.
std::vector<Fault> contrast_faults(const std::vector<Placed>& texts, const platform::Frame& shown,
    const platform::Frame& recoloured, const std::function<bool(const Placed&)>& disabled,
    ContrastNeed need = {});

// A count badge (an icon's "indicator" that holds a text) outside its tile (the "#normal"
// picture of the icon's button).
std::vector<Fault> badge_faults(const std::vector<Placed>& elements);

// The visible page dots not centred on the screen, one pixel allowed.
std::vector<Fault> page_dot_faults(const std::vector<Placed>& elements, int screen_width);

std::string describe(const std::vector<Fault>& faults);

} // namespace test::screens
