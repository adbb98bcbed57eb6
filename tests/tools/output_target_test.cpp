// The build's tools as the build runs them, each told to write where it must not: through a
// link, onto a FIFO, a device, a folder or one of its own inputs.

#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so callers that need proof
// of a written file check for that. Links are followed.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// tool is started on it.
void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One row for each tool under test. The name also serves as the case folder's prefix and is what
// the tests compare to leave a tool out.
struct Tool {
    const char* name;
    // The file the tool writes into the output folder.
    const char* output;
    // Lays the inputs into the folder and gives the command line that writes into `out`; the
    // last input given is the one an output may not be.
    std::function<std::vector<std::string>(const fs::path& inputs, const fs::path& out)> command;
};

// The order counts: the skintint test takes its row as tools[1]. Element 0 of a command is the
// program. skinc and skintint get the output file as their last argument, while iconfont and
// demo-photos get the folder and choose the file name themselves.
const Tool tools[] = {
    {"skinc", "out.skin",
        [](const fs::path& in, const fs::path& out) {
            write_file(in / "input", "node A { int x = 1 }\n");
            return std::vector<std::string> {
                CORVANE_SKINC_PATH, (in / "input").string(), (out / "out.skin").string()};
        }},
    {"skintint", "out.skinsrc",
        [](const fs::path& in, const fs::path& out) {
            // This palette turns black into white, which the last test relies on when it expects
            // (0, 0, 0) to come out as (255, 255, 255).
            write_file(in / "palette.txt", "#000000 #FFFFFF\n");
            write_file(in / "input", "node A { color c = #000000 }\n");
            return std::vector<std::string> {CORVANE_SKINTINT_PATH, (in / "palette.txt").string(), "light_",
                "source", (in / "input").string(), (out / "out.skinsrc").string()};
        }},
    {"iconfont", "pic.bmp",
        [](const fs::path& in, const fs::path& out) {
            write_file(in / "input", "pic 4 8 gradient #24345A #0A0E1A - -\n");
            return std::vector<std::string> {
                CORVANE_ICONFONT_PATH, CORVANE_ICON_FONT_FILE, (in / "input").string(), out.string()};
        }},
    {"demo-photos", "ann.png",
        [](const fs::path&, const fs::path& out) {
            // This tool takes no input file, so the case of a link to an input is skipped for it.
            return std::vector<std::string> {CORVANE_DEMO_PHOTOS_PATH, out.string()};
        }},
};

// Runs each case in a fresh folder below the test's device root. prepare sets `here`, and
// everything that places files or checks results afterwards refers to that latest case, so checks
// on one run must come before the next prepare.
class ToolOutputs : public test_support::DeviceRootTest {
protected:
    // A folder of its own for one run of the tool, its inputs laid out; the command line.
    std::vector<std::string> prepare(const Tool& tool)
    {
        // The counter grows with each call, giving skinc-1, then skinc-2, so a second run of the
        // same tool never meets the files of the first.
        here = device_root.path() / (std::string(tool.name) + "-" + std::to_string(++cases));
        for (const char* folder : {"in", "out", "elsewhere"})
            fs::create_directories(here / folder);
        return tool.command(here / "in", here / "out");
    }

    static test_support::ChildResult run_command(std::vector<std::string> command)
    {
        // The program is copied out before the erase, because run_child puts it in front of the
        // arguments again.
        const fs::path program = command.front();
        command.erase(command.begin());
        return test_support::run_child(program, command);
    }

    // The tool run with what `place` puts at its output's name first.
    test_support::ChildResult run(const Tool& tool, const std::function<void(const fs::path& output)>& place)
    {
        // prepare has to come first: it creates the out folder that `place` writes into and moves
        // `here` on to this case.
        std::vector<std::string> command = prepare(tool);
        place(here / "out" / tool.output);
        return run_command(command);
    }

    fs::path here;
    int cases = 0;
};

// lstat looks at the link itself and not at its target, which lets the tests tell a kept link from
// a regular file put in its place. A missing path is of no kind.
bool is_kind(const fs::path& path, mode_t kind)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

TEST_F(ToolOutputs, a_fifo_a_device_a_folder_or_an_input_is_refused_and_stays_as_it_was)
{
    // `place` sets up the obstacle at the output's name, `unchanged` looks at it after the run,
    // and `message` is the part of the tool's output that names the reason. `dir` is the case
    // folder, for obstacles that involve more than the output itself.
    struct Refusal {
        const char* kind;
        std::function<void(const fs::path& output, const fs::path& dir)> place;
        std::function<bool(const fs::path& output, const fs::path& dir)> unchanged;
        const char* message;
    };
    // The device and the last two rows are reached through links, so a tool has to judge the
    // target and not just the name. The inputs laid out above are 21, 29 and 37 bytes long, so 64
    // bytes or more in one could only come from a write onto it.
    const Refusal refusals[] = {
        {"fifo", [](const fs::path& o, const fs::path&) { ASSERT_EQ(::mkfifo(o.c_str(), 0600), 0); },
            [](const fs::path& o, const fs::path&) { return is_kind(o, S_IFIFO); }, "is a FIFO"},
        {"device", [](const fs::path& o, const fs::path&) { fs::create_symlink("/dev/null", o); },
            [](const fs::path&, const fs::path&) { return is_kind("/dev/null", S_IFCHR); }, "is a device"},
        {"folder", [](const fs::path& o, const fs::path&) { fs::create_directory(o); },
            [](const fs::path& o, const fs::path&) { return fs::is_empty(o); }, "is a folder"},
        {"link into a missing folder",
            [](const fs::path& o, const fs::path& dir) { fs::create_symlink(dir / "missing" / "x", o); },
            [](const fs::path&, const fs::path& dir) { return !fs::exists(dir / "missing"); },
            "folder that does not exist"},
        {"link to an input",
            [](const fs::path& o, const fs::path& dir) { fs::create_symlink(dir / "in" / "input", o); },
            [](const fs::path&, const fs::path& dir) { return read_file(dir / "in" / "input").size() < 64; },
            "is the input"},
    };
    for (const Tool& tool : tools) {
        for (const Refusal& refusal : refusals) {
            if (std::string(tool.name) == "demo-photos" && std::string(refusal.kind) == "link to an input")
                continue;
            SCOPED_TRACE(std::string(tool.name) + " onto a " + refusal.kind);
            // `here` is read when the lambda runs, after prepare has set it, and so names this
            // case's folder.
            const auto result = run(tool, [&](const fs::path& o) { refusal.place(o, here); });
            // A tool that was killed by a signal gives -1 and fails here as well, so a crash does
            // not pass for a refusal.
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_NE(result.output.find(refusal.message), std::string::npos) << result.output;
            EXPECT_TRUE(refusal.unchanged(here / "out" / tool.output, here));
        }
    }
}

