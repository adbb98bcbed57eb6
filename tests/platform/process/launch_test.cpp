#include "platform/handles.h"
#include "platform/host_settings.h"
#include "platform/process/current_process.h"
#include "platform/process/launch_journal.h"
#include "platform/process/launch_target.h"
#include "platform/process/module_path.h"
#include "platform/process/modules.h"
#include "platform/process/process.h"
#include "platform/process/shell_execute.h"
#include "platform/process/standin_description.h"
#include "platform/registry/registry.h"
#include "platform/sync/wait.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "support/eventually.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class LaunchTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    }

    // Missing parent folders are made first, since opening an ofstream does not create them.
    // Binary mode keeps the \r\n of shortcut texts as written, and the temporary stream closes at
    // the end of its statement, so the whole text is in the file before the caller goes on to
    // launch or resolve it.
    void write_file(const std::filesystem::path& relative, const std::string& text)
    {
        auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    void write_standin(const std::filesystem::path& relative, const char16_t* title,
        const char16_t* window_class, bool obeys_close = true)
    {
        write_file(relative, write_standin_description({title, window_class, "", obeys_close}));
    }

    // Polls because the window is made by another process some time after the launch call
    // returned. If it does not appear in time the result is nullptr, so a caller that goes on to
    // use the window has to check it first.
    HWND wait_for_window(const char16_t* window_class)
    {
        HWND found = nullptr;
        test_support::eventually([&] { return (found = FindWindow(window_class, nullptr)) != nullptr; });
        return found;
    }
};

TEST_F(LaunchTest, launched_standin_is_listed_and_goes_away_on_wm_close)
{
    write_standin("Windows/calendar.exe", u"Calendar", u"CalendarMainWnd");
    PROCESS_INFORMATION started;
    // Shell syntax in the parameters stays text: the program gets it as one argument.
    std::u16string parameters = u"+1 555; touch injected";
    // The path differs in case from the file written above, \windows\Calendar.exe against
    // Windows/calendar.exe. The launch must still find it, and the names read back below carry the
    // case of the file, not that of the call.
    ASSERT_TRUE(CreateProcess(u"\\windows\\Calendar.exe", parameters.c_str(), nullptr, nullptr, FALSE, 0,
        nullptr, nullptr, nullptr, &started));
    HWND window = wait_for_window(u"CalendarMainWnd");
    ASSERT_NE(window, nullptr);
    char16_t title[32];
    GetWindowText(window, title, 32);
    EXPECT_EQ(std::u16string(title), u"Calendar");
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The window belongs to the process that CreateProcess reported, not to a helper in between.
    EXPECT_EQ(pid, started.dwProcessId);

    char16_t program[64];
    // The process handle stands in for the module handle here, which asks for the path of the
    // program running in that other process.
    ASSERT_GT(GetModuleFileName(reinterpret_cast<HMODULE>(started.hProcess), program, 64), 0u);
    EXPECT_EQ(std::u16string(program), u"\\Windows\\calendar.exe");

    auto journal = launch_journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"\\Windows\\calendar.exe");
    EXPECT_EQ(journal[0].parameters, parameters);

    // The close request is posted, so the call returns before the program has acted on it; the
    // wait on the process handle is what makes the exit code and the IsWindow check below
    // meaningful.
    EXPECT_TRUE(PostMessage(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 5000), WAIT_OBJECT_0);
    // Preset to a value the test does not accept, so a call that reports success without storing a
    // code is caught.
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsWindow(window));
    // Had a shell run the parameters, "touch injected" would have left a file in its working
    // folder. Both likely places are looked at: the program's folder in the root and the folder
    // the tests run in.
    EXPECT_FALSE(std::filesystem::exists(root / "Windows" / "injected"));
    EXPECT_FALSE(std::filesystem::exists("injected"));
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
}

