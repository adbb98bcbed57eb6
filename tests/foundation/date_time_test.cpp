/*
 * Checks the conversion of dates to and from a 64-bit count, the texts made from them under two
 * locales, and the stopwatch. Conversions run as plain tests; what depends on the locale, the
 * clock or the tick count runs on a fixture and sets host settings first. Those settings take
 * effect at the next call, so a test can move the frozen time or switch locale between two checks
 * on the same object.
 */
#include "foundation/date_time.h"

#include "foundation/stopwatch.h"
#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

class DateTimeTest : public test_support::DeviceRootTest { };

// Counts are in units of 100 nanoseconds, as in a FILETIME.
constexpr std::int64_t second = 10'000'000;

// Wednesday 22 November 2000, 14:05:09.
DateTime sample()
{
    return DateTime::from_fields({2000, 11, 22, 14, 5, 9.0});
}

// The texts expected for sample() under one locale, in the order in which the test asks for them.
// The two day-and-month texts come from pictures, while year_month comes from the locale's own
// format and so carries the year although month_only is asked for.
struct LocaleCase {
    const char* locale;
    std::u16string time;
    std::u16string time_seconds;
    std::u16string short_date;
    std::u16string long_date;
    std::u16string named_day_month;
    std::u16string number_day_month;
    std::u16string year_month;
};

} // namespace

TEST(DateTime, fields_carry_the_seconds_inside_the_minute_with_fractions)
{
    DateTime minute = DateTime::from_fields({2009, 3, 31, 23, 59, 0.0});
    // Adds 90.5 seconds in whole numbers: 905 * 10,000,000 / 10. From 23:59:00 on 31 March that
    // crosses the minute, the day and the month and ends at 00:00:30.5 on 1 April.
    DateTime later(minute.count() + 905 * second / 10);
    DateFields f = later.fields();
    EXPECT_EQ(f.year, 2009);
    EXPECT_EQ(f.month, 4);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 0);
    EXPECT_EQ(f.minute, 0);
    EXPECT_DOUBLE_EQ(f.seconds, 30.5);
}

TEST(DateTime, from_fields_of_fields_gives_the_value_back)
{
    // The second count adds a quarter of a second, which a double holds exactly, so the fraction
    // must survive the trip through the fields. Zero is a valid value here, the start of the
    // FILETIME range.
    for (std::int64_t count : {sample().count(), sample().count() + 2500000, std::int64_t {0}}) {
        DateTime value(count);
        EXPECT_EQ(DateTime::from_fields(value.fields()).count(), count);
    }
}

TEST(DateTime, dates_that_do_not_convert_give_the_count_zero)
{
    // 2001 is not a leap year, so 29 February does not exist. The result of zero is also the count
    // of a real date, so zero alone does not tell a caller that a conversion failed.
    EXPECT_EQ(DateTime::from_fields({2001, 2, 29, 0, 0, 0.0}).count(), 0);
    EXPECT_EQ(DateTime::from_fields({-1, 1, 1, 0, 0, 0.0}).count(), 0);
    platform::SYSTEMTIME bad;
    EXPECT_EQ(DateTime::from_systemtime(bad).count(), 0);
    EXPECT_EQ(DateTime(-1).to_system_time().wYear, 0);
}

TEST(DateTime, keeps_the_filetime_layout_and_compares_as_a_count)
{
    // The low part comes first. The two values are neighbours, 0x1FFFFFFFF and 0x200000000, and
    // the smaller one has the larger low part, so a comparison that started with the low half
    // would give the opposite order.
    DateTime low = DateTime::from_parts(0xFFFFFFFF, 1);
    DateTime high = DateTime::from_filetime({0, 2});
    EXPECT_EQ(low.count(), 0x1FFFFFFFFLL);
    EXPECT_EQ(high.low(), 0u);
    EXPECT_EQ(high.high(), 2u);
    EXPECT_EQ(DateTime::compare(low, high), -1);
    EXPECT_EQ(DateTime::compare(high, low), 1);
    EXPECT_EQ(DateTime::compare(high, DateTime::from_parts(0, 2)), 0);
    EXPECT_LT(low, high);
    EXPECT_EQ(sizeof(DateTime), 8u);
}

TEST_F(DateTimeTest, now_reads_the_local_time)
{
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2000-11-22 14:05:09"));
    EXPECT_EQ(DateTime::now().count(), sample().count());
}

