/*
 * Builds a small application for shell tests and records what reaches its forms and its menu
 * owner. SetUp only prepares files and the environment; a test calls start() to create the
 * objects, then pump() to deliver waiting messages. Forms, menu owner and menu all work on the
 * fixture's one properties object, which start() fills with language and skin before it creates
 * them. TearDown takes them down in the reverse order.
 */
#pragma once

// A fixture application on a headless screen: three forms and a popup menu over the fixture
// skin, with the skin and language files installed in the device root.

#include "gui/elements/skin_element.h"
#include "gui/shell/application.h"
#include "gui/shell/popup_menu.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/pelkor.h"
#include "gui/skin/skin_fixture.h"
#include "platform/display/screen.h"
#include "platform/fs/host_folder.h"
#include "platform/sync/wait.h"
#include "platform/ui/messages.h"
#include "platform/ui/named_mutex.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace test {

// A form that binds its fill child by name, as the program's forms do.
class TestForm final : public gui::SkinElement, public gui::SkinListener {
public:
    TestForm(gui::PropertiesImpl& skin, std::u16string node)
        : SkinListener(skin)
        , node_name(std::move(node))
    {
        // Needs node_name, which the initialiser list has already set. This first load counts too:
        // reloads is 1 after construction and 2 after one further successful reload.
        reload_skin(skin);
        set_visible(false);
    }
    ~TestForm() override
    {
        // The form leaves the application before its own memory goes. The null check covers a form
        // destroyed when no application exists.
        if (auto* application = gui::Application::instance())
            application->remove_form(*this, gui::Animate::no);
    }

    void reload_skin(gui::PropertiesImpl& skin) override
    {
        if (!load_from_skin(skin, node_name))
            pelkor::throw_node_not_found_in_skin(node_name);
        // Either child satisfies the check; the error names fill even though box would have done
        // as well.
        if (find(u"fill") == nullptr && find(u"box") == nullptr)
            pelkor::throw_node_not_found(id(), u"fill");
        // Reached only when nothing above threw, so failed loads are not counted.
        ++reloads;
    }
    bool on_key(const gui::KeyEvent& event) override
    {
        // Recorded before the base class handles it, so the record does not depend on whether the
        // base accepts the key.
        keys.push_back(event);
        return SkinElement::on_key(event);
    }
    bool on_char(const std::u16string& character) override
    {
        // Takes the character without passing it to the base class. Text that an edit receives
        // must not show up here, which the typing test checks by expecting chars to be empty.
        chars += character;
        return true;
    }
    bool mouse_button(const gui::PointerEvent& event) override
    {
        // Press and release each add an entry, so a full tap leaves two.
        pointer.push_back(event);
        return SkinElement::mouse_button(event);
    }

    std::u16string node_name;
    int reloads = 0;
    std::vector<gui::KeyEvent> keys;
    std::vector<gui::PointerEvent> pointer;
    std::u16string chars;
};

// The owner of the menu: a main menu with a toggle, the two choice submenus and a command; a
// menu with a row of command buttons and a separator; one whose row template is missing.
class MenuOwner final : public gui::MenuListener {
public:
    explicit MenuOwner(gui::Properties& properties)
        : skin(properties)
    {
    }

    void on_menu(gui::PopupMenu&, const std::u16string& name, const std::u16string& caption,
        std::vector<gui::MenuItem>& items) override
    {
        // Logged before the name is examined, so names that no branch below handles appear as
        // well. Name Run with caption Run gives "Run|Run".
        calls.push_back(name + u"|" + caption);
        if (name == u"Main" || name == u"Toggle") {
            // Toggle flips the state and then answers with the main menu again, so the first
            // choice returns the item with checked 1 and the second with 0. Asking for Main leaves
            // the state alone.
            if (name == u"Toggle")
                toggled = !toggled;
            gui::MenuItem toggle(u"Toggle", u"Toggle");
            toggle.checked = toggled ? 1 : 0;
            gui::MenuItem off(u"Off", u"Off");
            off.enabled = 0;
            items = {toggle, gui::MenuItem(u"Language", {}), gui::MenuItem(u"Skin", {}), off,
                gui::MenuItem(u"Run", u"Run")};
            return;
        }
        if (name == u"Window") {
            gui::MenuItem buttons(u"Magic4Buttons", {});
            buttons.element_template = u"MenuElement4Buttons";
            gui::MenuItem split(u"Split", u"Split");
            split.separator = 1;
            items = {buttons, split};
            return;
        }
        if (name == u"Broken") {
            gui::MenuItem missing(u"Missing", u"Missing");
            missing.element_template = u"NoSuchRow";
            items = {missing};
            return;
        }
        // The skin menu is asked only when the language menu did not take the name, and both
        // report through the same change object. The 96 is the value start() gives to
        // load_skin_choice.
        if (gui::on_language_menu(skin, name, items, u"MenuElement", change)
            || gui::on_skin_menu(skin, name, items, u"MenuElement", 96, change))
            changed = true;
    }

