/*
 * Checks how text is cut into lines and how a text element turns those lines into draws. The
 * word_wrap tests pass made-up character widths, so their results do not depend on a font. The
 * element tests put a TextElement under a root, place the root, and then read either paint_plan,
 * the list of draws for one offset, or the measured size ranges. The root is placed after the
 * element is inserted, because layout runs down from the root. Where a test turns wrapping on for
 * an element it plans or measures, invalidate_lines follows so that no earlier lines are used.
 */
#include "element_fixture.h"
#include "probe.h"

#include <tuple>

namespace gui {
namespace {

// Gives the running sums that word_wrap takes: entry i is the right edge of character i, so "abc"
// at 10 each gives 10, 20, 30.
std::vector<int> widths_of(std::u16string_view text, int each)
{
    std::vector<int> widths;
    for (std::size_t i = 0; i < text.size(); ++i)
        widths.push_back(each * static_cast<int>(i + 1));
    return widths;
}

TEST(WordWrap, lines_break_at_blanks_line_feeds_and_inside_words_longer_than_a_line)
{
    struct Case {
        const char16_t* text;
        int width;
        // Width already taken on the first line; later lines have the whole width.
        int first_line_used;
        std::vector<TextLine> lines;
    };
    // Each expected line is {start, length}. In the first case the limit of 50 falls inside "def",
    // so the cut goes back to the blank at index 3; that blank belongs to neither line and the
    // next line starts at 4. At 70 the text fits exactly, so the limit is inclusive. A width of 5
    // is less than one character, yet a line still takes one.
    const Case cases[] = {
        {u"abc def", 50, 0, {{0, 3}, {4, 3}}},
        {u"abc def", 70, 0, {{0, 7}}},
        {u"abcdefgh", 30, 0, {{0, 3}, {3, 3}, {6, 2}}},
        {u"a\nb", 1000, 0, {{0, 1}, {2, 1}}},
        {u"a\nb", 5, 0, {{0, 1}, {2, 1}}},
        {u"a\n", 1000, 0, {{0, 1}, {2, 0}}},
        {u"", 10, 0, {{0, 0}}},
        // A run of blanks is cut at its first blank; the others lead the next line.
        {u"abcd   ef", 40, 0, {{0, 4}, {5, 4}}},
        {u"ab\u200Bcd", 30, 0, {{0, 2}, {3, 2}}},
        // A first line that cannot take even the first word stays empty.
        {u"abc", 40, 20, {{0, 0}, {0, 3}}},
    };
    for (const Case& c : cases) {
        std::u16string_view text = c.text;
        EXPECT_EQ(word_wrap(text, c.width, widths_of(text, 10), c.first_line_used), c.lines)
            << std::string(text.begin(), text.end()) << " in " << c.width;
    }
}

TEST(WordWrap, missing_character_widths_give_one_line)
{
    // With widths of 10 each, a limit of 10 would hold one character a line; without widths
    // nothing is cut.
    EXPECT_EQ(word_wrap(u"abc def", 10, {}, 0), (std::vector<TextLine> {{0, 7}}));
}

class TextElements : public test::ElementSkinTest {
protected:
    // A text in a real font, with a line height to lay lines out by.
    TextElement& make_text(const std::u16string& text, VAlign valign, int lines_high_tenths)
    {
        auto element = std::make_unique<TextElement>();
        element->set_font(Font(FontDesc(u"Tahoma", 9, 1)));
        element->set_text(text);
        element->set_valign(valign);
        // Taken before the move; it stays valid because the root takes over the same object.
        TextElement& ref = *element;
        root.insert_child(std::move(element), 0);
        line_height = ref.font().height();
        // Not an ASSERT, since a fatal check cannot stand in a function that returns a value.
        EXPECT_GT(line_height, 0);
        // Tenths allow part of a line: 25 at a line height of 13 gives 13 * 25 / 10 = 32, two
        // lines and 6 left over.
        test::place(root, {200, line_height * lines_high_tenths / 10});
        return ref;
    }