TEST_F(DateTimeTest, texts_follow_the_users_locale)
{
    const LocaleCase cases[] = {
        {"en-US", u"2:05 PM", u"2:05:09 PM", u"11/22/2000", u"Wednesday, November 22, 2000", u"November 22",
            u"11.22", u"November 2000"},
        {"de-DE", u"14:05", u"14:05:09", u"22.11.2000", u"Mittwoch, 22. November 2000", u"22 November",
            u"22.11", u"November 2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Set before any text is made, since the calls below take no locale and follow the host's
        // current one.
        ASSERT_TRUE(platform::set_host_setting("locale", c.locale));
        std::u16string out;
        EXPECT_EQ(DateTime::time_text(sample()), c.time);
        EXPECT_EQ(DateTime::time_text_seconds(sample()), c.time_seconds);
        DateTime::locale_date_text(sample(), out, DateLength::short_form);
        EXPECT_EQ(out, c.short_date);
        DateTime::locale_date_text(sample(), out, DateLength::long_form);
        EXPECT_EQ(out, c.long_date);
        DateTime::date_text(
            out, sample(), DateLength::long_form, DateParts::day_and_month, DateSource::picture);
        EXPECT_EQ(out, c.named_day_month);
        DateTime::date_text(
            out, sample(), DateLength::short_form, DateParts::day_and_month, DateSource::picture);
        EXPECT_EQ(out, c.number_day_month);
        DateTime::date_text(
            out, sample(), DateLength::long_form, DateParts::month_only, DateSource::locale_format);
        EXPECT_EQ(out, c.year_month);
    }
}

TEST_F(DateTimeTest, day_month_pattern_orders_by_the_short_date)
{
    // No locale is set yet, and the month comes first, as in the en-US case. Under de-DE the day
    // leads, but the separator of the short pattern stays a dot in both.
    EXPECT_EQ(day_month_pattern(DateLength::short_form), u"MM.dd");
    EXPECT_EQ(day_month_pattern(DateLength::long_form), u"MMMM dd");
    ASSERT_TRUE(platform::set_host_setting("locale", "de-DE"));
    EXPECT_EQ(day_month_pattern(DateLength::short_form), u"dd.MM");
    EXPECT_EQ(day_month_pattern(DateLength::long_form), u"dd MMMM");
}

TEST_F(DateTimeTest, month_names_and_day_numbers)
{
    ASSERT_TRUE(platform::set_host_setting("locale", "de-DE"));
    // March tells the full German name from the short one, and a day below ten shows that day_text
    // adds no leading zero.
    DateTime march = DateTime::from_fields({2000, 3, 5, 0, 0, 0.0});
    std::u16string out;
    DateTime::date_text(out, march, DateLength::long_form, DateParts::month_only, DateSource::picture);
    EXPECT_EQ(out, u"M\u00E4rz");
    DateTime::date_text(out, march, DateLength::short_form, DateParts::month_only, DateSource::picture);
    EXPECT_EQ(out, u"Mrz");
    DateTime::day_text(march, out);
    EXPECT_EQ(out, u"5");
}

TEST_F(DateTimeTest, a_value_without_a_date_gives_an_empty_date_text)
{
    // Starts with text in it, so the check shows that it is emptied and not just left alone.
    std::u16string out = u"old";
    DateTime::locale_date_text(DateTime(-5), out, DateLength::long_form);
    EXPECT_EQ(out, u"");
}

TEST_F(DateTimeTest, stopwatch_measures_in_seconds_from_the_tick_count)
{
    ASSERT_TRUE(platform::set_host_setting("tick_frozen_ms", "1000"));
    Stopwatch watch;
    EXPECT_EQ(tick_now(), 1000u);
    ASSERT_TRUE(platform::set_host_setting("tick_frozen_ms", "3500"));
    EXPECT_DOUBLE_EQ(watch.elapsed(), 2.5);
    // The lap returns the 2.5 seconds from tick 1000 to 3500 and starts a new span, so elapsed is
    // zero right after it.
    EXPECT_DOUBLE_EQ(watch.lap(), 2.5);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.0);
    ASSERT_TRUE(platform::set_host_setting("tick_frozen_ms", "4000"));
    // Restart returns the tick count in milliseconds, 4000, and not the 0.5 seconds passed since
    // the lap.
    EXPECT_DOUBLE_EQ(watch.restart(), 4000.0);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.0);
}

// Guards the negative duration of a stopwatch whose span crosses the wrap of the tick count.
TEST_F(DateTimeTest, stopwatch_spans_the_wrap_of_the_tick_count)
{
    // The count wraps at 4294967296, which is 296 ms after the start; 216 ms more make the 512 ms
    // expected.
    ASSERT_TRUE(platform::set_host_setting("tick_frozen_ms", "4294967000"));
    Stopwatch watch;
    ASSERT_TRUE(platform::set_host_setting("tick_frozen_ms", "216"));
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.512);
    EXPECT_DOUBLE_EQ(watch.lap(), 0.512);
}
