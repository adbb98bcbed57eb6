#include "home/forms/form_contact.h"

#include "device/device.h"
#include "forms_fixture.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/text_element.h"
#include "home/forms/contact_rows.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"

#include <filesystem>
#include <fstream>

namespace {

using home::FormContact;

class ContactCardTest : public test::FormsScreenTest {
protected:
    void TearDown() override
    {
        // These rows were made by the form and updated against its list, so they go first.
        made_rows.clear();
        form.reset();
        phone.reset();
    }

    // Returns the new contact's id, read from output that begins with "contact " and the number:
    // "contact 7 " gives 7. EXPECT is used because gtest's ASSERT needs a function returning void.
    // Output without a number makes std::stoi throw, which fails the test.
    int add(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim", "contact", "add"});
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        const std::string id = result.output.substr(std::string("contact ").size());
        return std::stoi(id.substr(0, id.find(' ')));
    }

    void open(test::ScreenSize size = {})
    {
        start(size);
        phone = std::make_unique<device::Device>(nullptr);
        form = std::make_unique<FormContact>(properties);
    }

    // Can be called again for another contact once the card is closed; the form then lists the new
    // contact's fields.
    void show(int id)
    {
        form->show(phone->get_contact(id), {60, 60});
        settle();
    }

    // The list's own row, or one made as the list would make it when it is out of view.
    gui::ItemElement& row(int index)
    {
        if (gui::ItemElement* item = form->list()->item(index))
            return *item;
        std::unique_ptr<gui::Element> made;
        form->create_item(made, *form->list(), index);
        auto* item = dynamic_cast<gui::ItemElement*>(made.get());
        made.release();
        made_rows.emplace_back(item);
        item->index = index;
        item->update(*form->list(), gui::RowPlacement::refreshed);
        return *item;
    }

    // The child must exist in that row and be a text element, as the result of the cast is used
    // unchecked.
    std::u16string text(int index, const char16_t* child)
    {
        return dynamic_cast<gui::TextElement*>(row(index).find(child))->text();
    }

    // For field rows only: the reference cast throws std::bad_cast on a row of another type. As no
    // pen is involved, the row need not be in view.
    void press(int index, const char16_t* button)
    {
        auto& field = dynamic_cast<home::ContactFieldElement&>(row(index));
        field.on_click(*dynamic_cast<gui::ButtonElement*>(field.find(button)), {});
    }

    void install_standin(const char* file, const char16_t* window_class)
    {
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        const auto path = device_root.host(std::string("Windows/") + file);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Program", window_class, "", true});
    }

    // Waits for the stand-in's window and closes it, so that none outlives the root.
    static void close_standin(const char16_t* window_class)
    {
        // The launch is in the journal whether or not the window is up yet, so the window is
        // polled for. Waiting until it is gone matters when two launches in turn use the same
        // class: FindWindow could otherwise return the old one.
        platform::HWND window = nullptr;
        ASSERT_TRUE(test_support::eventually(
            [&] { return (window = platform::FindWindow(window_class, nullptr)) != nullptr; }));
        platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        test_support::eventually([&] { return !platform::IsWindow(window); });
    }

