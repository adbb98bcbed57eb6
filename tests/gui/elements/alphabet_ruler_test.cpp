/*
 * Drives an alphabet ruler inside a form loaded from a test skin, and checks both what it shows
 * and what it reports. The fixture loads the ruler from the form and gives it the 26 letters;
 * tests then resize the strip or send pen events to the form, which routes them to the ruler's
 * button. Reports come back through a callback that stores them in order. The letters shown may be
 * a sample, while the pen still reaches the whole list.
 */
#include "gui/elements/alphabet_ruler.h"

#include "gui/skin/pelkor.h"
#include "interactive_fixture.h"

namespace {

using gui::AlphabetRuler;
using gui::PointerEvent;
using gui::RulerLetter;

std::vector<std::u16string> alphabet()
{
    std::vector<std::u16string> letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        letters.push_back(std::u16string(1, c));
    return letters;
}

class Letters final : public gui::RulerCallback {
public:
    void on_letter(AlphabetRuler&, const RulerLetter& l) override { seen.push_back(l); }
    std::vector<RulerLetter> seen;
};

class RulerTest : public test::InteractiveSkinTest {
protected:
    RulerTest()
    {
        ruler.load(*form, skin);
        ruler.set_letters(alphabet());
    }
    std::vector<std::u16string> shown() const
    {
        std::vector<std::u16string> texts;
        for (auto* e : ruler.letter_elements())
            texts.push_back(e->text());
        return texts;
    }
    void resize(int height)
    {
        // The strip starts at y 100 in a form 400 high, so the lower border is what remains: a
        // height of 200 leaves 100. Placing the form again is what makes the new border take
        // effect.
        form->child(0)->set_border_max({220, 400 - 100 - height});
        form->place_x(0, 240);
        form->place_y(0, 400);
    }

    // Declaration order matters: the ruler refers to the callback and is loaded from the form, so
    // both come before it and are destroyed after it.
    std::unique_ptr<gui::Element> form = load_form(u"Contacts");
    Letters letters;
    AlphabetRuler ruler {letters, u"AlphabetRulerText"};
};

TEST_F(RulerTest, shows_an_even_sample_when_not_every_letter_fits)
{
    // The strip is 260 high, so 13 letters of 20 fit. With 26 letters that is every second one,
    // from A to Y.
    EXPECT_EQ(ruler.letter_height(), 20);
    const auto texts = shown();
    ASSERT_EQ(texts.size(), 13u);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], std::u16string(1, char16_t(u'A' + 2 * i)));

    resize(200); // room for 10
    // The step is 26 / 10 = 2.6 and each position is rounded down: 0, 2, 5, 7, 10, 13, 15, 18, 20,
    // 23.
    const std::vector<std::u16string> ten = {u"A", u"C", u"F", u"H", u"K", u"N", u"P", u"S", u"U", u"X"};
    EXPECT_EQ(shown(), ten);
    EXPECT_EQ(form->find(u"ruler_table")->child_count(), 10u);
    resize(300);
    EXPECT_EQ(shown().size(), 15u);
}

TEST_F(RulerTest, maps_the_pen_onto_every_letter_and_clamps_at_the_ends)
{
    struct Case {
        int y;
        int index;
    };
    // The strip is divided among all 26 letters, not the 13 shown, so each gets 10 pixels: y 230
    // gives (230 - 100) / 10 = 13. The rows at 400 and 50 lie outside and take the nearest end.
    for (Case c : {Case {100, 0}, Case {359, 25}, Case {400, 25}, Case {50, 0}, Case {230, 13}}) {
        const auto found = ruler.letter_at(c.y);
        ASSERT_TRUE(found.found);
        EXPECT_EQ(found.index, c.index) << c.y;
    }
}

