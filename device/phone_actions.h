#pragma once

// The phone's call, SMS and e-mail actions. Each hands the number or address on as one
// value: nothing in it can add an argument, a recipient or an option of its own.

#include <string>

namespace device {

// Places the call through the phone module's PhoneMakeCall; false when the module or the
// function is missing, or the call is refused.
bool phone_make_call(const std::u16string& number);

// Through the maker's messaging program Parlo when it is installed ("open:" + number),
// otherwise through the phone's messaging program with an empty text.
void send_sms(const std::u16string& number);

// A new e-mail to the address, as a mailto URI.
void send_email(const std::u16string& address);

} // namespace device
