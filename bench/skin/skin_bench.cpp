// Skin loading and lookups, and one frame of a form of about 200 elements, each beside a
// reference measured in the same run: reading every file the load opens (the skin and its
// bitmaps), whole and in one read each; std::map lookups; and filling the screen once. Opening
// a skin whose names all point into one long run is measured beside a skin of the same size and
// tree whose names each have a run of their own.

#include "bench/support/ratio_reporter.h"
#include "gui/elements/color_element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/node_registry.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_bytes.h"
#include "gui/skin/skin_image.h"
#include "platform/fs/host_folder.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace gui;

// The load benchmark, the shared skin and the frame benchmarks go through this path, while the
// file-read reference opens the host's copy of the same file, so both sides of that ratio concern
// the same bytes.
const char16_t* const skin_path = u"%app_path%/skins/bin/default.skin";
// The map and the skin lookups both step through this list with i++ % 7, giving indexes 0 to 6 and
// then 0 again, so both are asked for the same names in the same order.
const char16_t* const node_names[]
    = {u"FormFrame", u"TitleBar", u"TextBlock", u"ProgressBar", u"Panel", u"SampleForm", u"Missing"};

// One device root for the whole run, holding the default skin as installed.
test_support::TempDeviceRoot& device()
{
    static test_support::TempDeviceRoot root;
    static bool installed = [] {
        auto to = root.host("Program Files/Corvane/skins/bin");
        std::error_code error;
        std::filesystem::create_directories(to, error);
        for (const auto& entry : platform::host_folder_entries(CORVANE_DEFAULT_SKIN_DIR))
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                std::filesystem::copy_options::overwrite_existing, error);
        register_node_type(u"node", create_node_element);
        register_node_type(u"text", create_text_element);
        register_node_type(u"color", create_color_element);
        register_node_type(u"image", create_image_element);
        register_node_type(u"progress", create_progress_element);
        register_node_type(u"clip", create_node_element);
        return true;
    }();
    (void)installed;
    return root;
}

const PropertiesImpl& default_skin()
{
    // Has to come before the static below: the skin is read from the path that device() fills, and
    // its constructor runs on the first pass through this function.
    device();
    static PropertiesImpl skin(skin_path, 96);
    return skin;
}

// The host file of a name in the skin's folder, whose lookups ignore case as the device's do.
std::filesystem::path file_in(const std::filesystem::path& folder, const std::u16string& name)
{
    const std::string wanted = platform::utf16_to_utf8(name);
    for (const auto& entry : platform::host_folder_entries(folder))
        if (strcasecmp(entry.path().filename().c_str(), wanted.c_str()) == 0)
            return entry.path();
    return folder / wanted;
}

// Every file a load of the default skin opens: the skin, then the bitmap of each picture it names.
std::vector<std::filesystem::path> files_the_load_opens()
{
    const auto folder = device().host("Program Files/Corvane/skins/bin");
    std::vector<std::filesystem::path> files {folder / "default.skin"};
    for (const std::u16string& name : default_skin().skin().picture_names())
        files.push_back(file_in(folder, name + u".bmp"));
    return files;
}

// Reads a whole file in one read into a buffer kept from the last file.
bool read_whole(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    bool whole = fstat(fd, &info) == 0;
    if (whole) {
        buffer.resize(static_cast<std::size_t>(info.st_size));
        whole = read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
    }
    close(fd);
    return whole;
}

void BM_ReadSkinFiles_Reference(benchmark::State& state)
{
    const auto files = files_the_load_opens();
    std::vector<std::uint8_t> buffer;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : files) {
            if (!read_whole(file, buffer)) {
                state.SkipWithError("a file of the skin does not read");
                return;
            }
            bytes += static_cast<std::int64_t>(buffer.size());
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadSkinFiles_Reference);

void BM_LoadDefaultSkin(benchmark::State& state)
{
    device();
    for (auto _ : state) {
        // A fresh object per iteration, so the time covers construction, one lookup and
        // destruction.
        PropertiesImpl skin(skin_path, 96);
        benchmark::DoNotOptimize(skin.find_node(u"SampleForm"));
    }
}
BENCHMARK(BM_LoadDefaultSkin);

