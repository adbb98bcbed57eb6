#include "gui/elements/word_wrap.h"

namespace gui {

namespace {

bool is_break(char16_t c)
{
    return c <= 32 || c == u'\u200B';
}

// The width of characters [from, to], from the cumulative widths.
int span_width(const std::vector<int>& widths, int from, int to)
{
    if (to < from || to < 0)
        return 0;
    return widths[static_cast<std::size_t>(to)] - (from > 0 ? widths[static_cast<std::size_t>(from - 1)] : 0);
}

} // namespace

std::vector<TextLine> word_wrap(
    std::u16string_view text, int width, const std::vector<int>& widths, int first_line_used)
{
    std::vector<TextLine> lines;
    word_wrap(text, width, widths, first_line_used, lines);
    return lines;
}

void word_wrap(std::u16string_view text, int width, const std::vector<int>& widths, int first_line_used,
    std::vector<TextLine>& lines)
{
    const int length = static_cast<int>(text.size());
    lines.assign(1, TextLine {});
    // Without a width for every character there is nothing to measure against.
    if (static_cast<int>(widths.size()) < length) {
        lines.back().length = length;
        return;
    }
    auto end_line_at = [&](int end, int next_start) {
        lines.back().length = end - lines.back().start;
        lines.push_back(TextLine {next_start, 0});
    };

    // Each pass takes the word between two break positions: b (-1 before the first) and n, the
    // next break or the end of the text.
    for (int b = -1; b < length;) {
        int n = b + 1;
        while (n < length && !is_break(text[static_cast<std::size_t>(n)]))
            ++n;
        for (int j = b < 0 ? 0 : b; j < n; ++j) {
            if (text[static_cast<std::size_t>(j)] == u'\n') {
                end_line_at(j, j + 1);
                continue;
            }
            const int start = lines.back().start;
            const int used = lines.size() == 1 ? first_line_used : 0;
            if (span_width(widths, start, j) + used <= width)
                continue;
            const int word = span_width(widths, b + 1, n - 1);
            if (word <= width) {
                const int cut = b > start ? b : start;
                if (cut > start || used != 0)
                    end_line_at(cut, b + 1);
            } else if (j > start || used != 0) {
                end_line_at(j, j);
            }
        }
        b = n;
    }
    if (lines.back().start != length)
        lines.back().length = length - lines.back().start;
}

} // namespace gui
