/*
 * Turns one command line of the device tool into stylus and key events, a saved frame, or the
 * listing and closing of message boxes. run_screen_command picks a handler by the first word, and
 * the handler checks its arguments and points before it sends the first event, so a line refused
 * with 2 has sent nothing. Input leaves through send_all, by way of send_timed where events are
 * spread over time. Nothing is kept between calls. Handlers return 0 for success, 1 when the
 * request could not be carried out and 2 for a wrong command line.
 */
#include "platform/display/screen_commands.h"

#include "platform/display/display_server.h"
#include "platform/display/host_key_map.h"
#include "platform/display/png_file.h"
#include "platform/display/screen_geometry.h"
#include "platform/display/stroke_path.h"
#include "platform/shell/message_box.h"
#include "platform/utf16.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

namespace platform {

namespace {

// Strokes longer than this are a typo, not a gesture.
constexpr int most_stroke_steps = 1000;
// Bounds both hold and --ms, which also keeps the later casts from long long to int lossless.
constexpr long long longest_input_ms = 60000;
constexpr int default_stroke_ms = 250;
constexpr const char* stroke_usage
    = "stroke X1 Y1 X2 Y2 [X3 Y3 ...] [--ms DURATION] | stroke X1 Y1 X2 Y2 STEPS";

// Accepts a number only if it uses up the whole text: "12" gives 12 and "0x1F" gives 31, while
// "12px", "+5", an empty text or a value too large for long long gives nullopt. The prefix is
// skipped by hand because from_chars does not take "0x" itself.
std::optional<long long> number(const std::string& text)
{
    long long value = 0;
    int base = text.rfind("0x", 0) == 0 ? 16 : 10;
    const char* begin = text.data() + (base == 16 ? 2 : 0);
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value, base);
    if (error != std::errc {} || end != text.data() + text.size() || begin == end)
        return std::nullopt;
    return value;
}

// Keeps to the signed 16-bit range, so the cast to int loses nothing. Negative values pass here
// and are left for on_screen to refuse with a message that names the point.
std::optional<int> coordinate(const std::string& text)
{
    auto value = number(text);
    if (!value || *value < -32768 || *value > 32767)
        return std::nullopt;
    return static_cast<int>(*value);
}

// The stylus cannot leave the screen: a point off it is a slip of the command line, which would
// otherwise reach the program as a press it can never get.
bool on_screen(int x, int y, std::ostream& err)
{
    // The size already has the orientation applied, so the limits follow a rotation. On a 240x320
    // screen X 239 passes and X 240 is refused.
    const ScreenGeometry screen = current_screen_geometry();
    if (x >= 0 && x < screen.width && y >= 0 && y < screen.height)
        return true;
    err << "the point " << x << " " << y << " is off the " << screen.width << "x" << screen.height
        << " screen: X is 0-" << screen.width - 1 << " and Y 0-" << screen.height - 1 << "\n";
    return false;
}

// Sends in order and stops at the first event that finds no receiver; events sent before that are
// not taken back.
bool send_all(const std::vector<InputEvent>& events, std::ostream& err)
{
    for (const auto& event : events) {
        if (!send_display_input(event)) {
            err << "no running program shows the screen\n";
            return false;
        }
    }
    return true;
}

// Returns the exit code for a wrong command line, so a handler can print its usage and leave in
// one statement.
int usage(std::ostream& err, const char* text)
{
    err << "usage: " << text << "\n";
    return 2;
}

int tap(const std::vector<std::string>& args, std::ostream& err)
{
    // The count is tested before indexing, so a missing or surplus argument ends in the same usage
    // message as a malformed number.
    auto x = args.size() == 3 ? coordinate(args[1]) : std::nullopt;
    auto y = args.size() == 3 ? coordinate(args[2]) : std::nullopt;
    if (!x || !y)
        return usage(err, "tap X Y");
    if (!on_screen(*x, *y, err))
        return 2;
    return send_all({InputEvent::stylus(InputKind::stylus_down, *x, *y),
                        InputEvent::stylus(InputKind::stylus_up, *x, *y)},
               err)
        ? 0
        : 1;
}

// The older form: two points and a count of moves, sent at once.
int stroke_in_steps(const std::vector<int>& p, long long steps, std::ostream& err)
{
    if (steps < 1 || steps > most_stroke_steps)
        return usage(err, stroke_usage);
    if (!on_screen(p[0], p[1], err) || !on_screen(p[2], p[3], err))
        return 2;
    std::vector<InputEvent> events {InputEvent::stylus(InputKind::stylus_down, p[0], p[1])};
    // Multiplying before dividing spreads the rounding along the line: from 10 to 20 in 4 steps
    // gives 12, 15, 17 and 20. The last move always lands on the end point, where the release
    // follows.
    for (long long i = 1; i <= steps; ++i) {
        int x = static_cast<int>(p[0] + (p[2] - p[0]) * i / steps);
        int y = static_cast<int>(p[1] + (p[3] - p[1]) * i / steps);
        events.push_back(InputEvent::stylus(InputKind::stylus_move, x, y));
    }
    events.push_back(InputEvent::stylus(InputKind::stylus_up, p[2], p[3]));
    return send_all(events, err) ? 0 : 1;
}

bool send_timed(const std::vector<TimedInput>& events, std::ostream& err)
{
    // Each time is an offset from this one start, not from the event before, so time spent sending
    // does not add up over a long stroke. An event whose moment has passed goes out at once.
    auto start = std::chrono::steady_clock::now();
    for (const auto& timed : events) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(timed.at_ms));
        if (!send_all({timed.event}, err))
            return false;
    }
    return true;
}