TEST_F(LaunchTest, standin_that_ignores_close_stays_until_terminated)
{
    write_standin("Windows/stubborn.exe", u"Stubborn", u"StubbornWnd", false);
    PROCESS_INFORMATION started;
    ASSERT_TRUE(CreateProcess(u"\\Windows\\stubborn.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
        nullptr, nullptr, &started));
    HWND window = wait_for_window(u"StubbornWnd");
    ASSERT_NE(window, nullptr);
    PostMessage(window, WM_CLOSE, 0, 0);
    // A timeout is the expected result: the program is given 200 ms to react to the close and must
    // still be running afterwards, with its window in place.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 200), WAIT_TIMEOUT);
    EXPECT_TRUE(IsWindow(window));

    HANDLE opened = OpenProcess(PROCESS_TERMINATE, FALSE, started.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 1));
    // The wait is for either handle, and the lowest signalled index is returned. WAIT_OBJECT_0
    // therefore says that the process handle in slot 0 is signalled; the thread handle gets a wait
    // of its own below, as it must be signalled by the same end.
    HANDLE both[2] = {opened, started.hThread};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(started.hThread, 1000), WAIT_OBJECT_0);
    EXPECT_FALSE(IsWindow(window));
    CloseHandle(opened);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
}

// TerminateProcess (Windows CE API reference): the process ends with the exit code given, which
// GetExitCodeProcess reports. The host ends it by a signal and used to report 137 for it.
TEST_F(LaunchTest, terminate_process_gives_the_process_the_exit_code_it_was_asked_for)
{
    write_standin("Windows/stubborn.exe", u"Stubborn", u"StubbornWnd", false);
    PROCESS_INFORMATION first;
    PROCESS_INFORMATION second;
    // Two processes of one program run side by side, so a code kept by program instead of by
    // process would show up as a wrong value for one of them.
    for (auto* started : {&first, &second})
        ASSERT_TRUE(CreateProcess(u"\\Windows\\stubborn.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, nullptr, started));
    EXPECT_TRUE(TerminateProcess(first.hProcess, 42));
    // Ended through a handle of its own, as the running-program list ends a program.
    HANDLE opened = OpenProcess(PROCESS_TERMINATE, FALSE, second.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 7));
    // The codes differ from each other and from 0, so neither a mixed-up process nor a default can
    // pass: the first must report 42 and the second 7. The wait comes before the query because a
    // running process reports STILL_ACTIVE.
    for (const auto& [started, expected] : {std::pair {&first, 42u}, std::pair {&second, 7u}}) {
        ASSERT_EQ(WaitForSingleObject(started->hProcess, 5000), WAIT_OBJECT_0);
        DWORD code = STILL_ACTIVE;
        ASSERT_TRUE(GetExitCodeProcess(started->hProcess, &code));
        EXPECT_EQ(code, expected);
        CloseHandle(started->hProcess);
        CloseHandle(started->hThread);
    }
    CloseHandle(opened);
}

// CreateProcess (Windows CE API reference, with its System Error Codes): a program whose folder
// is missing fails with ERROR_PATH_NOT_FOUND, one missing from a folder that is there with
// ERROR_FILE_NOT_FOUND. The host used to give ERROR_FILE_NOT_FOUND for both.
TEST_F(LaunchTest, create_process_of_a_program_in_a_missing_folder_fails_with_path_not_found)
{
    // Pairs a path with the error it must give; the two paths differ in whether the folder is
    // there.
    struct Case {
        const char16_t* path;
        DWORD error;
    };
    for (const Case& c : {Case {u"\\Program Files\\Missing\\tool.exe", ERROR_PATH_NOT_FOUND},
             Case {u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND}}) {
        PROCESS_INFORMATION none;
        // Cleared before each launch, so an error left by the previous case cannot be taken for
        // the result of this one.
        SetLastError(0);
        EXPECT_FALSE(
            CreateProcess(c.path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &none));
        EXPECT_EQ(GetLastError(), c.error) << utf16_to_utf8(c.path);
        EXPECT_EQ(none.hProcess, nullptr);
    }
}

TEST_F(LaunchTest, shortcuts_documents_and_other_files_map_as_on_the_device)
{
    write_standin("Windows/pword.exe", u"Word", u"PWordWnd");
    write_file("Windows/Start Menu/Programs/Word.lnk", "32#\"\\Windows\\pword.exe\" -new\r\n");
    // This shortcut points at itself. Following it must come to an end with an error instead of
    // going round for good.
    write_file("Windows/Start Menu/Programs/Loop.lnk", "20#\\Windows\\Start Menu\\Programs\\Loop.lnk\r\n");
    write_file("My Documents/letter.txt", "text");
    write_file("My Documents/photo.jpg", "jpg");
    // The literal is split because a hex escape takes every hex digit after it: in "\x7fELF" the E
    // would become part of the escape.
    write_file("Windows/real.exe",
        "\x7f"
        "ELF");

    // The shortcut is asked for in another case than its file has. Its own parameters come first
    // and the caller's follow after a space: "-new" and "x.txt" give "-new x.txt".
    auto shortcut = resolve_launch(u"\\Windows\\Start Menu\\Programs\\word.lnk", u"x.txt");
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->program, u"\\Windows\\pword.exe");
    EXPECT_EQ(shortcut->parameters, u"-new x.txt");

    // With .txt tied to a program, a document resolves to that program with its own path as the
    // parameter. LETTER.TXT is asked for, yet the parameter reads letter.txt, the name as stored.
    set_host_setting("association.txt", "\\Windows\\pword.exe");
    auto document = resolve_launch(u"\\My Documents\\LETTER.TXT", u"");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->program, u"\\Windows\\pword.exe");
    EXPECT_EQ(document->parameters, u"\\My Documents\\letter.txt");

    auto bare_name = resolve_launch(u"pword.exe", u"");
    ASSERT_TRUE(bare_name); // a name without a folder is looked up in \Windows
    EXPECT_EQ(bare_name->program, u"\\Windows\\pword.exe");

    struct Refused {
        const char16_t* path;
        DWORD error;
    };
    for (auto [path, error] : {Refused {u"\\My Documents\\photo.jpg", ERROR_NO_ASSOCIATION},
             Refused {u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND},
             Refused {u"\\Windows\\real.exe", ERROR_BAD_EXE_FORMAT},
             Refused {u"\\Windows\\Start Menu\\Programs\\Loop.lnk", ERROR_FILE_NOT_FOUND},
             Refused {u"\\..\\..\\etc\\passwd", ERROR_PATH_NOT_FOUND}}) {
        EXPECT_FALSE(resolve_launch(path, u"")) << std::string(path, path + std::u16string_view(path).size());
        EXPECT_EQ(GetLastError(), error);
    }
    PROCESS_INFORMATION none;
    EXPECT_FALSE(CreateProcess(
        u"\\Windows\\missing.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &none));
    EXPECT_EQ(none.hProcess, nullptr);
    // Neither resolving a path nor a launch that failed leaves an entry, so the journal holds no
    // program that was not started.
    EXPECT_TRUE(launch_journal().empty());
}

// An alias names its command in the registry; a chain of them is followed a few times, and an
// alias is one key name, never a key path.
TEST_F(LaunchTest, alias_shortcuts_start_the_command_their_registry_key_names)
{
    write_standin("Windows/poutlook.exe", u"Calendar", u"CalendarWnd");
    const std::u16string rai = u"Software\\Microsoft\\Shell\\Rai\\";
    // Writes the command as the value named "1" under the alias key. The size is in bytes and
    // counts the terminator, hence one unit more than the text. The lambda returns nothing, as
    // ASSERT_EQ requires, so a failed creation leaves the lambda and not the test.
    auto alias = [&](const std::u16string& name, const std::u16string& command) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, (rai + name).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueEx(key, u"1", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
            static_cast<DWORD>((command.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    };
    alias(u":MSCALENDAR", u"poutlook.exe calendar");
    alias(u":AGAIN", u":MSCALENDAR");
    alias(u":LOOP", u":LOOP");
    // RegCreateKeyEx takes this as a path and makes Key below :Deep. The key thus exists, and
    // Deep.lnk below is refused for the separator in its name, not for a missing key.
    alias(u":Deep\\Key", u"poutlook.exe deep");
    write_file("Windows/Start Menu/Programs/Calendar.lnk", "11#:MSCALENDAR");
    write_file("Windows/Start Menu/Programs/Again.lnk", "13#:AGAIN?x -y");
    write_file("Windows/Start Menu/Programs/Loop.lnk", "5#:LOOP");
    write_file("Windows/Start Menu/Programs/Deep.lnk", "10#:Deep\\Key");
    write_file("Windows/Start Menu/Programs/None.lnk", "5#:NONE");

    auto calendar = resolve_launch(u"\\Windows\\Start Menu\\Programs\\Calendar.lnk", u"");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(calendar->parameters, u"calendar");
    // Traced: :AGAIN leads to :MSCALENDAR, which leads to "poutlook.exe calendar". The "?x" after
    // the alias name does not reach the parameters, while the "-y" is added behind those of the
    // command, giving "calendar -y".
    auto again = resolve_launch(u"\\Windows\\Start Menu\\Programs\\Again.lnk", u"");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->parameters, u"calendar -y");
    for (const char16_t* refused : {u"Loop.lnk", u"Deep.lnk", u"None.lnk"}) {
        EXPECT_FALSE(resolve_launch(u"\\Windows\\Start Menu\\Programs\\" + std::u16string(refused), u""));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(LaunchTest, shell_execute_hands_back_the_process_only_when_asked)
{
    write_standin("Windows/notes.exe", u"Notes", u"NotesWnd");
    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = u"\\Windows\\notes.exe";
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_NE(info.hProcess, nullptr);
    HWND window = wait_for_window(u"NotesWnd");
    PostMessage(window, WM_CLOSE, 0, 0);
    // The first process must be gone before the second launch below, or the search by window class
    // could find the old window.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);

    SHELLEXECUTEINFO plain;
    plain.lpFile = u"\\Windows\\notes.exe";
    ASSERT_TRUE(ShellExecuteEx(&plain));
    EXPECT_EQ(plain.hProcess, nullptr);
    window = wait_for_window(u"NotesWnd");
    PostMessage(window, WM_CLOSE, 0, 0);
    // Without a process handle there is nothing to wait on, so the end of the program is seen by
    // its window going away.
    EXPECT_TRUE(test_support::eventually([&] { return !IsWindow(window); }));

    SHELLEXECUTEINFO wrong_size;
    // The calls above leave cbSize as the structure sets it; a size that is not its own makes the
    // call fail before anything is started.
    wrong_size.cbSize = 60;
    wrong_size.lpFile = u"\\Windows\\notes.exe";
    EXPECT_FALSE(ShellExecuteEx(&wrong_size));
}

// Has no body because it is not called: its address is what GetProcAddress must hand back.
void sound_entry()
{
}

TEST_F(LaunchTest, modules_come_from_the_simulated_table_and_can_be_switched_off)
{
    // The module is registered by its bare name. A different case, the .dll ending and the
    // \Windows folder must all lead to the same handle.
    register_module_export(u"aygshell", u"SndGetSound", &sound_entry);
    HMODULE ayg = LoadLibrary(u"AygShell.dll");
    ASSERT_NE(ayg, nullptr);
    EXPECT_EQ(LoadLibrary(u"\\Windows\\aygshell.dll"), ayg);
    EXPECT_EQ(GetProcAddress(ayg, u"SndGetSound"), &sound_entry);
    EXPECT_EQ(GetProcAddress(ayg, u"SndPlayAsync"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(ayg));

    // A library file in the root is never loaded.
    write_file("Windows/custom.dll",
        "\x7f"
        "ELF");
    EXPECT_EQ(LoadLibrary(u"\\Windows\\custom.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // The setting works on one module by name: aygshell no longer loads although its export is
    // still registered, and gx.dll is not affected.
    set_host_setting("module.aygshell", "off");
    EXPECT_EQ(LoadLibrary(u"aygshell.dll"), nullptr);
    EXPECT_NE(LoadLibrary(u"gx.dll"), nullptr);
}

} // namespace
