// Layout of a 2,000-character justified rich text at 240 and 480 pixels wide: the first layout,
// which makes a text element for every word, and a relayout of the unchanged text, which must
// reuse them all and allocate nothing. The reference, measured first at each width, places the
// same text elements at the positions and sizes the flow gave them, straight through place_x
// and place_y: the same placements reaching the same state, without deciding them. Each layout
// also reports the heap allocations it makes.

#include "bench/support/allocation_count.h"
#include "bench/support/ratio_reporter.h"
#include "gui/elements/rich_text_element.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

// Each benchmark builds a Page, times layout with steady_clock and passes nanoseconds and an
// allocation count to report, which turns them into counters per layout. The reference leaves its
// time in reference_ns, where report finds it for the other two, so it has to run before them.
constexpr int text_length = 2000;
constexpr int height = 2000;

// Fifteen words and their spaces make 82 characters a round. After 24 rounds and six words the
// text has 1,999, so "and " is still added and the cut to 2,000 leaves only its "a".
std::u16string sample_text()
{
    static const char16_t* const words[] = {u"shell", u"of", u"the", u"phone", u"shows", u"icons", u"and",
        u"pages", u"while", u"calendar", u"entries", u"wait", u"below", u"a", u"lock"};
    std::u16string text;
    for (std::size_t i = 0; text.size() < text_length; ++i) {
        text += words[i % std::size(words)];
        text += u' ';
    }
    text.resize(text_length);
    return text;
}

struct Page {
    explicit Page(int width)
        : width(width)
    {
        rich.set_wrap(true);
        rich.set_halign(gui::HAlign::justify);
        rich.set_valign(gui::VAlign::top);
        rich.set_font(gui::Font(gui::FontDesc(u"Tahoma", 9, 1)));
        rich.set_text(sample_text());
    }
    // The width is placed before the height range is asked for, because the height of wrapped text
    // depends on it. The constructor does not call this, so that first_layout can time it.
    void lay_out()
    {
        rich.request_layout();
        rich.place_x(0, width);
        rich.get_height_range();
        rich.place_y(0, height);
    }

    int width;
    gui::RichTextElement rich;
};

void report(benchmark::State& state, std::uint64_t allocations, const Page& page)
{
    state.counters["allocations_per_layout"]
        = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(page.rich.flow_lines().size());
    state.counters["words"] = static_cast<double>(page.rich.child_count());
}

void same_placements_reference(benchmark::State& state, int width)
{
    Page page(width);
    page.lay_out();
    struct Placement {
        gui::Element* element;
        gui::Pair at;
        gui::Pair size;
    };
    std::vector<Placement> placements;
    for (const auto& child : page.rich.children())
        placements.push_back({child.get(), child->position(), child->size()});
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        for (const Placement& p : placements) {
            p.element->request_layout();
            p.element->place_x(p.at.x, p.size.x);
            p.element->get_height_range();
            p.element->place_y(p.at.y, p.size.y);
        }
        benchmark::ClobberMemory();
    }
    report(state, bench::allocation_count() - before, page);
}

void relayout(benchmark::State& state, int width)
{
    Page page(width);
    page.lay_out();
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        page.lay_out();
        benchmark::ClobberMemory();
    }
    report(state, bench::allocation_count() - before, page);
}

// Timed by hand: only the layout of each new page counts, not making and freeing the page.
void first_layout(benchmark::State& state, int width)
{
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        auto page = std::make_unique<Page>(width);
        const auto count = bench::allocation_count();
        const auto begin = std::chrono::steady_clock::now();
        page->lay_out();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        allocations += bench::allocation_count() - count;
    }
    Page shown(width);
    shown.lay_out();
    report(state, allocations, shown);
}

} // namespace

BENCHMARK_CAPTURE(same_placements_reference, w240, 240)->Name("rich_text/reference/w240");
BENCHMARK_CAPTURE(same_placements_reference, w480, 480)->Name("rich_text/reference/w480");
BENCHMARK_CAPTURE(relayout, w240, 240)->Name("rich_text/relayout/w240");
BENCHMARK_CAPTURE(relayout, w480, 480)->Name("rich_text/relayout/w480");
BENCHMARK_CAPTURE(first_layout, w240, 240)->Name("rich_text/first_layout/w240")->UseManualTime();
BENCHMARK_CAPTURE(first_layout, w480, 480)->Name("rich_text/first_layout/w480")->UseManualTime();