int stroke(const std::vector<std::string>& args, std::ostream& err)
{
    std::vector<std::string> numbers(args.begin() + 1, args.end());
    std::optional<long long> duration;
    // The option is recognised only as the last two words. Anywhere else "--ms" is read as a
    // coordinate and ends in the usage message.
    if (numbers.size() >= 2 && numbers[numbers.size() - 2] == "--ms") {
        duration = number(numbers.back());
        if (!duration || *duration < 0 || *duration > longest_input_ms)
            return usage(err, stroke_usage);
        numbers.resize(numbers.size() - 2);
    }
    // Five numbers cannot be pairs of coordinates, so the fifth is a step count. With --ms given,
    // five numbers fall through to the check for pairs and are refused.
    if (numbers.size() == 5 && !duration) {
        std::vector<int> p;
        for (int i = 0; i < 4; ++i) {
            auto value = coordinate(numbers[i]);
            if (!value)
                return usage(err, stroke_usage);
            p.push_back(*value);
        }
        auto steps = number(numbers[4]);
        return steps ? stroke_in_steps(p, *steps, err) : usage(err, stroke_usage);
    }
    // At least two points, no odd number left over, and at most 1000 points.
    if (numbers.size() < 4 || numbers.size() % 2 != 0 || numbers.size() > 2 * most_stroke_steps)
        return usage(err, stroke_usage);
    std::vector<POINT> points;
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        auto x = coordinate(numbers[i]);
        auto y = coordinate(numbers[i + 1]);
        if (!x || !y)
            return usage(err, stroke_usage);
        // Every point is checked before the path is built, so a bad last point does not leave a
        // stroke half drawn.
        if (!on_screen(*x, *y, err))
            return 2;
        points.push_back({*x, *y});
    }
    return send_timed(stroke_path(points, static_cast<int>(duration.value_or(default_stroke_ms))), err) ? 0
                                                                                                        : 1;
}

// press, move and release X Y: one stylus event each, for input drawn step by step.
int single(InputKind kind, const char* text, const std::vector<std::string>& args, std::ostream& err)
{
    auto x = args.size() == 3 ? coordinate(args[1]) : std::nullopt;
    auto y = args.size() == 3 ? coordinate(args[2]) : std::nullopt;
    if (!x || !y)
        return usage(err, text);
    if (!on_screen(*x, *y, err))
        return 2;
    return send_all({InputEvent::stylus(kind, *x, *y)}, err) ? 0 : 1;
}

int hold(const std::vector<std::string>& args, std::ostream& err)
{
    auto x = args.size() == 4 ? coordinate(args[1]) : std::nullopt;
    auto y = args.size() == 4 ? coordinate(args[2]) : std::nullopt;
    auto ms = args.size() == 4 ? number(args[3]) : std::nullopt;
    if (!x || !y || !ms || *ms < 0 || *ms > longest_input_ms)
        return usage(err, "hold X Y MS");
    if (!on_screen(*x, *y, err))
        return 2;
    int held = static_cast<int>(*ms);
    // The release is timed from the same start as the press; 0 ms is allowed and sends it straight
    // after.
    return send_timed({{InputEvent::stylus(InputKind::stylus_down, *x, *y), 0},
                          {InputEvent::stylus(InputKind::stylus_up, *x, *y), held}},
               err)
        ? 0
        : 1;
}

