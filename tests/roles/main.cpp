// The test helper program: runs the one role named on its command line.

#include "roles/roles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Ending {
    // With its windows, sockets and threads still running, as a killed program would: destructors
    // and the leak checker would only report what the process holds.
    at_once,
    // Through exit, as a program that returns from main.
    through_exit,
};

struct Role {
    const char* name;
    int (*run)();
    Ending ending = Ending::at_once;
};

constexpr Role roles[] = {
    {"send_copy_data", test_roles::send_copy_data},
    {"send_three_words", test_roles::send_three_words},
    {"send_while_answering", test_roles::send_while_answering},
    {"send_past_a_busy_thread", test_roles::send_past_a_busy_thread},
    {"show_window_and_wait", test_roles::show_window_and_wait},
    {"close_moved_window", test_roles::close_moved_window},
    {"hold_mutex", test_roles::hold_mutex},
    {"idle_reader", test_roles::idle_reader},
    {"read_parent_value_and_answer", test_roles::read_parent_value_and_answer},
    {"overwrite_delete_and_add_values", test_roles::overwrite_delete_and_add_values},
    {"write_twenty_settings", test_roles::write_twenty_settings},
    {"daemon_reads_one_code", test_roles::daemon_reads_one_code},
    {"set_log_switch", test_roles::set_log_switch},
    {"write_close_codes", test_roles::write_close_codes},
    {"hand_word_to_running_instance", test_roles::hand_word_to_running_instance},
    {"start_with_class_taken", test_roles::start_with_class_taken},
    {"show_sdl_window", test_roles::show_sdl_window},
    {"follow_device_state", test_roles::follow_device_state},
    {"watch_calendar", test_roles::watch_calendar},
    {"hold_file_open", test_roles::hold_file_open},
    {"exit_with_a_file_open", test_roles::exit_with_a_file_open, Ending::through_exit},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: test_roles ROLE\n");
        return 2;
    }
    for (const Role& role : roles) {
        if (std::strcmp(role.name, argv[1]) != 0)
            continue;
        const int result = role.run();
        if (role.ending == Ending::through_exit)
            std::exit(result);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(result);
    }
    std::fprintf(stderr, "test_roles: no role named %s\n", argv[1]);
    return 2;
}
