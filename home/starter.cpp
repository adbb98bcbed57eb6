#include "home/starter.h"

#include "device/notification_center.h"
#include "foundation/display_metrics.h"
#include "foundation/log.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "home/form_main.h"
#include "platform/shell/message_box.h"
#include "platform/ui/window.h"

#include <cstdio>
#include <initializer_list>

namespace home {

namespace {

constexpr const char16_t* program_name = u"Corvane";

// Sets all the given flags in a single notification, so listeners get one post however many flags
// there are. Without a centre nothing is sent.
void post(std::initializer_list<std::size_t> flags)
{
    device::NotificationCenter* centre = device::NotificationCenter::instance();
    if (centre == nullptr)
        return;
    device::Notification notification;
    for (const std::size_t flag : flags)
        notification.flags[flag] = 1;
    centre->post(notification);
}

void log_seconds(const char* text, double seconds)
{
    char number[32];
    std::snprintf(number, sizeof number, "%f", seconds);
    foundation::get_log() << text << number << "\n";
}

platform::HWND main_window()
{
    gui::Application* application = gui::Application::instance();
    // Null without an application; the message boxes then have no owner window.
    return application != nullptr ? application->game().window() : nullptr;
}

void quit()
{
    if (gui::Application* application = gui::Application::instance())
        application->quit();
}

} // namespace

bool is_start_word(const std::u16string& word)
{
    // The words "lockup" and "lockoff" are absent because they act only on an instance that
    // already runs, through on_other_instance_started.
    return word == u"run" || word == u"lock" || word == u"runsplash";
}

Starter::Starter(std::u16string command_word)
    : command_word(std::move(command_word))
{
    stopwatch.restart();
    log_seconds("load time ", stopwatch.lap());
    refresh_timer.start(refresh_seconds);
    // The member is read through this because the parameter of the same name has been moved from.
    if (this->command_word == u"lock")
        lock = true;
    else if (this->command_word == u"runsplash")
        splash = true;
    load();
    // Installed after the load, so that no listener call reaches a half-made starter.
    if (gui::Application* application = gui::Application::instance())
        application->set_listener(this);
}

Starter::~Starter()
{
    // The application must not call a starter that is going.
    gui::Application* application = gui::Application::instance();
    if (application != nullptr && application->listener() == this)
        application->set_listener(nullptr);
    // Destroyed here, while the properties it was built with and the other members still exist.
    form.reset();
}

void Starter::load()
{
    // The language comes first because the later error texts are translated through it. This one
    // cannot be, so it is spelled out in two languages.
    if (!gui::load_language_choice(properties, program_name)) {
        platform::MessageBox(main_window(),
            u"No languages, please reinstall\n\u041d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u044b "
            u"\u044f\u0437\u044b\u043a\u043e\u0432\u044b\u0435 \u0444\u0430\u0439\u043b\u044b, "
            u"\u043d\u0443\u0436\u043d\u0430 "
            u"\u043f\u0435\u0440\u0435\u0443\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430\n",
            program_name, platform::MB_OK);
        quit();
        return;
    }
    const int dpi = foundation::get_display_metrics().dpi;
    if (!gui::load_skin_choice(properties, program_name, {}, dpi)) {
        platform::MessageBox(
            main_window(), properties.translate(u"NoSkins").c_str(), program_name, platform::MB_OK);
        quit();
        return;
    }
    // The old form goes before a new one is built; assignment alone would destroy it only after
    // the new one was made.
    form.reset();
    // A skin that lacks a node the home form needs gives way to the default skin, then to any
    // other, instead of ending the program.
    const bool bound = gui::bind_with_skin_fallback(
        properties, {}, dpi, [this] { form = std::make_unique<FormMain>(properties); });
    if (!bound) {
        // A null form marks the failed load, and the next "run", "lock" or "runsplash" tries to
        // load again.
        form.reset();
        platform::MessageBox(
            main_window(), properties.translate(u"NoSkins").c_str(), program_name, platform::MB_OK);
        quit();
        return;
    }
    view();
}

void Starter::view()
{
    foundation::get_log() << "view\n";
    gui::Application* application = gui::Application::instance();
    if (application == nullptr || !form)
        return;
    // In splash mode the form is not pushed here; only its gesture help is shown further down.
    if (!splash) {
        // The gesture help of an earlier "runsplash" gives way to the home screen.
        form->show_gesture_help(false);
        // A form already on the stack is not pushed a second time when a later start asks for the
        // view again.
        if (!form->on_form_stack())
            application->push_form(*form, gui::Overlay::no, gui::Animate::yes);
    }
    application->restore();
    if (splash) {
        form->show_gesture_help(true);
        return;
    }
    if (lock)
        form->set_lock_status(true);
    log_seconds("load time ", stopwatch.lap());
}

void Starter::on_other_instance_started(const std::u16string& word)
{
    foundation::get_log() << "on_other_instance_started1:" << word << "\n";
    command_word = word;
    // Both flags are cleared for every word, an unknown one too, so that view() acts only on the
    // word just received.
    lock = false;
    splash = false;
    if (word == u"lock") {
        lock = true;
        // No view() call is needed after load(), which ends with one when it succeeds.
        if (form)
            view();
        else
            load();
    }
    if (word == u"run") {
        lock = false;
        if (form) {
            foundation::get_log() << "run on\n";
            foundation::get_log() << "run on view\n";
            view();
        } else {
            load();
        }
    }
    if (word == u"lockup") {
        foundation::get_log() << "Starter lockup\n";
        post({device::notify::lock_status});
    }
    if (word == u"lockoff" && form) {
        foundation::get_log() << "Starter lockoff\n";
        // While the home screen itself is in front there is nothing to lift.
        if (platform::GetForegroundWindow() != main_window())
            form->set_lock_status(false);
    }
    if (word == u"runsplash") {
        splash = true;
        if (form)
            view();
        else
            load();
    }
}

void Starter::on_resolution_changed()
{
    // The application takes the new orientation before the notification tells the others of the
    // change.
    if (gui::Application* application = gui::Application::instance())
        application->enter_fullscreen(foundation::get_display_metrics().orientation);
    post({device::notify::resolution_changed});
}

void Starter::on_help()
{
    if (form)
        form->open_help();
}

void Starter::on_activated()
{
    post({device::notify::reset_chooser, device::notify::refresh_state,
        device::notify::running_programs_changed, device::notify::contacts_changed,
        device::notify::files_changed});
}

void Starter::on_timer(foundation::Timer& timer)
{
    // Ticks of another timer are ignored. For its own, it posts a refresh and starts the next wait
    // of 10 seconds.
    if (&timer != &refresh_timer)
        return;
    post({device::notify::refresh_state});
    refresh_timer.start(refresh_seconds);
}

} // namespace home