TEST_F(RulerTest, press_drag_and_release_report_letters)
{
    form->mouse_button(PointerEvent {5, 100, 0, 0, 1, 0});
    form->mouse_move(PointerEvent {5, 359, 10, 0, 1, 0});
    form->mouse_button(PointerEvent {5, 230, 20, 0, 0, 0});
    // Three pen events give four reports, because A is reported twice before the drag reaches Z.
    ASSERT_EQ(letters.seen.size(), 4u);
    EXPECT_EQ(letters.seen[0].letter, u"A");
    EXPECT_TRUE(letters.seen[0].pressed);
    EXPECT_EQ(letters.seen[1].letter, u"A");
    EXPECT_EQ(letters.seen[2].letter, u"Z");
    EXPECT_EQ(letters.seen[3].index, 13);
    EXPECT_FALSE(letters.seen[3].pressed);
    EXPECT_FALSE(letters.seen[3].cancelled);
}

// Mended faults: a cancelled release used to report the letter at its made-up position, and
// then to report nothing, which left the owner thinking the pen was still down.
TEST_F(RulerTest, cancelled_release_reports_the_last_letter_as_cancelled)
{
    struct Case {
        const char* what;
        bool disable_while_held;
        PointerEvent release;
    };
    for (const Case& c : {Case {"lost capture", false, PointerEvent {-1000000, -1000000, 10, 0, 0, 1}},
             Case {"disabled while held", true, PointerEvent {5, 150, 10, 0, 0, 0}}}) {
        // The form is shared by both rows, so the button must be enabled again before each press.
        form->find(u"ruler_button")->set_enabled(true);
        // Y 300 is index 20, the letter U. Both releases must report it, although y 150 would map
        // to index 5 and the far negative position would clamp to 0.
        form->mouse_button(PointerEvent {5, 300, 0, 0, 1, 0});
        // Drops the reports of the press, so that the count below covers the release alone.
        letters.seen.clear();
        if (c.disable_while_held)
            form->find(u"ruler_button")->set_enabled(false);
        form->mouse_button(c.release);
        ASSERT_EQ(letters.seen.size(), 1u) << c.what;
        EXPECT_EQ(letters.seen[0].index, 20) << c.what;
        EXPECT_EQ(letters.seen[0].letter, u"U") << c.what;
        EXPECT_FALSE(letters.seen[0].pressed) << c.what;
        EXPECT_TRUE(letters.seen[0].cancelled) << c.what;
    }
}

TEST_F(RulerTest, an_empty_list_or_a_short_strip_shows_and_reports_nothing)
{
    ruler.set_letters({});
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(ruler.letter_at(150).found);

    ruler.set_letters(alphabet());
    // With 15 pixels not even one letter of 20 fits. The ruler then ignores the pen too, though y
    // 105 lies inside the strip.
    resize(15);
    EXPECT_TRUE(shown().empty());
    form->mouse_button(PointerEvent {5, 105, 0, 0, 1, 0});
    EXPECT_TRUE(letters.seen.empty());
}

TEST_F(RulerTest, missing_parts_are_reported_by_name)
{
    auto broken = load_form(u"NoTable");
    // Reaching FAIL means that load returned normally. An exception of another type is not caught
    // here and fails the test as well.
    try {
        ruler.load(*broken, skin);
        FAIL() << "a ruler_table that is no table must not bind";
    } catch (const pelkor::NodeNotFound&) {
    }
    // Here the form is complete but the skin lacks the node for the letters, which raises a
    // different exception from a missing child.
    AlphabetRuler nameless {letters, u"NoSuchNode"};
    EXPECT_THROW(nameless.load(*form, skin), pelkor::NodeNotFoundInSkin);
}

// Each text is compared with the end of the list only, so the A after B stays although the list
// already holds one.
TEST(AppendUniqueLetter, drops_only_repeats_of_the_last)
{
    std::vector<std::u16string> list;
    for (const char16_t* t : {u"A", u"A", u"B", u"A"})
        gui::append_unique_letter(list, t);
    EXPECT_EQ(list, (std::vector<std::u16string> {u"A", u"B", u"A"}));
}

} // namespace
