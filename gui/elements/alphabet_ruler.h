#pragma once

#include "gui/elements/listeners.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gui {

class Element;
class PropertiesImpl;
class TableElement;
class TextElement;

struct RulerLetter {
    std::int32_t index = 0;
    std::u16string letter;
    bool pressed = false;
    bool cancelled = false;
};

// The letter strip beside a list: fills a table of its owner's tree with as many letters as fit
// and reports the letter under the pen while a strip button is pressed or dragged. With more
// letters than room, an even sample shows, but the pen still picks among all of them.
class AlphabetRuler final : public ButtonListener {
public:
    // Every letter is a text element made from the skin's top-level node of this name.
    AlphabetRuler(RulerCallback& receiver, std::u16string node_name);

    // Binds "ruler_button", the optional "ruler_button2" and "ruler_table" of a freshly loaded
    // tree, and measures one letter.
    void load(Element& root, const PropertiesImpl& properties);
    void set_letters(std::vector<std::u16string> letters);
    void rebuild();

    struct Found {
        bool found = false;
        std::int32_t index = 0;
        std::u16string letter;
    };
    Found letter_at(int y) const;

    void on_click(ButtonElement& button, const ButtonEvent& event) override;
    void on_press(ButtonElement& button, const ButtonEvent& event) override;
    void on_drag(ButtonElement& button, DragEvent& event) override;
    void on_place_y(Element& element, int height) override;

    int letter_height() const { return height_per_letter; }
    const std::vector<TextElement*>& letter_elements() const { return letter_texts; }
    const std::vector<std::u16string>& letters() const { return alphabet; }

private:
    enum class Pen : std::uint8_t { up, down };
    enum class Cancelled : std::uint8_t { no, yes };
    void report(int y, Pen pen, Cancelled cancelled);
    void report_cancel();

    std::u16string name;
    int height_per_letter = 0;
    const PropertiesImpl* skin = nullptr;
    RulerCallback* callback = nullptr;
    ButtonElement* ruler_button = nullptr;
    ButtonElement* ruler_button2 = nullptr;
    TableElement* ruler_table = nullptr;
    std::vector<TextElement*> letter_texts;
    std::vector<std::u16string> alphabet;
    // The letter last reported while the pen was down; a cancelled release reports it again.
    std::optional<RulerLetter> last_report;
};

// Appends the text unless it repeats the last entry; builds a letter list from sorted names.
void append_unique_letter(std::vector<std::u16string>& list, const std::u16string& text);

} // namespace gui
