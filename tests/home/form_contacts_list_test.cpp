#include "home/forms/form_contacts_list.h"

#include "device/device.h"
#include "forms_fixture.h"
#include "gui/elements/text_element.h"
#include "platform/display/jpeg_file.h"
#include "platform/display/png_file.h"
#include "platform/pim/pim.h"
#include "platform/pim/pim_seed.h"
#include "platform/utf16.h"
#include "support/child_process.h"

#include <cstdint>

namespace {

using home::FormContactsList;

class ContactsListTest : public test::FormsScreenTest {
protected:
    void TearDown() override
    {
        // Taken down in the reverse of the order in which open() makes them.
        log.reset();
        form.reset();
        phone.reset();
    }

    void add(const std::string& first)
    {
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH,
            {"--root", device_root.path().string(), "pim", "contact", "add", "--first", first});
        ASSERT_EQ(result.exit_code, 0) << result.output;
    }

    // A contact with a photo of two colour ramps, as a JPEG or a PNG.
    static void add_with_photo(const std::u16string& first, int side, bool jpeg)
    {
        platform::Frame photo = platform::Frame::black(side, side + side / 3);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                photo.pixels[static_cast<std::size_t>(y * photo.width + x)]
                    = static_cast<std::uint16_t>((x * 31 / side) << 11 | (y * 63 / photo.height) << 5 | 9);
        const std::string bytes = jpeg ? platform::encode_jpeg(photo) : platform::encode_png(photo);
        platform::ContactSeed contact;
        contact.first_name = first;
        contact.photo.assign(bytes.begin(), bytes.end());
        platform::add_pim_item(
            platform::olFolderContacts, platform::contact_values(contact), platform::ChangeOrigin::device);
    }

    std::vector<std::uint16_t> screen_pixels() const
    {
        std::vector<std::uint16_t> pixels;
        for (int y = 0; y < screen->height(); ++y)
            pixels.insert(pixels.end(), screen->row(y), screen->row(y) + screen->width());
        return pixels;
    }

    // Every element of the form that the skin draws through a cache, rows included.
    void collect_cached(gui::Element& element, std::vector<gui::Element*>& cached) const
    {
        if (element.cache())
            cached.push_back(&element);
        for (const auto& child : element.children())
            collect_cached(*child, cached);
        if (&element == form->list_element())
            for (const auto& row : form->list_element()->items())
                collect_cached(*row, cached);
    }

    // The frame as drawn through the caches, then drawn again with every cache turned off.
    void expect_caches_draw_what_a_direct_paint_draws()
    {
        frame();
        const std::vector<std::uint16_t> cached_frame = screen_pixels();
        std::vector<gui::Element*> cached;
        collect_cached(*form, cached);
        EXPECT_FALSE(cached.empty());
        for (gui::Element* element : cached) {
            element->set_cache(false);
            element->make_dirty();
        }
        frame(0.0);
        EXPECT_EQ(cached_frame, screen_pixels());
        for (gui::Element* element : cached) {
            element->set_cache(true);
            element->make_dirty();
        }
    }

    void open(test::ScreenSize size = {})
    {
        start(size);
        phone = std::make_unique<device::Device>(nullptr);
        // The contacts are read here, so a test adds its first ones before open().
        phone->fill_contacts();
        form = std::make_unique<FormContactsList>(properties);
        log = std::make_unique<test::NotificationLog>();
    }

    std::vector<std::u16string> names() const
    {
        std::vector<std::u16string> shown;
        for (const auto& row : form->row_list())
            shown.push_back(row.name);
        return shown;
    }

    // Gives 0 when no row has the name, and the first match when several do.
    int id_of(const std::u16string& name) const
    {
        for (const auto& row : form->row_list())
            if (row.name == name)
                return row.id;
        return 0;
    }

