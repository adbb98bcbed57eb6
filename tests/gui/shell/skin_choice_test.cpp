/*
 * Tests how the stored language and skin are picked at start, changed from the menu and written
 * back. The start tests put a value in the registry, call load_language_choice or
 * load_skin_choice, and read the title of the file that got loaded. The switch tests go through
 * the menu: activating an entry only leaves a change with menu_owner, and apply_choice then loads
 * it, rebinds the forms and stores it. The last test drives the listener list, which rebinding
 * depends on, without a menu or a skin.
 */
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "platform/host_settings.h"
#include "shell_fixture.h"

namespace {

const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane";

std::u16string stored(const std::u16string& name)
{
    std::u16string value = u"<none>";
    foundation::reg_read_string(key, name, value);
    return value;
}

class SkinChoiceTest : public test::ShellTest {
protected:
    gui::LanguageTable& language() { return properties; }
    std::u16string skin_title() { return foundation::get_file_title(properties.skin_path()); }
};

TEST_F(SkinChoiceTest, language_at_start_falls_back_from_the_stored_one_to_the_system_then_english)
{
    // The fixture brings english and german; this third file lets the row with 0x041D show that
    // the system language is used ahead of english.
    write_language("swedish", "Main=Huvudmeny\n");
    struct Case {
        const char16_t* stored;
        const char16_t* loaded;
        const char* language_id = "0x0409";
    } cases[] = {
        {u"german", u"german"},
        // The host's system language is "ENGLISH"; file names ignore case.
        {u"gone", u"ENGLISH"},
        {u"../german", u"ENGLISH"}, // a separator: not a title
        {u"%app_path%\\german", u"ENGLISH"}, // a macro: not a title
        {u"gone", u"SWEDISH", "0x041D"},
        // A language without a name has no file of its own.
        {u"gone", u"english", "0x0070"},
    };
    for (const auto& c : cases) {
        // Both the host setting and the registry value have to be in place before the load, which
        // reads them to make its choice.
        platform::set_host_setting("language_id", c.language_id);
        foundation::reg_write_string(key, u"Language", c.stored);
        // Each row gets its own object, so a table loaded for an earlier row cannot satisfy the
        // check.
        gui::Properties fresh;
        ASSERT_TRUE(gui::load_language_choice(fresh, u"Corvane")) << foundation::to_narrow(c.stored);
        gui::LanguageTable& table = fresh;
        // The comparison respects case and the title keeps the spelling it was asked for by. So
        // "ENGLISH" shows that the system language step chose the file, while "english" shows the
        // last fallback, although both name the same file.
        EXPECT_EQ(foundation::get_file_title(table.path()), c.loaded) << foundation::to_narrow(c.stored);
    }
}

TEST_F(SkinChoiceTest, without_english_any_language_file_that_loads_is_taken)
{
    // This takes away the stored, system and english candidates together, since nothing is stored
    // and the system language names the same file.
    std::filesystem::remove(device_root.host("Program Files/Corvane/english.lng"));
    write_language("zulu", "Main=Imenyu\n");
    ASSERT_TRUE(gui::load_language_choice(properties, u"Corvane"));
    // Both german and zulu could load here, and german is the one expected.
    EXPECT_EQ(foundation::get_file_title(language().path()), u"german");
    std::filesystem::remove(device_root.host("Program Files/Corvane/german.lng"));
    std::filesystem::remove(device_root.host("Program Files/Corvane/zulu.lng"));
    // A new object is needed because properties already holds german; with no language file left
    // the load has to report false.
    gui::Properties none;
    EXPECT_FALSE(gui::load_language_choice(none, u"Corvane"));
}

TEST_F(SkinChoiceTest, skin_at_start_takes_the_stored_one_then_default_then_any_but_splash)
{
    foundation::reg_write_string(key, u"Skin", u"other");
    ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, 96));
    EXPECT_EQ(skin_title(), u"other");
    // The file other.skin exists, but a value with a separator is not a title, so the choice falls
    // to default instead of following the path.
    foundation::reg_write_string(key, u"Skin", u"..\\other");
    ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, 96));
    EXPECT_EQ(skin_title(), u"default");
    // The broken skin loads by itself and fails only when forms bind to it, so it has to go as
    // well or it could be the one picked. The registry still holds the refused "..\\other", which
    // means that "other" below comes from the search and not from the stored value.
    std::filesystem::remove(skins_dir(device_root) / "default.skin");
    std::filesystem::remove(skins_dir(device_root) / "broken.skin");
    gui::Properties fresh;
    ASSERT_TRUE(gui::load_skin_choice(fresh, u"Corvane", {}, 96));
    EXPECT_EQ(foundation::get_file_title(fresh.skin_path()), u"other");
}