// 2 MiB: 32768 top-level nodes, then their names in the rest of the file.
const std::vector<std::uint8_t>& long_names(test::NameLayout layout)
{
    constexpr std::size_t file_size = 2 << 20;
    constexpr std::size_t count = 32768;
    // The space taken by everything except the names. It must stay below file_size, because the
    // subtraction below is unsigned and would wrap: 2097152 / 32768 leaves 64 bytes per node for
    // its tree entry, its header and its share of the names.
    constexpr std::size_t tree_bytes
        = count * (skin_format::tree_entry_size + skin_format::node_header_size) + skin_format::header_size;
    // Both skins are built on the first call, whichever layout is asked for, and differ only in
    // the layout argument. Callers fetch the reference before their loop, so building is not
    // timed.
    static const std::vector<std::uint8_t> one_run
        = test::long_names_skin(count, (file_size - tree_bytes) / 2, test::NameLayout::one_run);
    static const std::vector<std::uint8_t> apart
        = test::long_names_skin(count, (file_size - tree_bytes) / 2, test::NameLayout::apart);
    return layout == test::NameLayout::one_run ? one_run : apart;
}

void open_benchmark(benchmark::State& state, test::NameLayout layout)
{
    const std::vector<std::uint8_t>& bytes = long_names(layout);
    for (auto _ : state) {
        // Opened from scratch in each iteration. The bytes belong to a static vector, so they
        // outlive every image opened on them.
        SkinImage image;
        if (!image.open(bytes.data(), bytes.size()))
            state.SkipWithError("the skin does not open");
        benchmark::DoNotOptimize(image.find_node(u"A"));
    }
    // Turns the result into a throughput, counting the whole skin once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_OpenNamesApart_Reference(benchmark::State& state)
{
    open_benchmark(state, test::NameLayout::apart);
}
BENCHMARK(BM_OpenNamesApart_Reference)->Unit(benchmark::kMillisecond);

void BM_OpenNamesInOneRun(benchmark::State& state)
{
    open_benchmark(state, test::NameLayout::one_run);
}
BENCHMARK(BM_OpenNamesInOneRun)->Unit(benchmark::kMillisecond);

// The names are looked up as views, as find_node takes them: the transparent comparator
// builds no string per look-up.
void BM_MapLookup_Reference(benchmark::State& state)
{
    std::map<std::u16string, int, std::less<>> nodes;
    for (const char16_t* name : node_names)
        nodes.emplace(name, 1);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nodes.find(std::u16string_view(node_names[i++ % std::size(node_names)])));
}
BENCHMARK(BM_MapLookup_Reference);

void BM_FindNode(benchmark::State& state)
{
    const PropertiesImpl& skin = default_skin();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(skin.find_node(node_names[i++ % std::size(node_names)]));
}
BENCHMARK(BM_FindNode);

void BM_GetAttributes(benchmark::State& state)
{
    const PropertiesImpl& skin = default_skin();
    // Resolved once before the loop, so only the attribute reads are timed. The node belongs to
    // the static skin, which outlives the benchmark.
    const SkinNode* node = skin.skin().child(skin.find_node(u"SampleForm"), 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(skin.get_int(node, u"wrap", 0));
        benchmark::DoNotOptimize(skin.get_point(node, u"border_min", {}));
        benchmark::DoNotOptimize(skin.get_color(node, u"color", {}));
        benchmark::DoNotOptimize(skin.get_int(node, u"missing", 0));
    }
    // Four reads are made per iteration, so the reported rate is per attribute and not per pass.
    // Adding or removing a read means changing this factor.
    state.SetItemsProcessed(4 * state.iterations());
}
BENCHMARK(BM_GetAttributes);

// Twenty rows of ten elements each: a row, its band and eight cells (colours, images, a text).
// The rows share the screen's height and the cells its width, so the form covers the whole
// screen at either size.
std::unique_ptr<Element> make_form(const PropertiesImpl& skin, bool cached, Pair screen)
{
    // Both divisions come out even at the sizes registered below: 320 / 20 = 16 and 240 / 8 = 30,
    // or 640 / 20 = 32 and 480 / 8 = 60. A size with a remainder would leave a strip at the edge
    // that no row or cell reaches.
    const int row_height = screen.y / 20;
    const int cell_width = screen.x / 8;
    auto form = std::make_unique<Element>();
    for (int r = 0; r < 20; ++r) {
        auto row = std::make_unique<Element>();
        row->set_anchor_y(Anchor::min_side_no_size);
        row->set_border_min({0, r * row_height});
        row->set_design_size({0, row_height});
        // Only the rows take the cache setting; the form, the bands and the cells are left as they
        // are created.
        row->set_cache(cached);
        auto band = std::make_unique<ColorElement>();
        band->set_color({static_cast<std::uint8_t>(r * 10), 40, 90, 255});
        // The band has to stay child 0: frame_benchmark casts that child to ColorElement without a
        // check. The cells are appended behind it.
        row->insert_child(std::move(band), 0);
        for (int c = 0; c < 8; ++c) {
            std::unique_ptr<Element> cell;
            // Tested first because 7 is odd and would otherwise become a colour. Each row ends up
            // with images at 0, 2, 4 and 6, colours at 1, 3 and 5, and the text at 7.
            if (c == 7) {
                auto text = std::make_unique<TextElement>();
                text->set_font(skin.get_font(skin.find_node(u"TextBlock"), u"font", Font()));
                text->set_text(u"Row text");
                cell = std::move(text);
            } else if (c % 2 == 0) {
                auto image = std::make_unique<ImageElement>();
                image->set_image(
                    skin.get_picture(skin.skin().child(skin.find_node(u"Panel"), 0), u"src", Picture()));
                cell = std::move(image);
            } else {
                auto colour = std::make_unique<ColorElement>();
                colour->set_color({200, static_cast<std::uint8_t>(c * 30), 60, 255});
                cell = std::move(colour);
            }
            cell->set_anchor_x(Anchor::ratio);
            // Each cell keeps 2 pixels clear on every side. At 240 x 320, cell 1 starts at x = 32
            // and is 26 wide and 12 high inside a slot of 30 by 16.
            cell->set_border_min({c * cell_width + 2, 2});
            cell->set_design_size({cell_width - 4, row_height - 4});
            row->insert_child(std::move(cell), row->child_count());
        }
        form->insert_child(std::move(row), form->child_count());
    }
    return form;
}

