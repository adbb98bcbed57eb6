#pragma once

// Writing an SMS or an e-mail: the phone's messaging program is started with a command line
// that opens a new message. For an SMS the program wants the name of the SMS message store
// as its service, found through MAPI.

#include "platform/mapi/mapi.h"

#include <string>
#include <vector>

namespace device {

// What the store walk answers when it reaches the end of the table without a match.
inline constexpr platform::HRESULT store_not_found = static_cast<platform::HRESULT>(0x80070490);

// The display names of every message store; empty when MAPI or a session is missing.
std::vector<std::u16string> list_message_stores();

// Walks the session's message-store table, appending each display name to names (when given)
// until a store's name is the wanted one; that store is then left open in store. A store
// without a display name never matches, so the walk goes on past it.
platform::HRESULT find_message_store(std::vector<std::u16string>* names, const std::u16string& wanted,
    platform::IMAPISession& session, platform::IMsgStore*& store);

// "\Windows\Tmail.exe" from major version 3 on, "\Windows\pmail.exe" before.
std::u16string messaging_program();

// One value of the messaging program's command line, quoted so that the program reads it back
// as exactly one argument: quotes are escaped, and backslashes before a quote or at the end
// are doubled so that they cannot escape the quote themselves.
std::u16string quote_argument(const std::u16string& value);

// -service "<store>" -to "<number>" -body "<text>"
std::u16string sms_command_line(
    const std::u16string& store, const std::u16string& number, const std::u16string& text);

// Opens a new SMS to the number with the text, through the first store whose name holds
// "SMS"; nothing happens without one.
void compose_sms(const std::u16string& number, const std::u16string& text);

// Starts the messaging program with the command line ("mailto:..." for an e-mail).
void compose_mail(const std::u16string& command_line);

// "mailto:" followed by the address, percent-encoded where a mailto URI may not hold the
// character as it is (blanks, quotes, '?', '&', '%' and the like, every non-ASCII character
// as its UTF-8 bytes).
std::u16string mailto_uri(const std::u16string& address);

} // namespace device
