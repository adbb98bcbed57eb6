#include "device/link_resolution.h"

#include "foundation/file.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"

#include <set>

namespace device {

namespace {

// Shortcuts are a few hundred bytes; nothing beyond this is read.
constexpr std::size_t largest_link = 64 * 1024;

// The text after the first '#', or nothing.
bool read_command(const std::u16string& link_path, std::u16string& command)
{
    foundation::File file(link_path, foundation::FileMode::read);
    if (!file.is_open())
        return false;
    const std::u16string text = foundation::read_text_wide(file, largest_link);
    const auto hash = text.find(u'#');
    if (hash == std::u16string::npos)
        return false;
    command = text.substr(hash + 1);
    return true;
}

// A quoted program is the text between the quotes; otherwise the text up to the first blank.
std::u16string program_part(const std::u16string& command)
{
    if (!command.empty() && command[0] == u'"') {
        const auto close = command.find(u'"', 1);
        if (close != std::u16string::npos)
            return command.substr(1, close - 1);
        return command;
    }
    return command.substr(0, command.find_first_of(u" \t\r\n"));
}

bool is_alias(const std::u16string& text)
{
    return !text.empty() && text[0] == u':';
}

} // namespace

std::u16string read_alias_command(const std::u16string& alias)
{
    const std::u16string name = alias.substr(0, alias.find(u'?'));
    // The name comes from a file anyone can write: it must stay one key under Rai.
    if (name.find(u'\\') != std::u16string::npos)
        return {};
    std::u16string command;
    foundation::reg_read_string(rai_key + name, u"1", command);
    return command;
}

std::u16string resolve_link(const std::u16string& link_path)
{
    std::u16string command;
    if (!read_command(link_path, command))
        return {};
    std::u16string word = program_part(command);
    if (!is_alias(word))
        return word;
    word = read_alias_command(word);
    if (!word.empty() && word[0] != u'\\') {
        const auto blank = word.find(u' ');
        if (blank != std::u16string::npos)
            word = word.substr(blank + 1);
    }
    return foundation::to_lower_copy(word);
}

std::u16string resolve_link_full(const std::u16string& link_path)
{
    std::u16string command;
    if (!read_command(link_path, command))
        return {};
    std::set<std::u16string> followed;
    std::u16string program = program_part(command);
    while (is_alias(program)) {
        const auto alias = foundation::to_lower_copy(program.substr(0, program.find(u'?')));
        if (followed.size() >= max_alias_hops || !followed.insert(alias).second)
            return {};
        program = program_part(read_alias_command(program));
    }
    if (!program.empty() && program[0] != u'\\')
        program = u"\\Windows\\" + program;
    return foundation::to_lower_copy(program);
}

} // namespace device
