#pragma once

// The owner of the home form and of the application-wide skin and language: it turns the
// command words a start is given, or a later start hands over, into actions on the home form,
// and keeps the forms and icons refreshed while the program runs.

#include "foundation/stopwatch.h"
#include "foundation/timer.h"
#include "gui/shell/application_listener.h"
#include "gui/skin/properties.h"

#include <memory>
#include <string>

namespace home {

class FormMain;

class Starter final : public gui::ApplicationListener, public foundation::TimerCallback {
public:
    static constexpr double refresh_seconds = 10.0;

    explicit Starter(std::u16string command_word);
    ~Starter() override;
    Starter(const Starter&) = delete;
    Starter& operator=(const Starter&) = delete;

    void load();
    void view();

    void on_other_instance_started(const std::u16string& word) override;
    void on_resolution_changed() override;
    void on_help() override;
    void on_activated() override;
    void on_timer(foundation::Timer& timer) override;

    FormMain* home_form() const { return form.get(); }
    gui::Properties& skin_properties() { return properties; }
    const std::u16string& word() const { return command_word; }
    bool locking() const { return lock; }
    bool showing_splash() const { return splash; }

private:
    std::u16string command_word;
    gui::Properties properties;
    std::unique_ptr<FormMain> form;
    foundation::Timer refresh_timer {*this};
    bool lock = false;
    bool splash = false;
    foundation::Stopwatch stopwatch;
};

// The words that start the program; any other first word only shows a message box.
bool is_start_word(const std::u16string& word);

} // namespace home
