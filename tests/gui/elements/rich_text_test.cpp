/*
 * Lays out rich texts, built either from skin nodes or from plain strings, and checks the flow
 * lines, child positions and text elements that result. The fixture loads a skin into an `edits`
 * object that each `load` call reads nodes from. A test then sets alignment, wrap or text, calls
 * `lay_out`, and only afterwards reads `flow_lines()` and the children, since those are results of
 * the layout. A line's `first` and `end` index the rich text's children, with `end` one past the
 * last. The end of the code covers word splitting and links whose callback may delete the rich
 * text they belong to.
 */
#include "element_fixture.h"
#include "gui/elements/rich_text_element.h"
#include "gui/elements/rich_text_link_element.h"

namespace gui {
namespace {

class RichTexts : public test::ElementSkinTest {
protected:
    void SetUp() override
    {
        ElementSkinTest::SetUp();
        edits = std::make_unique<PropertiesImpl>(test::install_skin(device_root, "edits"), 96);
        // A fatal failure inside `SetUp` makes GoogleTest skip the test body, so the tests can use
        // `edits` without checking it again.
        ASSERT_TRUE(edits->has_skin());
        edits->parse_text(u"SLIDE_TO_UNLOCK=aa bb");
    }

    std::unique_ptr<RichTextElement> load(const char16_t* node)
    {
        auto rich = std::make_unique<RichTextElement>();
        // `EXPECT` rather than `ASSERT`, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a pointer.
        EXPECT_TRUE(rich->load_from_skin(*edits, node));
        return rich;
    }

    static void lay_out(RichTextElement& rich, int width, int height)
    {
        // Width comes first: how the content breaks into lines, and so how high it is, depends on
        // it. The height range is asked for between the two passes, just as a parent would do it,
        // and its result is not needed here.
        rich.place_x(0, width);
        rich.get_height_range();
        rich.place_y(0, height);
    }

    static std::vector<Pair> positions(const Element& rich)
    {
        std::vector<Pair> found;
        for (const auto& child : rich.children())
            found.push_back(child->position());
        return found;
    }

