#include "platform/process/process.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/handles.h"
#include "platform/process/exit_record.h"
#include "platform/process/launch_journal.h"
#include "platform/process/launch_target.h"
#include "platform/process/process_alive.h"
#include "platform/runtime_folder.h"
#include "platform/utf16.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

class Process final : public KernelObject {
public:
    Process(pid_t pid, bool child, std::u16string program)
        : pid(pid)
        , child(child)
        , program(std::move(program))
        , pidfd(process_end_descriptor(pid))
    {
    }
    ~Process() override;

    // A pidfd turns readable when its process ends, which is what a wait needs; it is -1 when it
    // could not be opened.
    int wait_fd() const override { return pidfd; }

    // STILL_ACTIVE while it runs.
    DWORD exit_code();

    const pid_t pid;
    const bool child;
    const std::u16string program;

private:
    int pidfd = -1;
    std::mutex lock;
    // Set once waitpid has collected the child. From then on the kept code is the answer, because
    // the pid may be given to another process.
    bool reaped = false;
    DWORD code = STILL_ACTIVE;
};

// A process's main thread: signalled when the process ends.
class MainThread final : public KernelObject {
public:
    explicit MainThread(std::shared_ptr<Process> process)
        : process(std::move(process))
    {
    }
    int wait_fd() const override { return process->wait_fd(); }

private:
    // Shared ownership keeps the pidfd open for as long as a thread handle exists, even after the
    // process handle is closed.
    std::shared_ptr<Process> process;
};

DWORD Process::exit_code()
{
    std::lock_guard guard(lock);
    if (reaped || !child)
        return code;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return STILL_ACTIVE;
    reaped = true;
    const auto terminated = recorded_exit_code(pid);
    forget_exit_code(pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && terminated)
        code = *terminated;
    else
        code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                 : static_cast<DWORD>(128 + WTERMSIG(status));
    return code;
}

Process::~Process()
{
    // This query also reaps a child that has already ended, so the thread is needed only for one
    // still running.
    if (child && exit_code() == STILL_ACTIVE) {
        // Nobody waits for it any more; reap it when it ends so it leaves no zombie.
        pid_t running = pid;
        // The thread gets a copy of the pid, since this object is gone by the time the child ends.
        std::thread([running] {
            int status = 0;
            waitpid(running, &status, 0);
        }).detach();
    }
    if (pidfd >= 0)
        close(pidfd);
}

fs::path program_record(pid_t pid)
{
    return runtime_folder("processes") / std::to_string(pid);
}

// The CE path a process of the root stands for: the one we started it as, or the system's
// program its binary is.
std::u16string program_of(pid_t pid)
{
    std::ifstream in(program_record(pid), std::ios::binary);
    // A record that does not exist reads as empty text, which leads on to the binary's name.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty())
        return utf8_to_utf16(text);
    std::error_code error;
    auto binary = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    if (binary == "wakeward")
        return u"\\Program Files\\Corvane\\Wakeward.exe";
    if (binary == "corvane")
        return u"\\Program Files\\Corvane\\Corvane.exe";
    return {};
}

std::vector<std::string> child_environment(const LaunchTarget& target)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        // Inherited values of these two are dropped, so that the child does not see a duplicate or
        // take over this process's own program name.
        if (text.rfind("CORVANE_ROOT=", 0) != 0 && text.rfind("CORVANE_PROGRAM=", 0) != 0)
            environment.emplace_back(text);
    }
    environment.push_back("CORVANE_ROOT=" + device_root().string());
    // The target's entries come last, after the device root that the child shares with this
    // process.
    environment.insert(environment.end(), target.environment.begin(), target.environment.end());
    return environment;
}

// The result points into the given strings and ends with the null that posix_spawn expects, so the
// strings must outlive it and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::shared_ptr<Process> spawn(const LaunchTarget& target)
{
    std::vector<std::string> arguments = {target.binary.filename().string()};
    arguments.insert(arguments.end(), target.arguments.begin(), target.arguments.end());
    auto environment = child_environment(target);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t pid = 0;
    // Arguments go straight to the program: no shell sees them.
    if (posix_spawn(&pid, target.binary.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::ofstream(program_record(pid), std::ios::binary | std::ios::trunc) << utf16_to_utf8(target.program);
    forget_exit_code(pid);
    return std::make_shared<Process>(pid, true, target.program);
}

} // namespace

BOOL CreateProcess(LPCWSTR application, LPCWSTR command_line, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
    BOOL, DWORD, void*, LPCWSTR, STARTUPINFO*, PROCESS_INFORMATION* information)
{
    // Cleared before any check, so a failed call leaves null handles and zero ids.
    if (information)
        *information = PROCESS_INFORMATION {};
    if (!application || !*application) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (should_fail("CreateProcess")) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::u16string parameters = command_line ? std::u16string(command_line) : std::u16string();
    auto target = resolve_launch(application, parameters);
    // The last error was already set by resolve_launch.
    if (!target)
        return FALSE;
    auto process = spawn(*target);
    if (!process)
        return FALSE;
    // Journalled only after the spawn succeeded, with the resolved program and parameters and not
    // the ones passed in.
    journal_launch(target->program, target->parameters);
    // Without this record no handle is made, and the Process object ends with this call; its
    // destructor then sees to the reaping.
    if (information) {
        information->hProcess = make_handle(process);
        information->hThread = make_handle(std::make_shared<MainThread>(process));
        information->dwProcessId = static_cast<DWORD>(process->pid);
        // On Linux the main thread's id equals the process id.
        information->dwThreadId = static_cast<DWORD>(process->pid);
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id)
{
    pid_t pid = static_cast<pid_t>(process_id);
    if (should_fail("OpenProcess") || !process_alive(pid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto process = std::make_shared<Process>(pid, false, program_of(pid));
    if (process->wait_fd() < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return make_handle(process);
}

BOOL GetExitCodeProcess(HANDLE handle, DWORD* exit_code)
{
    auto process = handle_object_as<Process>(handle);
    if (!process || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exit_code = process->exit_code();
    // Not ours to reap: its code is unknown, unless TerminateProcess left one.
    if (!process->child && *exit_code == STILL_ACTIVE && !process_alive(process->pid))
        *exit_code = recorded_exit_code(process->pid).value_or(0);
    return TRUE;
}

DWORD GetProcessId(HANDLE handle)
{
    auto process = handle_object_as<Process>(handle);
    return process ? static_cast<DWORD>(process->pid) : 0;
}

BOOL terminate_other_process(HANDLE handle, UINT exit_code)
{
    auto process = handle_object_as<Process>(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    record_exit_code(process->pid, exit_code);
    if (syscall(SYS_pidfd_send_signal, process->wait_fd(), SIGKILL, nullptr, 0) != 0) {
        forget_exit_code(process->pid);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

std::u16string process_program_path(HANDLE handle)
{
    auto process = handle_object_as<Process>(handle);
    return process ? process->program : std::u16string();
}

} // namespace platform
