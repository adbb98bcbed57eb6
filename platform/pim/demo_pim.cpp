#include "platform/pim/demo_pim.h"

#include "platform/pim/pim_database.h"
#include "platform/pim/pim_seed.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// Ten million units make a second, so one unit is 100 nanoseconds. The long long type keeps
// products with an int day or minute count in 64 bits.
constexpr long long units_per_minute = 600'000'000;
constexpr long long units_per_day = 24 * 60 * units_per_minute;

// A file that cannot be opened puts the iterator at its end at once, so a missing photo gives an
// empty vector, the same as a contact listed without one.
std::vector<BYTE> read_photo(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::pair<CEPROPID, std::u16string>> fields_of(
    std::initializer_list<std::pair<const char*, std::u16string>> named)
{
    std::vector<std::pair<CEPROPID, std::u16string>> fields;
    for (const auto& [name, text] : named)
        fields.emplace_back(contact_field_id(name), text);
    return fields;
}

std::vector<ContactSeed> demo_contacts(const std::filesystem::path& photos)
{
    // Between them the contacts fill every kind of field: phones, mails, the web page, names
    // and the work ones; two have PNG photos, two JPEG photos and two none.
    return {
        {u"Ann", u"Berg", u"Lindqvist & Berg",
            fields_of({{"Mobile", u"+46 70 123 45 67"}, {"BusinessTel", u"+46 8 555 010 20"},
                {"Email1", u"ann.berg@example.com"}, {"JobTitle", u"Architect"}, {"Department", u"Design"}}),
            read_photo(photos / "ann.png")},
        {u"Bo", u"Nilsson", u"",
            fields_of({{"Mobile", u"+46 73 987 65 43"}, {"HomeTel", u"+46 8 555 777 12"},
                {"NickName", u"Bosse"}, {"Email2", u"bo@example.org"}}),
            read_photo(photos / "bo.jpg")},
        {u"Carla", u"Moreno", u"Harbour Clinic",
            fields_of({{"BusinessTel", u"+34 91 555 23 23"}, {"Business2Tel", u"+34 91 555 23 24"},
                {"BusinessFax", u"+34 91 555 23 99"}, {"AssistantName", u"Jordi"},
                {"AssistantTel", u"+34 91 555 23 30"}, {"WebPage", u"https://clinic.example.com"}}),
            read_photo(photos / "carla.png")},
        {u"Dev", u"Patel", u"",
            fields_of({{"Mobile", u"+44 7700 900123"}, {"CarTel", u"+44 7700 900456"}, {"MiddleName", u"Raj"},
                {"Email1", u"dev.patel@example.net"}, {"Email3", u"dev@home.example.net"}}),
            read_photo(photos / "dev.jpg")},
        {u"Eva", u"Kowalski", u"Northwind Radio",
            fields_of({{"RadioTel", u"+48 22 555 01 01"}, {"CompanyMainTel", u"+48 22 555 00 00"},
                {"PagerNumber", u"+48 22 555 01 99"}, {"Home2Tel", u"+48 22 555 44 11"},
                {"HomeFax", u"+48 22 555 44 12"}, {"Suffix", u"Jr."}, {"FileAs", u"Kowalski, Eva"}}),
            {}},
        {u"", u"", u"Corvane Support", fields_of({{"CompanyMainTel", u"+1 555 0100"}}), {}},
    };
}

struct Today {
    long long midnight = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    // 0 = Sunday.
    int weekday = 0;
};

AppointmentSeed timed(std::u16string subject, long long start, int minutes)
{
    AppointmentSeed appointment;
    appointment.subject = std::move(subject);
    appointment.start = start;
    appointment.end = start + minutes * units_per_minute;
    return appointment;
}

// The end is the midnight after the last day: days = 2 ends 48 hours after the start.
AppointmentSeed all_day(std::u16string subject, long long midnight, int days = 1)
{
    AppointmentSeed appointment;
    appointment.subject = std::move(subject);
    appointment.start = midnight;
    appointment.end = midnight + days * units_per_day;
    appointment.all_day = true;
    return appointment;
}

long long at(const Today& today, int day_offset, int hour, int minute)
{
    return today.midnight + day_offset * units_per_day + (hour * 60 + minute) * units_per_minute;
}

std::vector<AppointmentSeed> demo_appointments(const Today& today)
{
    // The weekday of today in the month: the 1st to 4th, or 5 for one in the last days.
    const int instance = (today.day - 1) / 7 + 1;
    const int weekday_bit = 1 << today.weekday;

    auto stand_up = timed(u"Stand-up", at(today, 0, 9, 30), 15);
    stand_up.recurrence_type = RecurrenceType::daily;

    auto lunch = timed(u"Team lunch", at(today, 0, 12, 30), 60);
    lunch.recurrence_type = RecurrenceType::weekly;
    lunch.weekday_mask = weekday_bit;

    auto swimming = timed(u"Swimming course", at(today, 1, 18, 0), 45);
    swimming.recurrence_type = RecurrenceType::weekly;
    swimming.weekday_mask = 1 << (today.weekday + 1) % 7;
    swimming.occurrences = 8;
    swimming.until = at(today, 1 + 7 * 7, 18, 0);

    auto rent = all_day(u"Rent due", today.midnight);
    rent.recurrence_type = RecurrenceType::monthly_on_day;
    rent.day_of_month = today.day;

    auto book_club = timed(u"Book club", at(today, 0, 19, 0), 120);
    book_club.recurrence_type = RecurrenceType::monthly_on_nth_weekday;
    book_club.weekday_mask = weekday_bit;
    book_club.instance = instance;

    auto anniversary = all_day(u"Anniversary", today.midnight);
    anniversary.recurrence_type = RecurrenceType::yearly_on_day;
    anniversary.day_of_month = today.day;
    anniversary.month_of_year = today.month;

    auto festival = timed(u"Harbour festival", at(today, 0, 10, 0), 6 * 60);
    festival.recurrence_type = RecurrenceType::yearly_on_nth_weekday;
    festival.weekday_mask = weekday_bit;
    festival.instance = instance;
    festival.month_of_year = today.month;

    return {stand_up, lunch, swimming, rent, book_club, anniversary, festival,
        timed(u"Dentist", at(today, 1, 15, 0), 30), timed(u"Night train", at(today, 0, 22, 30), 7 * 60 + 45),
        all_day(u"Conference", today.midnight + 2 * units_per_day, 2)};
}

// The host's date: a root being laid out has no clock settings yet, and the device's clock
// cannot be asked while the root is made.
std::optional<Today> today()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local))
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so both are shifted; tm_wday already has 0 for
    // Sunday, as Today does.
    auto midnight = local_time_count(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    if (!midnight)
        return std::nullopt;
    return Today {*midnight, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

} // namespace

void seed_demo_pim(const std::filesystem::path& root, const std::filesystem::path& photo_folder)
{
    auto store = PimDatabase::open_file(root / ".host" / "pim.db");
    if (!store)
        return;
    for (const auto& contact : demo_contacts(photo_folder))
        store->add_item(olFolderContacts, contact_values(contact));
    // The contacts have been added before the date is asked for, so they do not depend on the
    // clock.
    if (auto date = today()) {
        for (const auto& appointment : demo_appointments(*date))
            store->add_item(olFolderCalendar, appointment_values(appointment));
    }
}

} // namespace platform