TEST_F(ToolOutputs, the_same_input_as_output_is_refused_and_the_input_kept)
{
    for (const Tool& tool : tools) {
        // Only these two take the output as a file path in the last argument, which is what the
        // replacement below needs.
        if (std::string(tool.name) != "skinc" && std::string(tool.name) != "skintint")
            continue;
        SCOPED_TRACE(tool.name);
        std::vector<std::string> command = prepare(tool);
        const fs::path input = here / "in" / "input";
        const std::string before = read_file(input);
        // The path now stands twice, as input and as output: skinc gets in/input in/input.
        command.back() = input.string();
        const auto same = run_command(command);
        EXPECT_EQ(same.exit_code, 1);
        EXPECT_NE(same.output.find("is the input"), std::string::npos) << same.output;
        EXPECT_EQ(read_file(input), before);
    }
}

TEST_F(ToolOutputs, a_link_is_followed_to_its_file_or_to_a_new_name_and_stays_a_link)
{
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        // The link's text is relative and is resolved from the folder the link lies in:
        // out/../elsewhere/old is elsewhere/old, whatever the tool's working directory.
        const auto to_file = run(tool, [&](const fs::path& o) {
            write_file(here / "elsewhere" / "old", "old");
            fs::create_symlink(fs::path("..") / "elsewhere" / "old", o);
        });
        EXPECT_EQ(to_file.exit_code, 0) << to_file.output;
        // A tool that renamed a finished file over the output's name would leave a regular file
        // here.
        EXPECT_TRUE(is_kind(here / "out" / tool.output, S_IFLNK));
        const std::string written = read_file(here / "elsewhere" / "old");
        EXPECT_FALSE(written.empty());
        EXPECT_NE(written, "old");

        // The link dangles at first: its folder exists but "new" does not, unlike the refused link
        // whose folder is missing. This run has a new case folder, so "old" from the run before is
        // not in the listing below.
        const auto to_new_name
            = run(tool, [&](const fs::path& o) { fs::create_symlink(here / "elsewhere" / "new", o); });
        EXPECT_EQ(to_new_name.exit_code, 0) << to_new_name.output;
        EXPECT_TRUE(is_kind(here / "out" / tool.output, S_IFLNK));
        EXPECT_TRUE(is_kind(here / "elsewhere" / "new", S_IFREG));
        // Nothing but the outputs is left beside them.
        for (const auto& entry : fs::directory_iterator(here / "elsewhere"))
            EXPECT_TRUE(entry.path().filename() == "new") << entry.path();
    }
}

// A folder used to read as an empty palette, and a colour number too long for an int ended the
// tinter by an exception.
TEST_F(ToolOutputs, skintint_refuses_a_folder_as_palette_or_input_and_leaves_numbers_past_a_colour_alone)
{
    const Tool& skintint = tools[1];
    for (const char* folder_as : {"palette", "input"}) {
        SCOPED_TRACE(folder_as);
        std::vector<std::string> command = prepare(skintint);
        const fs::path folder = here / "in" / "folder";
        fs::create_directory(folder);
        // The skintint command is program, palette, prefix, "source", input, output, so index 1 is
        // the palette and 4 the input.
        command[std::string(folder_as) == "palette" ? 1 : 4] = folder.string();
        const auto result = run_command(command);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.output.find("folder: is a folder, not a file"), std::string::npos) << result.output;
        // A refusal must come before anything is written, so not even an empty output may appear.
        EXPECT_FALSE(fs::exists(here / "out" / skintint.output));
    }

    std::vector<std::string> command = prepare(skintint);
    // This replaces the input that prepare laid out. 99999999999 is beyond a 32-bit int, whose
    // largest value is 2147483647, so that triple has to pass through as text. The black triple
    // behind it shows that the tool still tints what follows.
    write_file(here / "in" / "input", "node A { color c = (99999999999, 0, 0) color d = (0, 0, 0) }\n");
    const auto result = run_command(command);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(read_file(here / "out" / skintint.output),
        "node A { color c = (99999999999, 0, 0) color d = (255, 255, 255) }\n");
}

} // namespace