    // Flag 8 marks a change of the contacts. The notification goes through the phone, the way the
    // form receives it.
    void post_contacts_changed()
    {
        device::Notification changed;
        changed.flags[8] = 1;
        phone->post(changed);
    }

    std::unique_ptr<device::Device> phone;
    std::unique_ptr<FormContactsList> form;
    std::unique_ptr<test::NotificationLog> log;
};

TEST_F(ContactsListTest, rows_sort_by_name_without_case_and_give_the_ruler_one_letter_per_start)
{
    for (const char* name : {"Carl", "bert", "anna", "Bob", "7eleven"})
        add(name);
    open();
    form->show();
    settle();
    EXPECT_EQ(app->top_form(), form.get());
    // Upper and lower case count the same, so bert stands before Bob by its second letter. Those
    // two share one B on the ruler, which therefore has four letters for five rows, in capitals
    // even for anna.
    EXPECT_EQ(names(), (std::vector<std::u16string> {u"7eleven", u"anna", u"bert", u"Bob", u"Carl"}));
    EXPECT_EQ(form->letter_ruler().letters(), (std::vector<std::u16string> {u"7", u"A", u"B", u"C"}));
    EXPECT_FALSE(form->letter_ruler().letter_elements().empty());
    std::unique_ptr<gui::Element> row;
    form->create_item(row, *form->list_element(), 4);
    EXPECT_EQ(dynamic_cast<gui::TextElement*>(row->find(u"name"))->text(), u"Carl");
}

TEST_F(ContactsListTest, no_contacts_give_an_empty_list_and_no_letters)
{
    open();
    form->show();
    EXPECT_EQ(form->list_element()->count(), 0);
    EXPECT_TRUE(form->letter_ruler().letters().empty());
}

TEST_F(ContactsListTest, confirm_posts_the_selected_ids_in_row_order_and_closes)
{
    for (const char* name : {"Dora", "anna", "Carl", "bert"})
        add(name);
    open();
    form->show();
    settle();
    // The rows are anna, bert, Carl and Dora. Activating a row flips its check: 3 and 1 stay on, 0
    // goes on and off again, and 4 and -1 lie outside the rows and change nothing.
    for (int index : {3, 1, 0, 0, 4, -1})
        form->on_item_activated(*form->list_element(), index);
    EXPECT_EQ(form->selection(), (std::vector<bool> {false, true, false, true}));
    ASSERT_NE(form->list_element()->item(1), nullptr);
    EXPECT_TRUE(form->list_element()->item(1)->find(u"checked")->is_visible());
    EXPECT_FALSE(form->list_element()->item(0)->find(u"checked")->is_visible());

    tap(*form->confirm_button());
    ASSERT_EQ(log->count(12), 1);
    EXPECT_EQ(log->posted[0].key, u"contact");
    // Dora was picked before bert, but the ids follow the rows.
    EXPECT_EQ(log->posted[0].contact_ids, (std::vector<int> {id_of(u"bert"), id_of(u"Dora")}));
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);

    // Nothing selected still posts, with no ids.
    form->show();
    // Showing the form again has cleared the checks. The log keeps its earlier entry, so the count
    // is now 2 and the new one is at index 1.
    form->on_click(*form->confirm_button(), {});
    ASSERT_EQ(log->count(12), 2);
    EXPECT_TRUE(log->posted[1].contact_ids.empty());
}

TEST_F(ContactsListTest, a_letter_under_the_pen_shows_in_the_hint_while_pressed)
{
    for (const char* name : {"anna", "Bob", "Carl"})
        add(name);
    open();
    form->show();
    settle();
    // The accessor gives a const ruler, while the handler takes one it may change.
    auto& ruler = const_cast<gui::AlphabetRuler&>(form->letter_ruler());
    form->on_letter(ruler, {1, u"B", true, false});
    EXPECT_TRUE(form->hint_element()->is_visible());
    EXPECT_EQ(dynamic_cast<gui::TextElement*>(form->hint_element()->find(u"#text"))->text(), u"B");
    // The third value tells whether the pen is down. With false the hint goes away, whatever
    // letter comes with it.
    form->on_letter(ruler, {2, u"Z", false, false});
    EXPECT_FALSE(form->hint_element()->is_visible());
    frame();
}

