#pragma once

// What a start-menu shortcut starts. A shortcut is text: a length, '#', then the command, a
// program path (quoted when it holds blanks) and its arguments, or ":alias" naming a command
// under HKEY_LOCAL_MACHINE\Software\Microsoft\Shell\Rai\:alias (string value "1").

#include <string>

namespace device {

inline constexpr const char16_t* rai_key = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Shell\\Rai\\";

// Aliases that name aliases are followed this many times at most.
inline constexpr int max_alias_hops = 8;

// The command word of a shortcut: a program path as written (case kept), or for an alias the
// part of its command after the program, lower-cased ("calendar" for "poutlook.exe calendar").
// Empty for a file that cannot be read, has no '#', or names an alias without its command.
std::u16string resolve_link(const std::u16string& link_path);

// The program a shortcut starts, lower-cased, with "\windows\" in front of a bare name. Empty
// for the cases above and for aliases that go on beyond max_alias_hops or come back to one
// already followed.
std::u16string resolve_link_full(const std::u16string& link_path);

// The command of the alias (":alias?arguments" or ":alias"), empty when it has none. An alias
// that would name a key path rather than one key (a separator in it) has none.
std::u16string read_alias_command(const std::u16string& alias);

} // namespace device