void BM_FillScreen_Reference(benchmark::State& state)
{
    Pair size {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    RenderSurface screen(size);
    for (auto _ : state)
        screen.fill({0, 0}, size, SolidFillOp(0x1234));
    // An item is a pixel, 76800 per iteration at 240 x 320. frame_benchmark counts the same way,
    // so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * size.x * size.y);
}
BENCHMARK(BM_FillScreen_Reference)->Args({240, 320})->Args({480, 640});

// The share of the screen the form paints: a frame benchmark must paint the whole screen to
// compare with filling it.
double covered_percent(Element& form, Pair size)
{
    // Marks pixels nothing has drawn on. A pixel the form paints in exactly this value would be
    // counted as not covered.
    constexpr std::uint16_t unpainted = 0x0001;
    RenderSurface screen(size);
    screen.fill({0, 0}, size, SolidFillOp(unpainted));
    // The same four steps, in the same order, as a measured frame, so the coverage describes what
    // the loop paints.
    form.life_cycle(0.04);
    form.place_x(0, size.x);
    form.place_y(0, size.y);
    form.render(screen, {0, 0});
    long covered = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            covered += screen.view()->row(y)[x] != unpainted ? 1 : 0;
    return 100.0 * static_cast<double>(covered) / (static_cast<double>(size.x) * size.y);
}

// A frame in which one row changes: life_cycle, placement and paint of the whole form.
void frame_benchmark(benchmark::State& state, bool cached)
{
    Pair size {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    std::unique_ptr<Element> form = make_form(default_skin(), cached, size);
    RenderSurface screen(size);
    // Runs one complete frame on a surface of its own before the timing starts, so the form has
    // already been placed and painted once when the loop begins.
    state.counters["covered_pct"] = covered_percent(*form, size);
    int step = 0;
    for (auto _ : state) {
        Element* row = form->child(static_cast<std::size_t>(step++ % 20));
        // step has already been advanced here: the first pass gives row 0 a red of 1, and the
        // twenty-first gives it 21. A row comes round every 20 steps, so its new colour always
        // differs from its last one.
        static_cast<ColorElement*>(row->child(0))->set_color({static_cast<std::uint8_t>(step), 0, 0, 255});
        form->life_cycle(0.04);
        form->place_x(0, size.x);
        form->place_y(0, size.y);
        form->render(screen, {0, 0});
    }
    state.SetItemsProcessed(state.iterations() * size.x * size.y);
}

void BM_Frame200(benchmark::State& state)
{
    frame_benchmark(state, false);
}
BENCHMARK(BM_Frame200)->Args({240, 320})->Args({480, 640});

void BM_Frame200Cached(benchmark::State& state)
{
    frame_benchmark(state, true);
}
BENCHMARK(BM_Frame200Cached)->Args({240, 320})->Args({480, 640});

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    reporter.compare("BM_LoadDefaultSkin", "BM_ReadSkinFiles_Reference",
        "reading the skin and its bitmaps whole, one read each", 3.0);
    reporter.compare("BM_OpenNamesInOneRun", "BM_OpenNamesApart_Reference");
    reporter.compare("BM_FindNode", "BM_MapLookup_Reference");
    for (const char* size : {"240/320", "480/640"}) {
        const std::string fill = std::string("BM_FillScreen_Reference/") + size;
        reporter.compare(std::string("BM_Frame200/") + size, fill, "a fill of the whole screen", 10.0);
        reporter.compare(std::string("BM_Frame200Cached/") + size, fill, "a fill of the whole screen");
    }
    return bench::run_benchmarks(argc, argv, reporter);
}