    // Held by reference, so the properties must outlive this owner.
    gui::Properties& skin;
    bool toggled = false;
    // Stays true once set; nothing in this class clears it.
    bool changed = false;
    gui::ChoiceChange change;
    std::vector<std::u16string> calls;
};

class ShellTest : public test_support::DeviceRootTest {
protected:
    static std::filesystem::path skins_dir(const test_support::TempDeviceRoot& root)
    {
        return root.host("Program Files/Corvane/skins/bin");
    }

    void install(const std::string& fixture, const std::string& as)
    {
        // The second name decides the file: install("shell_default", "other") writes other.skin
        // with the bytes of the shell_default fixture.
        write_file(skins_dir(device_root) / (as + ".skin"), read_bytes(fixture_skin(fixture)));
    }

    void write_language(const std::string& title, const std::string& text)
    {
        auto path = device_root.host("Program Files/Corvane/" + title + ".lng");
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary) << text;
    }

    void SetUp() override
    {
        // A default only: a test may set another display before it calls start(), as the SDL tests
        // do.
        setenv("CORVANE_DISPLAY", "headless", 1);
        install("shell_default", "default");
        install("shell_default", "other");
        install("shell_default", "splash");
        install("shell_broken", "broken");
        // The fixture's skins are the only ones: the shipped light skin gives way to them.
        std::error_code error;
        // With an error code the call does not throw, and a file that is not there is no failure.
        std::filesystem::remove(skins_dir(device_root) / "light.skin", error);
        // The shipped language files of the seed give way to the fixture's own.
        for (const auto& entry : platform::host_folder_entries(device_root.host("Program Files/Corvane")))
            if (entry.path().extension() == ".lng")
                std::filesystem::remove(entry.path(), error);
        // Written after the loop above, which would otherwise delete these files too.
        write_language("english", "Language=Language\nSkin=Skin\nMain=Main menu\n");
        write_language("german", "Language=Sprache\nSkin=Oberflaeche\nMain=Hauptmenue\n");
    }

    void start()
    {
        app = std::make_unique<gui::Application>(u"Corvane");
        // Language and skin come before the forms, because each form loads its node while it is
        // constructed and throws if the skin lacks it.
        ASSERT_TRUE(gui::load_language_choice(properties, u"Corvane"));
        ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, 96));
        form_a = std::make_unique<TestForm>(properties, u"FormA");
        form_b = std::make_unique<TestForm>(properties, u"FormB");
        overlay = std::make_unique<TestForm>(properties, u"Overlay");
        menu_owner = std::make_unique<MenuOwner>(properties);
        // The menu gets a raw pointer to its owner, so the owner is created first and must be
        // destroyed later.
        menu = std::make_unique<gui::PopupMenu>(properties, menu_owner.get(), u"Menu", u"MenuElement");
    }

    void TearDown() override
    {
        // The menu goes before the owner it points to, and the forms go while the application
        // still exists to remove them from. Resetting an empty pointer does nothing, so this also
        // suits a test that never called start(). A derived fixture with a form of its own resets
        // it before calling this.
        menu.reset();
        menu_owner.reset();
        overlay.reset();
        form_b.reset();
        form_a.reset();
        app.reset();
    }

    // Runs every message that waits, as the loop would between frames.
    void pump()
    {
        platform::MSG msg;
        // Ends when the queue is empty instead of waiting, and also serves messages that handlers
        // post meanwhile. PM_REMOVE takes each message off the queue; without it the loop would
        // keep meeting the same one.
        while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
    }

    // Declared first and therefore destroyed last, after every member below that refers to it.
    gui::Properties properties;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<TestForm> form_a;
    std::unique_ptr<TestForm> form_b;
    std::unique_ptr<TestForm> overlay;
    std::unique_ptr<MenuOwner> menu_owner;
    std::unique_ptr<gui::PopupMenu> menu;
};

} // namespace test
