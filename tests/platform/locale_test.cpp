/*
 * Checks the date and time formatting calls and the language ids against exact texts and error
 * codes. The cases build a SYSTEMTIME with moment, format it through time_text or date_text, and
 * switch the user's locale with set_host_setting. Cases that set no locale expect American
 * English. The failure cases call the functions directly, because the helpers turn a failure into
 * a marker text.
 */
#include "platform/state/locale.h"

#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

class LocaleTest : public test_support::DeviceRootTest { };

// Gives a time on 22 November 2000. No weekday is set, so the weekday names expected below have to
// be worked out from the date.
SYSTEMTIME moment(WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time;
    time.wYear = 2000;
    time.wMonth = 11;
    time.wDay = 22;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// Formats with the user's locale and also checks the returned count, which includes the
// terminator: "2:05 PM" has 7 characters and must return 8. A result of 0 gives "<failed>", so a
// comparison shows the failure.
std::u16string time_text(DWORD flags, const SYSTEMTIME& time, const char16_t* picture = nullptr)
{
    char16_t out[64] = {};
    int n = GetTimeFormat(LOCALE_USER_DEFAULT, flags, &time, picture, out, 64);
    EXPECT_EQ(n == 0 ? 0 : static_cast<int>(std::u16string(out).size()) + 1, n);
    return n > 0 ? std::u16string(out) : u"<failed>";
}

std::u16string date_text(DWORD flags, const SYSTEMTIME& date, const char16_t* picture = nullptr)
{
    char16_t out[64] = {};
    int n = GetDateFormat(LOCALE_USER_DEFAULT, flags, &date, picture, out, 64);
    return n > 0 ? std::u16string(out) : u"<failed>";
}

// The texts one locale must give for 14:05:09 on the test date, and for 0:30:00 in after_midnight.
struct LocaleTexts {
    const char* locale;
    std::u16string short_date;
    std::u16string long_date;
    std::u16string year_month;
    std::u16string afternoon;
    std::u16string afternoon_no_seconds;
    std::u16string after_midnight;
};

} // namespace

TEST_F(LocaleTest, each_locale_formats_dates_and_times_its_own_way)
{
    const LocaleTexts locales[] = {
        {"en-US", u"11/22/2000", u"Wednesday, November 22, 2000", u"November 2000", u"2:05:09 PM", u"2:05 PM",
            u"12:30:00 AM"},
        {"de-DE", u"22.11.2000", u"Mittwoch, 22. November 2000", u"November 2000", u"14:05:09", u"14:05",
            u"00:30:00"},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        ASSERT_TRUE(set_host_setting("locale", l.locale));
        SYSTEMTIME afternoon = moment(14, 5, 9);
        EXPECT_EQ(date_text(DATE_SHORTDATE, afternoon), l.short_date);
        // Without flags or a picture the short date is the default.
        EXPECT_EQ(date_text(0, afternoon), l.short_date);
        EXPECT_EQ(date_text(DATE_LONGDATE, afternoon), l.long_date);
        EXPECT_EQ(date_text(DATE_YEARMONTH, afternoon), l.year_month);
        EXPECT_EQ(time_text(0, afternoon), l.afternoon);
        EXPECT_EQ(time_text(TIME_NOSECONDS, afternoon), l.afternoon_no_seconds);
        // Half past midnight separates the clocks: the twelve-hour one must say 12:30 AM and the
        // other 00:30.
        EXPECT_EQ(time_text(0, moment(0, 30, 0)), l.after_midnight);
    }
}

TEST_F(LocaleTest, pictures_name_fields_and_quote_text)
{
    SYSTEMTIME date = moment(9, 7, 3);
    // Sunday, 5 March 2000. A one-digit day makes d and dd give different texts, 5 and 05.
    date.wMonth = 3;
    date.wDay = 5;
    EXPECT_EQ(date_text(0, date, u"ddd d MMM yy, dddd dd MMMM yyyy"), u"Sun 5 Mar 00, Sunday 05 March 2000");
    // A doubled quote gives one quote, both inside quoted text and on its own. The letters h, m
    // and s are no date fields, so they are copied as they stand.
    EXPECT_EQ(date_text(0, date, u"'day' d 'o''clock' '' hms"), u"day 5 o'clock ' hms");
    EXPECT_EQ(time_text(0, date, u"hh:mm:ss t|HH H m s"), u"09:07:03 A|09 9 7 3");
    // Forcing 24 hours turns h into 21 and drops the marker together with the space before it.
    EXPECT_EQ(time_text(TIME_FORCE24HOURFORMAT, moment(21, 0, 0), u"h:mm tt"), u"21:00");
    EXPECT_EQ(time_text(TIME_NOMINUTESORSECONDS, moment(21, 0, 0)), u"9 PM");

    ASSERT_TRUE(set_host_setting("locale", "de-DE"));
    EXPECT_EQ(date_text(0, date, u"MMMM MMM dddd ddd"), u"M\u00E4rz Mrz Sonntag So");
}

TEST_F(LocaleTest, bad_arguments_fail_with_their_error)
{
    SYSTEMTIME time = moment(14, 5, 9);
    char16_t out[64];
    SetLastError(0);
    // "11/22/2000" needs 11 characters with its terminator, so room for 10 is one short. The call
    // with a null buffer and size 0 asks for that 11.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, out, 10), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, nullptr, 0), 11);
    // A picture and a format flag exclude each other, and so do two format flags.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, u"d", out, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE | DATE_LONGDATE, &time, nullptr, out, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetTimeFormat(0x0411, 0, &time, nullptr, out, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    SYSTEMTIME bad = time;
    // November has 30 days, so the date is checked against its month and not just against 31.
    bad.wDay = 31;
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &bad, nullptr, out, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    bad = time;
    // Hours run from 0 to 23.
    bad.wHour = 24;
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &bad, nullptr, out, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocaleTest, an_explicit_locale_id_overrides_the_users)
{
    SYSTEMTIME time = moment(14, 5, 9);
    char16_t out[64];
    ASSERT_GT(GetDateFormat(LANG_DE_DE, DATE_SHORTDATE, &time, nullptr, out, 64), 0);
    EXPECT_EQ(std::u16string(out), u"22.11.2000");
}

TEST_F(LocaleTest, the_language_id_follows_the_locale_unless_set)
{
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    ASSERT_TRUE(set_host_setting("locale", "de-DE"));
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
    // An explicit language_id wins over the locale, for the user and the system alike. A value
    // that can't be read as a number is ignored, so "junk" below brings back the 0x0407 of de-DE.
    ASSERT_TRUE(set_host_setting("language_id", "0x0419"));
    EXPECT_EQ(GetUserDefaultLangID(), 0x0419);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0419);
    ASSERT_TRUE(set_host_setting("language_id", "junk"));
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
}
