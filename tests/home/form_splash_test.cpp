/*
 * Checks the gesture help: its four rows and their texts, what it shows when a translation is
 * missing, and how it is left. Rows are made directly through create_item, so they can be examined
 * without scrolling the list. The language must be in place before the form is built, since the
 * title is read straight after construction.
 */
#include "home/forms/form_splash.h"

#include "forms_fixture.h"
#include "gui/elements/text_element.h"

#include <fstream>

namespace {

using home::FormSplash;

class SplashTest : public test::FormsTest {
protected:
    // The texts of every text child of a row, in tree order.
    static std::vector<std::u16string> texts_of(const gui::Element& row)
    {
        // Only direct children count, and a text without an id is left out, so fixed decoration
        // does not disturb the comparison.
        std::vector<std::u16string> texts;
        for (const auto& child : row.children())
            if (auto* text = dynamic_cast<const gui::TextElement*>(child.get());
                text != nullptr && !text->id().empty())
                texts.push_back(text->text());
        return texts;
    }
};

TEST_F(SplashTest, lists_the_four_pages_in_order_with_their_texts)
{
    start();
    FormSplash splash(properties);
    EXPECT_EQ(dynamic_cast<gui::TextElement*>(splash.find(u"title"))->text(), u"Stylus gestures");
    splash.show(true);
    settle();
    ASSERT_EQ(splash.list()->count(), FormSplash::page_count);
    const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> pages {
        {u"GestureRun", {properties.translate(u"GESTURE_TEXT_0")}},
        {u"GestureClose", {properties.translate(u"GESTURE_TEXT_3")}},
        {u"GestureTip", {properties.translate(u"GESTURE_TEXT_1")}},
        {u"GestureMenu", {u"The menu", properties.translate(u"GESTURE_TEXT_2_2")}},
    };
    for (int i = 0; i < FormSplash::page_count; ++i) {
        std::unique_ptr<gui::Element> row;
        splash.create_item(row, *splash.list(), i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->id(), pages[i].first);
        EXPECT_EQ(texts_of(*row), pages[i].second) << i;
        // rfind from position 0 finds the prefix only at the very start. Without this check a
        // missing translation would pass, as both sides would then be the same key.
        EXPECT_NE(pages[i].second[0].rfind(u"GESTURE_", 0), 0u) << "the english text, not the key";
    }
    std::unique_ptr<gui::Element> none;
    // Rows run from 0 to 3, so 4 is the first index past the end and must leave the pointer null.
    splash.create_item(none, *splash.list(), 4);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SplashTest, a_missing_language_key_shows_the_key_itself)
{
    start();
    const auto path = device_root.host("Program Files/Corvane/sparse.lng");
    // One key only; the title and the other rows have no text in this table.
    std::ofstream(path, std::ios::binary) << "GESTURE_TEXT_0=Up and down\n";
    ASSERT_TRUE(static_cast<gui::LanguageTable&>(properties).load(u"%app_path%/sparse.lng"));
    FormSplash splash(properties);
    EXPECT_EQ(dynamic_cast<gui::TextElement*>(splash.find(u"title"))->text(), u"GESTURE_TITLE");
    splash.show(true);
    std::unique_ptr<gui::Element> run;
    std::unique_ptr<gui::Element> tip;
    splash.create_item(run, *splash.list(), 0);
    splash.create_item(tip, *splash.list(), 2);
    EXPECT_EQ(texts_of(*run), std::vector<std::u16string> {u"Up and down"});
    EXPECT_EQ(texts_of(*tip), std::vector<std::u16string> {u"GESTURE_TEXT_1"});
    settle();
}

TEST_F(SplashTest, back_ends_the_program_and_show_false_takes_the_help_away)
{
    start();
    FormSplash splash(properties);
    splash.show(true);
    settle();
    ASSERT_EQ(app->top_form(), &splash);
    // Reading the queue also empties it, so the quit found after the tap can only come from the
    // tap.
    EXPECT_FALSE(quit_posted());
    tap(*splash.find(u"btnBack"));
    EXPECT_TRUE(quit_posted());

    splash.show(false);
    settle();
    EXPECT_EQ(app->form_count(), 0u);
}

TEST_F(SplashTest, close_forms_leaves_the_help_alone)
{
    start();
    FormSplash splash(properties);
    splash.show(true);
    settle();
    device::Notification close;
    // Flag 14 asks forms to close; the task form obeys it, this one must stay.
    close.flags[14] = 1;
    centre.post(close);
    settle();
    EXPECT_EQ(app->top_form(), &splash);
    splash.show(false);
    settle();
}

} // namespace
