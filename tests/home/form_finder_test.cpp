/*
 * Drives the folder browser over a temporary device root on the host disk and reads back its
 * current folder, its folder and file lists and the rows built from them. Files are written first,
 * because a listing is a snapshot that browse, show, a step into another folder or a files-changed
 * notification takes again. Below the root, row 0 is the way up, then come the folders, then the
 * files, and the row numbers passed to on_item_activated rely on that order.
 */
#include "home/forms/form_finder.h"

#include "forms_fixture.h"
#include "gui/elements/text_element.h"

#include <filesystem>
#include <fstream>

namespace {

using home::FormFinder;

class FinderTest : public test::FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        start();
        finder = std::make_unique<FormFinder>(properties);
    }
    // Drops the form while the application, properties and notification centre of the base fixture
    // still exist.
    void TearDown() override { finder.reset(); }

    void make_file(const std::string& relative)
    {
        const auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    // The texts of the rows, as the list shows them.
    std::vector<std::u16string> row_texts()
    {
        // Each row is built afresh through create_item instead of being taken from the list's live
        // elements, so rows outside the visible part are covered too.
        std::vector<std::u16string> texts;
        for (int i = 0; i < finder->list()->count(); ++i) {
            std::unique_ptr<gui::Element> row;
            finder->create_item(row, *finder->list(), i);
            auto* text = dynamic_cast<gui::TextElement*>(row->find(u"text"));
            // A row without a text child gives "?", which fails the comparison visibly instead of
            // dereferencing null.
            texts.push_back(text != nullptr ? text->text() : u"?");
        }
        return texts;
    }

    std::unique_ptr<FormFinder> finder;
};

TEST_F(FinderTest, root_lists_folders_before_files_each_sorted_without_case_and_no_way_up)
{
    // Data/zeta/x and Data/Alpha/x are there for their parents: make_file creates the missing
    // directories, which gives the two folders.
    for (const char* file : {"Data/b.txt", "Data/A.txt", "Data/c.TXT", "Data/zeta/x", "Data/Alpha/x"})
        make_file(file);
    finder->browse(u"/");
    EXPECT_TRUE(finder->is_at_root());
    for (const auto& folder : finder->folders())
        EXPECT_NE(folder, u"/..");

    finder->browse(u"/Data");
    EXPECT_FALSE(finder->is_at_root());
    EXPECT_EQ(row_texts(),
        (std::vector<std::u16string> {u".. up one folder", u"Alpha", u"zeta", u"A.txt", u"b.txt", u"c.TXT"}));
}

TEST_F(FinderTest, entering_a_folder_and_taking_the_way_up_returns_to_the_parent)
{
    make_file("Data/Inner/file.txt");
    finder->show();
    settle();
    ASSERT_EQ(finder->current_folder(), u"/");
    const auto& folders = finder->folders();
    // At the root there is no way-up row and folders come first, so an index into folders() is
    // also the row number in the list.
    const auto data = std::find(folders.begin(), folders.end(), u"/Data");
    ASSERT_NE(data, folders.end());
    // Through the list, which must survive the form re-listing it from inside its own tap.
    gui::ItemElement* row = finder->list()->item(static_cast<int>(data - folders.begin()));
    ASSERT_NE(row, nullptr);
    tap(*row, finder->list()->position());
    EXPECT_EQ(finder->current_folder(), u"/Data");
    frame();
    // Row 0 of /Data is the way up, so row 1 is Inner, its only folder.
    finder->on_item_activated(*finder->list(), 1);
    EXPECT_EQ(finder->current_folder(), u"/Data/Inner");
    EXPECT_EQ(finder->list()->count(), 2);
    finder->on_item_activated(*finder->list(), 0);
    // Going up keeps the closing slash: /Data/Inner gives /Data/, while entering by the row gave
    // /Data. The next step up has to cope with that slash and reach the root, not stop at /Data
    // again.
    EXPECT_EQ(finder->current_folder(), u"/Data/");
    finder->on_item_activated(*finder->list(), 0);
    EXPECT_TRUE(finder->is_at_root());
    // Rows past the end and before the start do nothing.
    finder->on_item_activated(*finder->list(), -1);
    finder->on_item_activated(*finder->list(), finder->list()->count());
    EXPECT_TRUE(finder->is_at_root());
    frame();
}

TEST_F(FinderTest, a_folder_deleted_while_closed_reopens_on_its_nearest_existing_ancestor)
{
    make_file("Data/One/Two/file.txt");
    finder->browse(u"/Data/One/Two");
    std::filesystem::remove_all(device_root.host("Data/One"));
    finder->show();
    // Showing the form checks the remembered folder again: Two and One are both gone, so it climbs
    // to /Data/, with the slash that a climb leaves.
    EXPECT_EQ(finder->current_folder(), u"/Data/");
    EXPECT_TRUE(finder->is_shown());
}