    std::unique_ptr<device::Device> phone;
    std::unique_ptr<FormContact> form;
    // Held by pointer, so that growth of the vector leaves references from row() intact.
    std::vector<std::unique_ptr<gui::ItemElement>> made_rows;
};

// The options are given out of order on purpose of the check: web page, e-mail, home and mobile
// come back as mobile, home, e-mail and web page. The job title gets no row, which leaves the head
// and four fields.
TEST_F(ContactCardTest, the_card_lists_the_head_then_the_fields_it_can_act_on_by_field)
{
    const int id = add({"--first", "Ada", "--last", "Lovelace", "--company", "Engines", "--webpage",
        "http://example.org/", "--jobtitle", "Countess", "--email1", "ada@example.org", "--hometel",
        "555 0101", "--mobile", "555 0100"});
    open();
    show(id);
    EXPECT_EQ(app->top_form(), form.get());
    ASSERT_EQ(form->list()->count(), 5);
    EXPECT_EQ(text(0, u"firstname"), u"Ada");
    EXPECT_EQ(text(0, u"lastname"), u"Lovelace");
    EXPECT_EQ(text(0, u"company"), u"Engines");
    const struct {
        std::u16string big;
        std::u16string small;
        std::uint32_t icon;
        bool sms;
    } rows[] {
        {u"555 0100", u"Mobile", 0, true},
        {u"555 0101", u"Home", 1, true},
        {u"ada@example.org", u"E-mail", 2, false},
        {u"http://example.org/", u"Web page", 3, false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(i + 1, u"big"), rows[i].big);
        EXPECT_EQ(text(i + 1, u"small"), rows[i].small);
        // Both icon nodes must stand on the same picture, whichever of them is drawn.
        EXPECT_EQ(dynamic_cast<gui::MultiNodeElement*>(row(i + 1).find(u"iconsN"))->current(), rows[i].icon);
        EXPECT_EQ(dynamic_cast<gui::MultiNodeElement*>(row(i + 1).find(u"iconsP"))->current(), rows[i].icon);
        // Only the two telephone numbers offer a text message.
        EXPECT_EQ(row(i + 1).find(u"sms")->is_visible(), rows[i].sms);
    }
}

// A field without an action gets a row only if it comes first. Bo's middle name precedes the job
// title in field order, though it was given after it, so the card has the head and that one row;
// Cy, with a name alone, has just the head.
TEST_F(ContactCardTest, other_fields_show_only_as_the_first_and_their_action_does_nothing)
{
    const int id = add({"--first", "Bo", "--jobtitle", "Clerk", "--middlename", "Q"});
    const int bare = add({"--first", "Cy"});
    open();
    show(bare);
    EXPECT_EQ(form->list()->count(), 1);
    form->close_form();
    settle();

    show(id);
    ASSERT_EQ(form->list()->count(), 2);
    EXPECT_EQ(text(1, u"small"), u"Middle name");
    EXPECT_EQ(dynamic_cast<gui::MultiNodeElement*>(row(1).find(u"iconsN"))->current(), 7u);
    EXPECT_FALSE(row(1).find(u"sms")->is_visible());
    press(1, u"action");
    settle();
    EXPECT_EQ(app->top_form(), form.get());
    EXPECT_TRUE(platform::launch_journal().empty());
}

TEST_F(ContactCardTest, with_the_last_name_first_the_first_name_element_carries_the_last_name)
{
    const int id = add({"--first", "Ada", "--last", "Lovelace"});
    open();
    // Set before show(), which fills the card. The element names then stand for places, not for
    // meanings.
    phone->set_name_order(1);
    show(id);
    EXPECT_EQ(text(0, u"firstname"), u"Lovelace");
    EXPECT_EQ(text(0, u"lastname"), u"Ada");
}

// The values try to add arguments of their own; each reaches its launch whole.
TEST_F(ContactCardTest, each_action_launches_with_the_field_as_one_argument_and_closes_the_card)
{
    install_standin("Tmail.exe", u"TmailWnd");
    install_standin("iexplore.exe", u"IExplore");
    const int id = add({"--mobile", "555\" -body \"x", "--email1", "a@b.example\" -to \"c@d.example",
        "--webpage", "http://e.example/$(id) x"});
    open();
    // Each launch encodes the value in its own way. The call takes the number as it is; the
    // message puts it in quotes and writes each inner quote as \"; the mail address turns a quote
    // into %22 and a space into %20; the web address goes unchanged as the whole parameter text.
    const struct {
        int row;
        const char16_t* button;
        std::u16string program;
        std::u16string parameters;
        const char16_t* window_class;
    } cases[] {
        {1, u"action", u"PhoneMakeCall", u"555\" -body \"x", nullptr},
        {1, u"sms", u"\\Windows\\Tmail.exe", u"-service \"SMS\" -to \"555\\\" -body \\\"x\" -body \"\"",
            u"TmailWnd"},
        {2, u"action", u"\\Windows\\Tmail.exe", u"mailto:a@b.example%22%20-to%20%22c@d.example", u"TmailWnd"},
        {3, u"action", u"\\Windows\\iexplore.exe", u"http://e.example/$(id) x", u"IExplore"},
    };
    for (const auto& c : cases) {
        // Narrowing char16_t to char keeps the text, as these parameters are plain ASCII.
        SCOPED_TRACE(std::string(c.parameters.begin(), c.parameters.end()));
        // Shown anew for each case, because the action before it closed the card.
        show(id);
        // The journal grows over the cases, so each is measured against its length just before the
        // press.
        const std::size_t before = platform::launch_journal().size();
        press(c.row, c.button);
        settle();
        EXPECT_EQ(app->form_count(), 0u);
        const auto journal = platform::launch_journal();
        ASSERT_EQ(journal.size(), before + 1);
        EXPECT_EQ(journal.back().program, c.program);
        EXPECT_EQ(journal.back().parameters, c.parameters);
        if (c.window_class != nullptr)
            close_standin(c.window_class);
    }
}

TEST_F(ContactCardTest, the_card_opens_and_draws_from_the_default_skin_at_both_sizes)
{
    const int id
        = add({"--first", "Ada", "--last", "Lovelace", "--mobile", "555 0100", "--email1", "a@b.example"});
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        open(size);
        show(id);
        EXPECT_EQ(app->top_form(), form.get());
        EXPECT_EQ(form->list()->items().size(), 3u);
        // Called by hand to drop rows, form and phone before the app. It runs again after the
        // test, where resetting empty pointers does nothing. The id holds for both sizes, as the
        // contact is stored in the device root.
        TearDown();
        app.reset();
    }
}

} // namespace