TEST_F(SkinChoiceTest, several_skins_do_not_count_the_splash)
{
    EXPECT_TRUE(gui::has_several_languages());
    EXPECT_TRUE(gui::has_several_skins());
    // With these two gone, default is the one skin left to choose, and the splash must not raise
    // the count to two.
    std::filesystem::remove(skins_dir(device_root) / "other.skin");
    std::filesystem::remove(skins_dir(device_root) / "broken.skin");
    EXPECT_FALSE(gui::has_several_skins());
    std::vector<gui::MenuItem> items;
    gui::ChoiceChange change;
    ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, 96));
    // Called with the name of the submenu itself, it fills the items and returns false, because no
    // choice has been made yet.
    EXPECT_FALSE(gui::on_skin_menu(properties, u"Skin", items, u"Row", 96, change));
    // The list is one longer than the choices it offers: one skin gives 2 entries here, as two
    // languages give 3 in the switch test below.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, u"Skin#default");
    EXPECT_EQ(items[0].checked, 1);
}

class SkinSwitchTest : public SkinChoiceTest {
protected:
    // The form is pushed before the menu opens, so it lies beneath and is on top again once a
    // command closes the menu. Main has to be open before choose() can find the names of the
    // submenus.
    void SetUp() override
    {
        SkinChoiceTest::SetUp();
        start();
        app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
        menu->open(u"Main", {}, gui::FromOutside::yes);
    }

    // Chooses an entry of the open submenu by name, as a tap on its row would.
    void choose(const std::u16string& name)
    {
        const auto& items = menu->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].name == name) {
                menu->on_item_activated(*menu->list(), static_cast<int>(i));
                // Activation can open a submenu and change the items this loop refers to, so the
                // walk ends here and does not look at them again.
                return;
            }
        ADD_FAILURE() << "no entry";
    }
};

TEST_F(SkinSwitchTest, language_chosen_from_its_submenu_rebinds_the_forms_and_is_stored)
{
    choose(u"Language");
    ASSERT_EQ(menu->items().size(), 3u);
    EXPECT_EQ(menu->items()[0].text, u"english");
    EXPECT_EQ(menu->items()[0].checked, 1);
    // Earlier reloads may already be counted, so the check below compares with this value and
    // expects exactly one more.
    int reloads = form_a->reloads;
    choose(u"Language#german");
    ASSERT_TRUE(menu_owner->changed);
    EXPECT_EQ(app->top_form(), form_a.get()) << "the command closes the menu";
    EXPECT_EQ(stored(u"Language"), u"<none>") << "nothing is kept before the forms rebound";
    // Here the language is really switched: the file is loaded, the forms are rebound, and only
    // after that is the name stored.
    ASSERT_TRUE(gui::apply_choice(properties, u"Corvane", menu_owner->change, 96));
    EXPECT_EQ(stored(u"Language"), u"german");
    EXPECT_EQ(form_a->reloads, reloads + 1);
    EXPECT_EQ(properties.translate(u"Main"), u"Hauptmenue");
}

TEST_F(SkinSwitchTest, skin_chosen_from_its_submenu_is_stored_after_the_rebind)
{
    choose(u"Skin");
    choose(u"Skin#other");
    ASSERT_TRUE(menu_owner->changed);
    ASSERT_TRUE(gui::apply_choice(properties, u"Corvane", menu_owner->change, 96));
    EXPECT_EQ(stored(u"Skin"), u"other");
    EXPECT_EQ(skin_title(), u"other");
    // Choosing the current skin again changes nothing.
    menu_owner->changed = false;
    // The earlier command closed the menu, so it is opened again, this time directly at the skin
    // submenu.
    menu->open(u"Skin", {}, gui::FromOutside::yes);
    choose(u"Skin#other");
    EXPECT_FALSE(menu_owner->changed);
}