// Mended: the climb once had no end when not even the root was reported as existing, and a
// folder could name a place outside the device's root.
TEST_F(FinderTest, the_climb_to_an_existing_folder_ends_at_the_root_and_never_leaves_it)
{
    make_file("Data/file.txt");
    // An existing folder comes back unchanged, and a climbed path ends in the separator the input
    // used, so \Data\gone gives \Data\. Empty paths, relative paths and paths whose dots lead
    // above the root all fall back to a plain slash.
    const std::vector<std::pair<std::u16string, std::u16string>> cases {
        {u"/Data", u"/Data"},
        {u"/Data/gone/deeper", u"/Data/"},
        {u"/gone/deeper/still", u"/"},
        {u"\\Data\\gone", u"\\Data\\"},
        {u"/", u"/"},
        {u"", u"/"},
        {u"/../../etc", u"/"},
        {u"/Data/../..", u"/"},
        {u"relative/path", u"/"},
    };
    for (const auto& [start, nearest] : cases)
        EXPECT_EQ(FormFinder::nearest_existing_folder(start), nearest)
            << std::string(start.begin(), start.end());
    finder->browse(u"/../..");
    EXPECT_TRUE(finder->is_at_root());
    EXPECT_EQ(finder->current_folder(), u"/");
}

TEST_F(FinderTest, choosing_a_file_posts_the_add_once_with_its_path_and_closes_the_form)
{
    make_file("Data/Pick me.txt");
    test::NotificationLog log;
    finder->show();
    settle();
    finder->browse(u"/Data");
    ASSERT_EQ(finder->list()->count(), 2);
    finder->on_item_activated(*finder->list(), 1);
    ASSERT_EQ(log.count(17), 1);
    // Reading entry 0 also requires that showing and browsing put no other notification into the
    // log ahead of the add.
    EXPECT_EQ(log.posted[0].path, u"/Data/Pick me.txt");
    EXPECT_FALSE(finder->is_shown());
    // The form counts as not shown at once, but the stack is checked only after settle has run the
    // closing frames.
    settle();
    EXPECT_EQ(app->form_count(), 0u);
    // The folder survives the close.
    finder->show();
    EXPECT_EQ(finder->current_folder(), u"/Data");
}

TEST_F(FinderTest, files_changed_lists_the_folder_again_only_while_shown)
{
    make_file("Data/one.txt");
    finder->browse(u"/Data");
    make_file("Data/two.txt");
    device::Notification changed;
    changed.flags[9] = 1;
    centre.post(changed);
    // The form is still closed, so the notification leaves the listing made by browse, which knows
    // one.txt only.
    EXPECT_EQ(finder->files().size(), 1u);
    finder->show();
    make_file("Data/three.txt");
    centre.post(changed);
    // show picked up two.txt, and the notification, now that the form is shown, adds three.txt.
    EXPECT_EQ(finder->files().size(), 3u);
}

TEST_F(FinderTest, a_file_row_draws_the_files_small_icon_inside_its_icon_node_only)
{
    make_file("Data/letter.txt");
    finder->browse(u"/Data");
    std::unique_ptr<gui::Element> row;
    finder->create_item(row, *finder->list(), 1);
    ASSERT_NE(row, nullptr);
    // This row belongs to no list layout, so it is placed by hand at the same 200 by 28 as the
    // surfaces.
    row->place_x(0, 200);
    row->place_y(0, 28);
    gui::Element* node = row->find(u"iconnode");
    ASSERT_NE(node, nullptr);

    gui::RenderSurface with_icon({200, 28});
    row->render(with_icon, {0, 0});
    gui::RenderSurface without_icon({200, 28});
    node->set_visible(false);
    // The row must be marked dirty, so that the second render draws it anew without the icon.
    row->make_dirty();
    row->render(without_icon, {0, 0});
    int changed = 0;
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (with_icon.view()->row(y)[x] == without_icon.view()->row(y)[x])
                continue;
            ++changed;
            EXPECT_TRUE(x >= node->position().x && x < node->position().x + node->size().x
                && y >= node->position().y && y < node->position().y + node->size().y)
                << x << "," << y;
        }
    }
    // Transparent icon pixels leave the background as it was, so only more than half of a 16 by 16
    // icon, 128 pixels, has to differ.
    EXPECT_GT(changed, 16 * 16 / 2);
}

} // namespace