    Font font {FontDesc(u"Tahoma", 9, 1)};
    std::unique_ptr<PropertiesImpl> edits;
};

TEST_F(RichTexts, embedded_elements_flow_into_lines_aligned_by_halign)
{
    // 30 + 40 fill the first line of 100; 50 opens the second.
    struct Case {
        HAlign halign;
        std::vector<Pair> at;
    };
    // The first line holds 70 of 100, which leaves 30. Right shifts both boxes by 30, centre by
    // 15, and justify puts the 30 between them, so the second box starts at 30 + 30 = 60. The
    // second line leaves 50, giving 50 and 25; as the last line it is not stretched by justify.
    // Its y of 20 is the height of the first line.
    const Case cases[] = {
        {HAlign::left, {{0, 0}, {30, 0}, {0, 20}}},
        {HAlign::right, {{30, 0}, {60, 0}, {50, 20}}},
        {HAlign::center, {{15, 0}, {45, 0}, {25, 20}}},
        {HAlign::justify, {{0, 0}, {60, 0}, {0, 20}}},
    };
    for (const Case& c : cases) {
        auto rich = load(u"RichBoxes");
        rich->set_halign(c.halign);
        lay_out(*rich, 100, 60);
        EXPECT_EQ(positions(*rich), c.at) << static_cast<int>(c.halign);
        // Fatal on purpose, as the checks after it index both lines.
        ASSERT_EQ(rich->flow_lines().size(), 2u);
        EXPECT_EQ(rich->flow_lines()[0].height, 20);
        EXPECT_EQ(rich->flow_lines()[1].height, 15);
        EXPECT_EQ(rich->child(0)->size(), (Pair {30, 20}));
    }
}

TEST_F(RichTexts, the_block_of_lines_is_placed_by_valign)
{
    // The lines take 35 of 60.
    struct Case {
        VAlign valign;
        int first_top;
    };
    // 60 - 35 leaves 25 spare. Top uses none of it, bottom puts the whole 25 above the lines, and
    // centre puts 25 / 2 there, cut to 12 by integer division.
    for (const Case& c : {Case {VAlign::top, 0}, Case {VAlign::vcenter, 12}, Case {VAlign::bottom, 25}}) {
        auto rich = load(u"RichBoxes");
        rich->set_valign(c.valign);
        lay_out(*rich, 100, 60);
        EXPECT_EQ(rich->child(0)->position().y, c.first_top);
        // The third box opens the second line, so it stays one first-line height (20) below the
        // first box whatever the alignment.
        EXPECT_EQ(rich->child(2)->position().y, c.first_top + 20);
    }
}

TEST_F(RichTexts, a_hidden_embedded_element_takes_no_room_but_keeps_its_place)
{
    auto rich = load(u"RichBoxes");
    // Without the 40 of the middle box, 30 + 50 = 80 fits into 100 and one line is enough. The
    // line still spans children 0 to 3, so the hidden box keeps its index, while the third box
    // moves up to x 30, right behind the first.
    rich->child(1)->set_visible(false);
    lay_out(*rich, 100, 60);
    ASSERT_EQ(rich->flow_lines().size(), 1u);
    EXPECT_EQ(rich->flow_lines()[0].first, 0);
    EXPECT_EQ(rich->flow_lines()[0].end, 3);
    EXPECT_EQ(rich->child(2)->position().x, 30);
}

TEST_F(RichTexts, grow_measures_the_content_on_one_line_and_the_sum_of_line_heights)
{
    auto rich = load(u"RichBoxes");
    rich->set_grow(true);
    // 30 + 40 + 50 = 120, the width with no break at all, asked for before any layout. The height
    // below is taken after a layout at 100, where the boxes do break, so it is 20 + 15 = 35.
    EXPECT_EQ(rich->get_width_range().preferred, 120);
    lay_out(*rich, 100, 60);
    EXPECT_EQ(rich->get_height_range().preferred, 35);
}

TEST_F(RichTexts, a_line_feed_without_wrap_shows_as_a_blank_on_one_line)
{
    auto rich = load(u"RichLineFeed");
    lay_out(*rich, 200, 40);
    ASSERT_EQ(rich->child_count(), 1u);
    // The line feed has become a blank in the text element itself, so the element holds one plain
    // line and nothing further down has to deal with a break.
    EXPECT_EQ(static_cast<TextElement*>(rich->child(0))->text(), u"ab cd");
    EXPECT_EQ(rich->flow_lines().size(), 1u);
}

TEST_F(RichTexts, text_continues_the_line_an_embedded_element_opened_when_it_fits)
{
    auto rich = load(u"RichAfterBox");
    lay_out(*rich, 200, 40);
    ASSERT_EQ(rich->flow_lines().size(), 1u);
    ASSERT_EQ(rich->child_count(), 2u);
    // This is the value `SetUp` gave to the string in `edits`. The text starts at x 30, directly
    // behind the box, and both share the single line.
    EXPECT_EQ(static_cast<TextElement*>(rich->child(1))->text(), u"aa bb");
    EXPECT_EQ(rich->child(1)->position().x, 30);
}

TEST_F(RichTexts, a_long_text_wraps_into_one_text_element_per_line)
{
    RichTextElement rich;
    rich.set_wrap(true);
    rich.set_halign(HAlign::left);
    rich.set_font(font);
    rich.set_text(u"alpha beta gamma delta epsilon zeta eta theta");
    lay_out(rich, 80, 200);
    ASSERT_GT(rich.flow_lines().size(), 2u);
    // One text element for each line, which is what lets the loop use `i` as both line index and
    // child index.
    ASSERT_EQ(rich.child_count(), rich.flow_lines().size());
    std::u16string joined;
    for (std::size_t i = 0; i < rich.child_count(); ++i) {
        const auto& line = rich.flow_lines()[i];
        EXPECT_EQ(line.end - line.first, 1);
        EXPECT_EQ(rich.child(i)->position().x, 0);
        EXPECT_LE(rich.child(i)->size().x, 80);
        joined += static_cast<TextElement*>(rich.child(i))->text() + u"|";
    }
    // The blank after a word stays with the text. If the first line held that word alone and lost
    // its blank, the joined string would begin with "alpha|" instead.
    EXPECT_EQ(joined.substr(0, 6), u"alpha ");
}

TEST_F(RichTexts, justify_ends_full_lines_at_the_right_edge_and_leaves_the_last_line_left)
{
    RichTextElement rich;
    rich.set_wrap(true);
    rich.set_halign(HAlign::justify);
    rich.set_font(font);
    rich.set_text(u"alpha beta gamma delta epsilon zeta eta theta iota");
    lay_out(rich, 120, 200);
    const auto& lines = rich.flow_lines();
    ASSERT_GT(lines.size(), 1u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Under justify a line may consist of several elements, so its ends are found through
        // `first` and `end - 1` and not through the line index.
        const Element& first = *rich.child(static_cast<std::size_t>(lines[i].first));
        const Element& last = *rich.child(static_cast<std::size_t>(lines[i].end - 1));
        EXPECT_EQ(first.position().x, 0);
        // Two kinds of line are left out: the last one, which stays left aligned, and a line with
        // a single element, which has no gap to widen.
        if (i + 1 < lines.size() && lines[i].end - lines[i].first > 1) {
            EXPECT_EQ(last.position().x + last.size().x, 120) << "line " << i;
        }
    }
    const auto& tail = lines.back();
    // On the last line each element begins exactly where the one before it ends, so no extra space
    // was spread between the words.
    for (int c = tail.first + 1; c < tail.end; ++c)
        EXPECT_EQ(rich.child(static_cast<std::size_t>(c))->position().x,
            rich.child(static_cast<std::size_t>(c - 1))->position().x
                + rich.child(static_cast<std::size_t>(c - 1))->size().x);
}

TEST_F(RichTexts, set_text_keeps_the_skin_elements_and_puts_the_text_after_them)
{
    auto rich = load(u"RichAfterBox");
    // This first layout gives the old text its element, so that `set_text` has something to
    // replace.
    lay_out(*rich, 200, 40);
    Element* box = rich->child(0);
    rich->set_text(u"cc");
    lay_out(*rich, 200, 40);
    ASSERT_EQ(rich->child_count(), 2u);
    // The same pointer, not just an equal box: the embedded element survives the change of text.
    // The two runs are the box and the new text.
    EXPECT_EQ(rich->child(0), box);
    EXPECT_EQ(static_cast<TextElement*>(rich->child(1))->text(), u"cc");
    EXPECT_EQ(rich->runs().size(), 2u);
}

// Mended fault: clearing left lines that indexed the deleted text elements.
TEST_F(RichTexts, clear_empties_the_flow_lines_with_the_text_elements)
{
    auto rich = load(u"RichAfterBox");
    // Without this layout there would be no lines and no text element, and clearing would prove
    // nothing.
    lay_out(*rich, 200, 40);
    rich->clear();
    EXPECT_TRUE(rich->flow_lines().empty());
    EXPECT_EQ(rich->child_count(), 1u);
    // Measuring straight after `clear`, with no layout in between, would reach for deleted
    // children if any old line were left.
    EXPECT_NO_THROW(rich->get_height_range());
}

TEST_F(RichTexts, an_unchanged_relayout_keeps_the_text_elements)
{
    RichTextElement rich;
    rich.set_wrap(true);
    rich.set_halign(HAlign::justify);
    rich.set_font(font);
    rich.set_text(u"one two three four five six");
    lay_out(rich, 90, 100);
    std::vector<Element*> before;
    for (const auto& child : rich.children())
        before.push_back(child.get());
    // Asks for a new pass although nothing changed. Comparing the child pointers then shows that
    // the elements were kept and not rebuilt with the same content.
    rich.request_layout();
    lay_out(rich, 90, 100);
    std::vector<Element*> after;
    for (const auto& child : rich.children())
        after.push_back(child.get());
    EXPECT_EQ(after, before);
}

TEST(SplitWords, words_keep_their_break_character)
{
    std::vector<TextLine> words;
    // The pairs are start and length. The blank at 2 and the zero width space at 5 each belong to
    // the word before them, so the words cover the range without holes: 0 to 2, 3 to 5, 6 to 7.
    split_words(u"ab cd\u200Bef", {0, 8}, words);
    EXPECT_EQ(words, (std::vector<TextLine> {{0, 3}, {3, 3}, {6, 2}}));
    // The second call uses the same vector and leaves one entry, so the output is replaced, not
    // appended to. Its start of 3 counts from the beginning of the text, not of the range passed
    // in.
    split_words(u"ab cd", {3, 2}, words);
    EXPECT_EQ(words, (std::vector<TextLine> {{3, 2}}));
}

// The callback deletes the rich text, as an owner that rebuilds its page would.
class DeletingCallback final : public RichTextCallback {
public:
    void on_link(RichTextLinkElement& link) override
    {
        // The text is copied first because `reset` destroys the rich text and with it `link`;
        // nothing may touch the link after that.
        clicked = static_cast<TextElement&>(link).text();
        owner.reset();
    }
    std::unique_ptr<RichTextElement> owner;
    std::u16string clicked;
};

TEST_F(RichTexts, a_link_shows_its_pressed_font_on_every_word_and_its_callback_may_delete_it)
{
    DeletingCallback callback;
    callback.owner = std::make_unique<RichTextElement>();
    RichTextElement& rich = *callback.owner;
    rich.set_halign(HAlign::justify);
    const Font bold(FontDesc(u"Tahoma", 12, 1));
    // Justify splits the run into one link element for each word, here two, and both carry the
    // same callback. `bold` is the font shown while the link is pressed.
    rich.add_run(u"go there", font, bold, Colour {0, 0, 255, 255}, &callback);
    lay_out(rich, 200, 40);
    ASSERT_EQ(rich.child_count(), 2u);
    auto& word = static_cast<RichTextLinkElement&>(*rich.child(1));
    PointerEvent event;
    event.x = word.position().x + 1;
    event.y = word.position().y + 1;
    event.down = 1;
    EXPECT_TRUE(word.mouse_button(event));
    // The press went to the second word, but the first one is checked: the words of one link
    // change their font together.
    EXPECT_TRUE(static_cast<TextElement*>(rich.child(0))->font().same_rep(bold));

    event.down = 0;
    // A cancelled release puts the normal font back and does not call the callback.
    event.cancelled = 1;
    word.mouse_button(event);
    EXPECT_TRUE(static_cast<TextElement*>(rich.child(0))->font().same_rep(font));
    EXPECT_TRUE(callback.clicked.empty());

    event.cancelled = 0;
    // `word` and `rich` are deleted during this call, so what follows looks at the callback alone.
    word.mouse_button(event);
    EXPECT_EQ(callback.clicked, u"there");
    EXPECT_EQ(callback.owner, nullptr);
}

} // namespace
} // namespace gui