// Mended: a skin that loads but lacks a node the forms need no longer ends the program.
TEST_F(SkinSwitchTest, skin_the_forms_cannot_bind_over_brings_the_previous_back_and_is_not_stored)
{
    choose(u"Skin");
    choose(u"Skin#broken");
    ASSERT_TRUE(menu_owner->changed);
    // The file loads, but the forms cannot bind to it. The false result goes with a full return to
    // the old state: default is loaded, the forms are bound to it, and the registry is untouched.
    EXPECT_FALSE(gui::apply_choice(properties, u"Corvane", menu_owner->change, 96));
    EXPECT_EQ(stored(u"Skin"), u"<none>");
    EXPECT_EQ(skin_title(), u"default");
    ASSERT_NE(menu->list(), nullptr) << "the menu bound over the restored skin";
    // Opening the main menu again shows that the restored menu still works and is not merely
    // present.
    menu->open(u"Main", {}, gui::FromOutside::yes);
    EXPECT_EQ(menu->items().size(), 5u);
}

TEST_F(SkinChoiceTest, a_stored_skin_that_fails_to_bind_at_start_falls_back_to_default)
{
    foundation::reg_write_string(key, u"Skin", u"broken");
    app = std::make_unique<gui::Application>(u"Corvane");
    // Loading succeeds even for this skin, because the lack shows only when something binds to it.
    // That is why the fallback wraps the binding below and not the load.
    ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, 96));
    EXPECT_EQ(skin_title(), u"broken");
    std::unique_ptr<gui::PopupMenu> bound;
    test::MenuOwner owner(properties);
    // The callback runs again after a fallback, here over broken and then over default. It
    // therefore drops whatever an earlier run left before it builds a new menu.
    ASSERT_TRUE(gui::bind_with_skin_fallback(properties, {}, 96, [&] {
        bound.reset();
        bound = std::make_unique<gui::PopupMenu>(properties, &owner, u"Menu", u"MenuElement");
    }));
    EXPECT_EQ(skin_title(), u"default");
    EXPECT_NE(bound->list(), nullptr);
}

} // namespace

namespace {

// Mended: rebinding walks the listener list as it stood, so a listener that removes another,
// or itself, or adds one, neither skips nor reaches a destroyed listener.
class Rebinder final : public gui::SkinListener {
public:
    using gui::SkinListener::SkinListener;
    void reload_skin(gui::PropertiesImpl& properties) override
    {
        ++calls;
        if (on_reload)
            on_reload(properties);
    }
    int calls = 0;
    // May stay empty, in which case the listener only counts its calls.
    std::function<void(gui::PropertiesImpl&)> on_reload;
};

TEST(SendReloadSkin, listeners_that_join_or_leave_during_the_walk_are_handled_safely)
{
    gui::PropertiesImpl properties;
    auto first = std::make_unique<Rebinder>(properties);
    auto second = std::make_unique<Rebinder>(properties);
    auto third = std::make_unique<Rebinder>(properties);
    auto fourth = std::make_unique<Rebinder>(properties);
    std::unique_ptr<Rebinder> joined;
    // Destroys a listener the walk has already passed and adds a new one. In a list walked by
    // position, removing first would move third into the place just visited, and it would be
    // skipped.
    second->on_reload = [&](gui::PropertiesImpl& p) {
        first.reset();
        joined = std::make_unique<Rebinder>(p);
    };
    // Destroys a listener the walk has not reached yet; calling it from the saved list would touch
    // freed memory.
    third->on_reload = [&](gui::PropertiesImpl&) { fourth.reset(); };
    properties.send_reload_skin();
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(third->calls, 1) << "not skipped when one before it left";
    EXPECT_EQ(fourth, nullptr);
    EXPECT_EQ(joined->calls, 0) << "a listener that joined during the walk waits for the next one";
    // Four listeners, less first and fourth, plus joined: second, third and joined remain.
    EXPECT_EQ(properties.listeners().size(), 3u);
}

} // namespace
