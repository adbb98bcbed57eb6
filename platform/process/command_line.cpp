/*
 * Walks the line once with a single index, building one argument per pass of the outer loop.
 * Blanks before an argument are skipped first, so trailing blanks add no empty argument.
 */
#include "platform/process/command_line.h"

namespace platform {

namespace {

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::vector<std::u16string> split_command_line(std::u16string_view line)
{
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size())
            return arguments;
        std::u16string argument;
        // A pair of quotes with nothing between still enters the loop below, so it gives an empty
        // argument. An unclosed quote runs to the end of the line.
        bool quoted = false;
        while (i < line.size() && (quoted || !is_blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            // Three backslashes and a quote give 3 / 2 = 1 backslash and, 3 being odd, a literal
            // quote.
            if (i < line.size() && line[i] == u'"') {
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1)
                    argument += u'"';
                else
                    quoted = !quoted;
                ++i;
            } else {
                argument.append(backslashes, u'\\');
                if (i < line.size() && (quoted || !is_blank(line[i])))
                    argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

} // namespace platform