    Element root;
    int line_height = 0;
};

TEST_F(TextElements, a_wrapped_text_with_ellipsis_draws_the_lines_that_fit_and_then_the_ellipsis)
{
    TextElement& text = make_text(u"one\ntwo\nthree\nfour", VAlign::top, 25);
    text.set_wrap(true);
    text.set_ellipsis(true);
    text.invalidate_lines();
    std::vector<TextDraw> plan = text.paint_plan({0, 0});
    // Two and a half lines of room hold two whole lines, and the third draw is the ellipsis. The
    // check is fatal because the draws are indexed below.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].text, u"one");
    EXPECT_EQ(plan[1].text, u"two");
    EXPECT_EQ(plan[1].position, (Pair {0, line_height}));
    EXPECT_EQ(plan[2].text, u"\u2026");
    // The ellipsis gets no line position: it spans the whole element and is aligned to its bottom,
    // with its own ellipsis mode off.
    EXPECT_EQ(plan[2].size, text.size());
    EXPECT_EQ(plan[2].valign, VAlign::bottom);
    EXPECT_EQ(plan[2].ellipsis, Ellipsis::off);
    EXPECT_EQ(plan[0].ellipsis, Ellipsis::on);
}

TEST_F(TextElements, centred_lines_higher_than_the_element_start_above_its_top)
{
    TextElement& text = make_text(u"a\nb\nc", VAlign::vcenter, 20);
    text.set_wrap(true);
    text.invalidate_lines();
    std::vector<TextDraw> plan = text.paint_plan({0, 100});
    ASSERT_FALSE(plan.empty());
    // At a line height of 13 and an element 26 high this is 100 + (26 - 39) / 2 = 94, as the
    // division rounds towards zero.
    EXPECT_EQ(plan[0].position.y, 100 + (text.size().y - 3 * line_height) / 2);
    EXPECT_LT(plan[0].position.y, 100);
    // The third line starts at the bottom and is not drawn.
    EXPECT_EQ(plan.size(), 2u + (plan[0].position.y + 2 * line_height < 100 + text.size().y ? 1u : 0u));
}

TEST_F(TextElements, bottom_alignment_and_an_unwrapped_text_draw_one_line)
{
    TextElement& text = make_text(u"a\nb", VAlign::bottom, 30);
    std::vector<TextDraw> plan = text.paint_plan({0, 0});
    ASSERT_EQ(plan.size(), 1u);
    // Without wrapping the line feed does not split the text; it stays inside the one draw.
    EXPECT_EQ(plan[0].text, u"a\nb");
    EXPECT_EQ(plan[0].position.y, text.size().y - line_height);
}

// A plan kept from an earlier paint follows each change of what it was made from: it is the plan
// of an element that had the change before it was first planned.
TEST_F(TextElements, a_kept_plan_follows_every_change_of_what_it_was_made_from)
{
    using Draws = std::vector<std::tuple<std::u16string, Pair, Pair, VAlign, Ellipsis>>;
    // Flattens a plan into tuples, which compare with == and own their text.
    auto plan_of = [](TextElement& text, Pair offset) {
        Draws draws;
        for (const TextDraw& d : text.paint_plan(offset))
            draws.emplace_back(std::u16string(d.text), d.position, d.size, d.valign, d.ellipsis);
        return draws;
    };
    struct Case {
        const char* name;
        Pair offset;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(TextElement&);
        // The root's size after the change; none keeps it.
        Pair size;
    };
    const Case cases[] = {
        {"offset", {3, 40}, [](TextElement&) {}, {}},
        {"text", {0, 0}, [](TextElement& t) { t.set_text(u"four\nfive"); }, {}},
        {"font", {0, 0}, [](TextElement& t) { t.set_font(Font(FontDesc(u"Tahoma", 14, 1))); }, {}},
        {"valign", {0, 0}, [](TextElement& t) { t.set_valign(VAlign::bottom); }, {}},
        {"ellipsis", {0, 0}, [](TextElement& t) { t.set_ellipsis(true); }, {}},
        {"wrap", {0, 0},
            [](TextElement& t) {
                t.set_wrap(false);
                t.invalidate_lines();
            },
            {}},
        {"size", {0, 0}, [](TextElement&) {}, {120, 18}},
    };
    for (const Case& c : cases) {
        TextElement& kept = make_text(u"one\ntwo\nthree", VAlign::top, 25);
        kept.set_wrap(true);
        kept.invalidate_lines();
        // The result is dropped on purpose: this call makes the plan that the change must then
        // outdate. Without it both elements would be planned for the first time below.
        plan_of(kept, {0, 0});
        TextElement& fresh = make_text(u"one\ntwo\nthree", VAlign::top, 25);
        fresh.set_wrap(true);
        c.change(kept);
        c.change(fresh);
        // Both elements hang under the same root, so one placement resizes the two alike.
        if (c.size != Pair {})
            test::place(root, c.size);
        EXPECT_EQ(plan_of(kept, c.offset), plan_of(fresh, c.offset)) << c.name;
    }
}

TEST_F(TextElements, the_same_text_changes_nothing_and_a_new_text_of_a_growing_element_remeasures)
{
    TextElement& text = make_text(u"abc", VAlign::top, 10);
    RenderSurface nowhere;
    // Rendering clears the dirty mark, so the checks below see just what set_text does.
    root.render(nowhere, {0, 0});
    text.set_text(u"abc");
    EXPECT_FALSE(root.dirty());
    text.set_text(u"abcd");
    EXPECT_TRUE(root.dirty());
    // An element that does not grow keeps its size, so a new text asks for a repaint but no
    // layout.
    EXPECT_FALSE(root.layout_pending());

    text.set_grow(true);
    // Lays the tree out again with the growing element, so that the layout pending below comes
    // from the new text.
    test::place(root, {200, 10});
    text.set_text(u"a much longer text");
    EXPECT_TRUE(root.layout_pending());
}

TEST_F(TextElements, a_growing_text_measures_its_extent_and_its_lines)
{
    TextElement& text = make_text(u"abc\ndef", VAlign::top, 10);
    text.set_grow(true);
    text.set_wrap(true);
    text.invalidate_lines();
    SizeRange width = text.get_width_range();
    EXPECT_EQ(width.preferred, text.font().measure(u"abc\ndef").x);
    EXPECT_EQ(width.minimum, 0) << "only grow_min raises the minimum";
    EXPECT_EQ(text.get_height_range().preferred, 2 * line_height);
}

TEST_F(TextElements, a_parent_pushes_a_text_to_the_child_of_that_id)
{
    Element tree;
    ASSERT_TRUE(tree.load_from_skin(*skin, u"Tree"));
    // The root passes the value on to the child whose id is the attribute's name; the child
    // "plain" keeps its text.
    tree.set_attribute(u"label", u"pushed");
    EXPECT_EQ(part<TextElement>(tree, u"label").text(), u"pushed");
    EXPECT_EQ(part<TextElement>(tree, u"plain").text(), u"Just text");
}

} // namespace
} // namespace gui