TEST_F(ContactsListTest, contacts_changed_rebuilds_and_clears_the_checks_only_while_shown)
{
    add("anna");
    open();
    form->show();
    form->on_item_activated(*form->list_element(), 0);
    add("Bob");
    post_contacts_changed();
    EXPECT_EQ(names(), (std::vector<std::u16string> {u"anna", u"Bob"}));
    // The check on anna is gone, and the selection has grown to one value per row.
    EXPECT_EQ(form->selection(), (std::vector<bool> {false, false}));

    form->close_form();
    add("Carl");
    post_contacts_changed();
    // While closed, the form leaves its rows alone: Carl is stored, but the two old rows remain.
    EXPECT_EQ(form->row_list().size(), 2u);
}

TEST_F(ContactsListTest, the_list_opens_and_draws_from_the_default_skin_at_both_sizes)
{
    for (const char* name : {"anna", "Bob", "Carl"})
        add(name);
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        open(size);
        form->show();
        settle();
        EXPECT_EQ(app->top_form(), form.get());
        EXPECT_EQ(form->list_element()->items().size(), 3u);
        // Drops log, form and phone before the app, so that open() can start over at the next
        // size. The three contacts remain in the device root and are read again.
        TearDown();
        app.reset();
    }
}

// The rows, the title bar and the ruler are drawn through their caches: they must show exactly
// what painting them straight onto the screen shows, after a check, a scroll and a pressed ruler.
TEST_F(ContactsListTest, cached_rows_title_and_ruler_draw_the_same_pixels_as_a_direct_paint)
{
    for (int i = 0; i < 12; ++i)
        add_with_photo(platform::utf8_to_utf16(std::string(1, static_cast<char>('a' + i)) + "nna"),
            40 + 23 * i, i % 2 == 0);
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        open(size);
        form->show();
        settle();
        ASSERT_FALSE(form->list_element()->items().empty());
        expect_caches_draw_what_a_direct_paint_draws();
        form->on_item_activated(*form->list_element(), 1);
        expect_caches_draw_what_a_direct_paint_draws();
        form->list_element()->scroll_to(3);
        expect_caches_draw_what_a_direct_paint_draws();
        // The pen held on a row: the row shows its pressed look.
        const gui::VListElement& list = *form->list_element();
        gui::PointerEvent on_row;
        on_row.x = list.position().x + list.size().x / 2;
        on_row.y = list.position().y + list.items().front()->size().y / 2;
        on_row.down = 1;
        app->dispatch_pointer(on_row);
        ASSERT_NE(list.items().front()->find(u"#vlist_pressed"), nullptr);
        EXPECT_TRUE(list.items().front()->find(u"#vlist_pressed")->is_visible());
        expect_caches_draw_what_a_direct_paint_draws();
        on_row.down = 0;
        app->dispatch_pointer(on_row);
        expect_caches_draw_what_a_direct_paint_draws();
        // The pen held on a letter of the ruler: the ruler shows pressed and the hint its letter.
        const auto& letters = form->letter_ruler().letter_elements();
        ASSERT_GT(letters.size(), 2u);
        gui::PointerEvent press;
        press.x = letters[2]->position().x + letters[2]->size().x / 2;
        press.y = letters[2]->position().y + letters[2]->size().y / 2;
        press.down = 1;
        app->dispatch_pointer(press);
        EXPECT_TRUE(form->hint_element()->is_visible());
        expect_caches_draw_what_a_direct_paint_draws();
        press.down = 0;
        app->dispatch_pointer(press);
        expect_caches_draw_what_a_direct_paint_draws();
        TearDown();
        app.reset();
    }
}

} // namespace
