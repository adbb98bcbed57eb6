/*
 * Keeps a strip of letter elements in step with the room beside a list and turns pen positions
 * into letters. load binds the tree and measures one letter; set_letters, or the placing of the
 * first button, then calls rebuild to fill the table. Button events go through report or
 * report_cancel to the owner's callback. The table owns the letter elements, while letter_texts
 * holds plain pointers in the same order.
 */
#include "gui/elements/alphabet_ruler.h"

#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/table_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

void append_unique_letter(std::vector<std::u16string>& list, const std::u16string& text)
{
    if (list.empty() || list.back() != text)
        list.push_back(text);
}

AlphabetRuler::AlphabetRuler(RulerCallback& receiver, std::u16string node_name)
    : name(std::move(node_name))
    , callback(&receiver)
{
}

void AlphabetRuler::load(Element& root, const PropertiesImpl& properties)
{
    // These pointers belong to the tree loaded before, so they are forgotten without being
    // touched. The alphabet stays, and the next rebuild makes fresh elements for it.
    letter_texts.clear();
    last_report.reset();
    skin = &properties;
    ruler_button = nullptr;
    ruler_button2 = nullptr;
    ruler_table = nullptr;
    if (!try_bind_child(ruler_button, root, u"ruler_button", static_cast<ButtonListener*>(this)))
        pelkor::throw_node_not_found(root.id(), u"ruler_button");
    try_bind_child(ruler_button2, root, u"ruler_button2", static_cast<ButtonListener*>(this));
    bind_child(ruler_table, root, u"ruler_table");

    // Without its letter node the strip cannot be built at all; say so as for any missing node.
    const SkinNode* node = properties.find_node(name);
    if (!node)
        pelkor::throw_node_not_found_in_skin(name);
    TextElement sample;
    sample.load(properties, node);
    sample.get_width_range();
    height_per_letter = sample.get_height_range().preferred;
}

void AlphabetRuler::set_letters(std::vector<std::u16string> letters)
{
    alphabet = std::move(letters);
    rebuild();
}

void AlphabetRuler::rebuild()
{
    if (!ruler_button || !ruler_table || !skin)
        return;
    // The room is the button's height less the table's borders: a button of 200 with borders of 4
    // and 4 leaves 192, which holds 12 letters of height 16.
    const int usable
        = std::max(0, ruler_button->size().y - ruler_table->border_min().y - ruler_table->border_max().y);
    std::size_t const count = height_per_letter < 1
        ? 0
        : std::min(alphabet.size(), static_cast<std::size_t>(usable / height_per_letter));
    // Surplus elements leave from the end, so those that remain keep their places and are only
    // given new text below.
    while (letter_texts.size() > count) {
        ruler_table->take_child(letter_texts.back());
        letter_texts.pop_back();
    }
    letter_texts.resize(count, nullptr);
    const SkinNode* node = skin->find_node(name);
    for (std::size_t i = 0; i < count; ++i) {
        if (!letter_texts[i]) {
            auto letter = std::make_unique<TextElement>();
            if (node)
                letter->load(*skin, node);
            letter_texts[i] = letter.get();
            ruler_table->append_child(std::move(letter), 1);
        }
        // Spreads the sample evenly from the first letter: 26 letters in 10 places take indexes 0,
        // 2, 5, 7, 10, 13, 15, 18, 20 and 23.
        letter_texts[i]->set_text(alphabet[i * alphabet.size() / count]);
    }
    ruler_table->layout_x();
}

AlphabetRuler::Found AlphabetRuler::letter_at(int y) const
{
    if (letter_texts.empty() || !ruler_table || ruler_table->size().y < 1 || alphabet.empty())
        return {};
    const auto n = static_cast<std::int64_t>(alphabet.size());
    // Scales the height within the table to the whole alphabet, not to the letters shown: 50 down
    // a table of 200 with 26 letters gives index 6. The 64-bit product cannot overflow, and a pen
    // above or below the table gets the first or last letter.
    std::int64_t const index = std::clamp<std::int64_t>(
        (std::int64_t {y} - ruler_table->position().y) * n / ruler_table->size().y, 0, n - 1);
    return {true, static_cast<std::int32_t>(index), alphabet[static_cast<std::size_t>(index)]};
}

void AlphabetRuler::report(int y, Pen pen, Cancelled cancelled)
{
    const Found found = letter_at(y);
    if (!found.found)
        return;
    const RulerLetter letter {found.index, found.letter, pen == Pen::down, cancelled == Cancelled::yes};
    // Stored before the callback runs and cleared again on release, so a later cancel finds
    // nothing to repeat.
    last_report = letter;
    if (pen == Pen::up)
        last_report.reset();
    callback->on_letter(*this, letter);
}

void AlphabetRuler::report_cancel()
{
    if (!last_report)
        return;
    RulerLetter letter = *last_report;
    last_report.reset();
    letter.pressed = false;
    letter.cancelled = true;
    callback->on_letter(*this, letter);
}

void AlphabetRuler::on_click(ButtonElement&, const ButtonEvent&)
{
}

void AlphabetRuler::on_press(ButtonElement& button, const ButtonEvent& event)
{
    const bool pressed = button.is_pressed();
    // A cancelled release may come at a made-up position (a lost capture, a hidden ancestor),
    // so it names the letter the pen was last seen on; the owner still learns that the pen is
    // gone.
    if (!pressed && event.flag != 0) {
        report_cancel();
        return;
    }
    report(event.y, pressed ? Pen::down : Pen::up, event.flag != 0 ? Cancelled::yes : Cancelled::no);
}

void AlphabetRuler::on_drag(ButtonElement&, DragEvent& event)
{
    // ButtonElement sends a drag just before on_press when the pen goes down, so the owner can
    // hear of the same letter twice.
    report(event.y, Pen::down, Cancelled::no);
}

void AlphabetRuler::on_place_y(Element& element, int)
{
    // Only the first button's height decides how many letters fit, so other elements cause no
    // rebuild.
    if (&element == ruler_button)
        rebuild();
}

} // namespace gui