int key(const std::vector<std::string>& args, std::ostream& err)
{
    auto vk = args.size() == 2 ? virtual_key_from_name(args[1]) : std::nullopt;
    if (!vk) {
        if (args.size() == 2)
            err << "unknown key '" << args[1] << "'\n";
        return usage(err, "key NAME (corvane-device help lists the key names)");
    }
    // The power key is one event without a down and an up, because the receiving screen toggles
    // its power state once for each such event.
    if (*vk == power_virtual_key)
        return send_all({InputEvent::plain(InputKind::power_key)}, err) ? 0 : 1;
    std::vector<InputEvent> events {InputEvent::key_event(InputKind::key_down, *vk)};
    // A key that stands for a character also sends the typed character, between its down and its
    // up; a zero result means there is none.
    if (char16_t c = character_of_virtual_key(*vk))
        events.push_back(InputEvent::typed(c));
    events.push_back(InputEvent::key_event(InputKind::key_up, *vk));
    return send_all(events, err) ? 0 : 1;
}

// Works on its own copy, so the caller's name keeps its case. Only A to Z are lowered, whatever
// the locale: "SHOT.PNG" is accepted.
bool names_png_file(std::string file)
{
    for (char& c : file)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return file.ends_with(".png");
}

int screenshot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return usage(err, "screenshot FILE.png");
    // Checked before the frame is fetched, so a wrong name gives 2 even when no program is
    // running.
    if (!names_png_file(args[1])) {
        err << "the screenshot is a PNG file: its name ends in .png, unlike " << args[1] << "\n";
        return 2;
    }
    auto frame = fetch_presented_frame();
    if (!frame) {
        err << "no running program has presented a frame\n";
        return 1;
    }
    if (const std::string problem = write_png_file(*frame, args[1]); !problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    out << frame->width << "x" << frame->height << " " << args[1] << "\n";
    return 0;
}

int dialogs(std::ostream& out)
{
    for (const auto& dialog : open_dialogs()) {
        // The window is printed as a decimal number, a form dismiss reads back as its WINDOW
        // argument. With no box open nothing is printed and the result is still 0.
        out << reinterpret_cast<std::uintptr_t>(dialog.window) << "\t" << dialog.pid << "\t"
            << utf16_to_utf8(dialog.caption) << "\t" << utf16_to_utf8(dialog.text) << "\n";
    }
    return 0;
}

int dismiss(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() > 2)
        return usage(err, "dismiss [WINDOW]");
    if (args.size() == 2) {
        auto id = number(args[1]);
        if (!id || !dismiss_dialog(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*id)))) {
            err << "no such dialog\n";
            return 1;
        }
        return 0;
    }
    auto open = open_dialogs();
    if (open.empty()) {
        err << "no dialog is open\n";
        return 1;
    }
    // Works through the list taken above and ignores each result, so a box that has closed in the
    // meantime does not turn the command into a failure.
    for (const auto& dialog : open)
        dismiss_dialog(dialog.window);
    return 0;
}

} // namespace

int run_screen_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // An empty command line becomes an empty name and reaches the error at the end. Handlers may
    // therefore rely on args[0] being there, as stroke does when it skips it.
    const std::string name = args.empty() ? "" : args[0];
    if (name == "tap")
        return tap(args, err);
    if (name == "stroke")
        return stroke(args, err);
    if (name == "press")
        return single(InputKind::stylus_down, "press X Y", args, err);
    if (name == "move")
        return single(InputKind::stylus_move, "move X Y", args, err);
    if (name == "release")
        return single(InputKind::stylus_up, "release X Y", args, err);
    if (name == "hold")
        return hold(args, err);
    if (name == "key")
        return key(args, err);
    if (name == "screenshot")
        return screenshot(args, out, err);
    if (name == "dialogs")
        return dialogs(out);
    if (name == "dismiss")
        return dismiss(args, err);
    err << "unknown screen command\n";
    return 2;
}

} // namespace platform
