#include "device/phone_actions.h"

#include "device/messaging.h"
#include "foundation/installed_apps.h"
#include "foundation/launching.h"
#include "foundation/library.h"
#include "platform/process/phone.h"

namespace device {

bool phone_make_call(const std::u16string& number)
{
    foundation::Library phone(u"phone.dll");
    auto make_call = reinterpret_cast<platform::PhoneMakeCallFunction>(phone.entry(u"PhoneMakeCall"));
    if (!make_call)
        return false;
    platform::PHONEMAKECALLINFO info;
    info.dwFlags = platform::PMCF_DEFAULT;
    // The record only borrows the characters; number stays alive until the call returns.
    info.pszDestAddress = number.c_str();
    return make_call(&info) == 0;
}

void send_sms(const std::u16string& number)
{
    std::u16string parlo;
    if (foundation::is_app_installed(u"Hemlo Parlo", u"Parlo.exe", parlo)) {
        foundation::execute_file(parlo, u"open:" + number);
        return;
    }
    compose_sms(number, u"");
}

void send_email(const std::u16string& address)
{
    // A '?' in the address becomes %3F, so it cannot start the header fields of the URI.
    compose_mail(mailto_uri(address));
}

} // namespace device
