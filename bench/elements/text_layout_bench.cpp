// A word-wrapped text element of a contact card's note at 240 and 480 pixels wide, measured,
// broken into lines and planned for painting again after its text changed, which must allocate
// nothing once warm. The reference measures the same text and breaks it at the same width
// straight through Font::measure and word_wrap into vectors it keeps.

#include "bench/support/allocation_count.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

const std::u16string notes[] = {
    u"Call back after the meeting about the flat; the keys are with the neighbour on the second floor",
    u"Call back before the meeting about the shop; the cards are with the caretaker on the ground floor",
};

const gui::FontDesc note_font(u"Tahoma", 8, 1);

void report(benchmark::State& state, std::uint64_t allocations)
{
    state.counters["allocations_per_layout"]
        = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void measure_and_wrap_reference(benchmark::State& state, int width)
{
    const gui::Font font(note_font);
    std::vector<int> widths;
    std::vector<gui::TextLine> lines;
    for (const std::u16string& note : notes) {
        font.measure(note, -1, &widths);
        gui::word_wrap(note, width, widths, 0, lines);
    }
    std::size_t turn = 0;
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        const std::u16string& text = notes[++turn % 2];
        font.measure(text, -1, &widths);
        gui::word_wrap(text, width, widths, 0, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    report(state, bench::allocation_count() - before);
}

void text_element_relayout(benchmark::State& state, int width)
{
    gui::TextElement text;
    text.set_font(gui::Font(note_font));
    text.set_wrap(true);
    text.place_x(0, width);
    for (const std::u16string& note : notes) {
        text.set_text(note);
        text.paint_plan({0, 0});
    }
    std::size_t turn = 0;
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        text.set_text(notes[++turn % 2]);
        benchmark::DoNotOptimize(text.paint_plan({0, 0}).data());
    }
    report(state, bench::allocation_count() - before);
}

} // namespace

BENCHMARK_CAPTURE(measure_and_wrap_reference, w240, 240)->Name("text_layout/reference/w240");
BENCHMARK_CAPTURE(measure_and_wrap_reference, w480, 480)->Name("text_layout/reference/w480");
BENCHMARK_CAPTURE(text_element_relayout, w240, 240)->Name("text_layout/element/w240");
BENCHMARK_CAPTURE(text_element_relayout, w480, 480)->Name("text_layout/element/w480");

namespace {

// Twenty short lines painted warm over a 240x320 screen, as a form's row labels are each frame:
// the text elements, which find their kept lines by their hints, against the same lines drawn
// with the same arguments through draw_text, which looks each one up.
constexpr int label_rows = 20;
constexpr gui::Pair label_screen {240, 320};

gui::Pair label_position(int row)
{
    return {7 * label_screen.x / 8 + 2, row * (label_screen.y / label_rows) + 2};
}

gui::Pair label_size()
{
    return {label_screen.x / 8 - 4, label_screen.y / label_rows - 4};
}

void row_labels_reference(benchmark::State& state)
{
    const gui::Font font(note_font);
    gui::RenderSurface screen(label_screen);
    screen.fill({0, 0}, label_screen, gui::SolidFillOp(0x1234));
    for (auto _ : state)
        for (int row = 0; row < label_rows; ++row)
            gui::draw_text(font, screen, {0, 0, 0, 255}, u"Row text", label_position(row), label_size(),
                gui::HAlign::center, gui::VAlign::top, gui::Ellipsis::off);
}

void row_labels_elements(benchmark::State& state)
{
    const gui::Font font(note_font);
    gui::RenderSurface screen(label_screen);
    screen.fill({0, 0}, label_screen, gui::SolidFillOp(0x1234));
    std::vector<gui::TextElement> labels(label_rows);
    for (int row = 0; row < label_rows; ++row) {
        gui::TextElement& label = labels[static_cast<std::size_t>(row)];
        label.set_font(font);
        label.set_text(u"Row text");
        label.set_valign(gui::VAlign::top);
        label.place_x(label_position(row).x, label_size().x);
        label.place_y(label_position(row).y, label_size().y);
    }
    for (auto _ : state)
        for (int row = 0; row < label_rows; ++row)
            labels[static_cast<std::size_t>(row)].paint(screen, label_position(row));
}

} // namespace

BENCHMARK(row_labels_reference)->Name("text_paint/reference/rows20");
BENCHMARK(row_labels_elements)->Name("text_paint/element/rows20");
