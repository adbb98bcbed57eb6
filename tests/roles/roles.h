#pragma once

// The roles of the test helper program. Each runs as a second process that a test starts on
// its own device root (test_support::RoleProcess, test_support::run_role); its exit code is
// its result, 0 for success.

namespace test_roles {

// Window table, cross-process messages, named mutexes, queues and the registry.
int send_copy_data();
int send_three_words();
int send_while_answering();
int send_past_a_busy_thread();
int show_window_and_wait();
int close_moved_window();
int hold_mutex();
int idle_reader();
int read_parent_value_and_answer();
int overwrite_delete_and_add_values();
int write_twenty_settings();
// Holds \Temp\shared.txt open with the access and share mode in HOLD_ACCESS and HOLD_SHARE.
int hold_file_open();
// Ends through exit with a handle made before the file it leaves open.
int exit_with_a_file_open();

// The daemon's end of the programs' queue.
int daemon_reads_one_code();
// A writer of the flood: WRITE_COUNT codes, the delivered count printed.
int write_close_codes();
// The log switch set by another process.
int set_log_switch();

// The second start of a program and its hand-over.
int hand_word_to_running_instance();
int start_with_class_taken();

// A program with the calendar open on a window, reporting in "calendar_state" what it sees.
int watch_calendar();

// A real window on the X server named in DISPLAY.
int show_sdl_window();

// A Device that waits to see the SMS count, battery and Bluetooth set by the device tool.
int follow_device_state();

} // namespace test_roles
