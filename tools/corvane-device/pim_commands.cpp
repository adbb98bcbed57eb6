/*
 * Adds, lists and removes contacts and appointments in the device's PIM store from the command
 * line. An add command parses and checks its options, fills a ContactSeed or AppointmentSeed and
 * hands the values made from it to add_pim_item; that call comes last, so a wrong option adds
 * nothing. Listing reads the records of a folder through find, text_of and number_of, which give
 * null, empty text or 0 for a missing property. Removal first looks for the ID in the folder of
 * its own kind.
 */
#include "commands.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_seed.h"
#include "platform/pim/pim_store.h"
#include "platform/state/clock.h"
#include "platform/utf16.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace device_tool {

using namespace platform;

namespace {

// A photo file larger than this is refused; the imaging component refuses larger streams too.
constexpr std::uintmax_t largest_photo_bytes = 16 * 1024 * 1024;

// The options of a command: "--name VALUE" pairs and the switches that take no value.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> switches;
    std::vector<std::string> rest;

    bool has(const std::string& name) const
    {
        return values.contains(name) || std::find(switches.begin(), switches.end(), name) != switches.end();
    }
    const std::string* value(const std::string& name) const
    {
        auto found = values.find(name);
        return found == values.end() ? nullptr : &found->second;
    }
};

// Sorts the words into options with values, switches and the rest, and returns none once it has
// printed a usage error. The caller judges the rest: remove_item wants one ID there, while the add
// commands want it empty.
std::optional<Options> read_options(const Arguments& args, const std::vector<std::string>& with_value,
    const std::vector<std::string>& switches)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word.rfind("--", 0) != 0) {
            options.rest.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
            options.switches.push_back(name);
            continue;
        }
        if (std::find(with_value.begin(), with_value.end(), name) == with_value.end()) {
            usage_error("unknown option " + word);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            usage_error(word + " needs a value");
            return std::nullopt;
        }
        // The next word is the value even when it starts with dashes: "--first --last" sets first
        // to "--last". A repeated option keeps its last value.
        options.values[name] = args[++i];
    }
    return options;
}

ChangeOrigin origin_of(const Options& options)
{
    return options.has("remote") ? ChangeOrigin::desktop : ChangeOrigin::device;
}

// 0 is refused because add_pim_item returns it for failure, so it names no item. The upper bound
// is the largest 32-bit value, which keeps the cast from cutting anything off. "12a", "-1" and
// empty text give none too.
std::optional<CEOID> oid_of(const std::string& text)
{
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<CEOID>(value);
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DDTHH:MM", local time.
std::optional<long long> time_of(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char separator = 0;
    char extra = 0;
    int matched = std::sscanf(
        text.c_str(), "%4d-%2d-%2d%c%2d:%2d%c", &year, &month, &day, &separator, &hour, &minute, &extra);
    // The count of matches tells the forms apart: a bare date gives 3 and leaves the time at
    // midnight, a date with hour and minute gives 6, and a tail after the minutes fills extra and
    // gives 7. An hour without minutes stops at 5 and is refused.
    if (matched != 3 && !(matched == 6 && (separator == ' ' || separator == 'T')))
        return std::nullopt;
    return local_time_count(year, month, day, hour, minute);
}

// Splits the count into the two 32-bit halves of a FILETIME and prints the fields with no time
// zone step, in keeping with the local time that time_of takes. A missing property arrives as 0,
// which FILETIME places at the start of 1601.
std::string time_text(long long count)
{
    FILETIME file_time {
        static_cast<DWORD>(count), static_cast<DWORD>(static_cast<unsigned long long>(count) >> 32)};
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(&file_time, &fields))
        return "?";
    // Five 16-bit fields of at most 5 digits and 4 separators make 29 characters, so 32 hold the
    // longest text and its final zero.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", fields.wYear, fields.wMonth, fields.wDay,
        fields.wHour, fields.wMinute);
    return text;
}

// Returns the first value with this id as a pointer into the record, which must not be used once
// the record is gone.
const PimValue* find(const PimRecord& record, CEPROPID id)
{
    for (const auto& value : record.values) {
        if (value.id == id)
            return &value;
    }
    return nullptr;
}

// A missing property and an empty text give the same result; a caller that has to tell them apart
// asks find first, as list_contacts does for the contact fields.
std::string text_of(const PimRecord& record, CEPROPID id)
{
    const PimValue* value = find(record, id);
    return value ? utf16_to_utf8(value->text()) : std::string();
}

long long number_of(const PimRecord& record, CEPROPID id)
{
    const PimValue* value = find(record, id);
    return value ? value->number : 0;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

int report_change(bool done, const char* what, CEOID oid)
{
    if (!done) {
        std::fprintf(stderr, "corvane-device: no %s with id %u\n", what, oid);
        return exit_failed;
    }
    std::printf("%s %u removed\n", what, oid);
    return 0;
}

int remove_item(const Arguments& args, const char* what, int folder)
{
    auto options = read_options(args, {}, {"remote"});
    if (!options)
        return exit_usage;
    std::optional<CEOID> oid;
    if (options->rest.size() != 1 || !(oid = oid_of(options->rest[0])))
        return usage_error(std::string("pim ") + what + " remove needs one ID");
    // remove_pim_item is given no folder, so without this search "pim contact remove 7" could
    // reach an appointment with ID 7. An ID that is not listed and a removal that fails give the
    // same message and exit code.
    for (const auto& record : list_pim_items(folder)) {
        if (record.oid == *oid)
            return report_change(remove_pim_item(*oid, origin_of(*options)), what, *oid);
    }
    return report_change(false, what, *oid);
}

// --- contacts ---

std::vector<std::string> contact_options()
{
    std::vector<std::string> names = {"first", "last", "company", "photo"};
    // read_options compares names exactly, so the table's names are lowered here; add_contact must
    // lower them the same way to find the values again.
    for (const auto& field : contact_field_properties)
        names.push_back(lower(field.name));
    return names;
}

bool read_photo(const std::string& path, std::vector<BYTE>& bytes)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // error is tested first, because file_size returns the largest possible number when it fails.
    // Testing the size before reading keeps a huge file out of memory.
    if (error || size > largest_photo_bytes) {
        std::fprintf(stderr, "corvane-device: photo %s %s\n", path.c_str(),
            error ? "cannot be read" : "is larger than 16 MiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file with content that does not open yields no bytes, and one that changes its length in
    // the meantime yields another count; both are caught here.
    if (bytes.size() != size) {
        std::fprintf(stderr, "corvane-device: photo %s cannot be read\n", path.c_str());
        return false;
    }
    return true;
}

// The text of an option, when given; false after an error.
bool take_text(const Options& options, const std::string& name, std::u16string& out)
{
    // An option that was not given counts as success and leaves out untouched.
    const auto* text = options.value(name);
    if (!text)
        return true;
    auto wide = wide_argument(*text, "--" + name);
    if (!wide)
        return false;
    out = std::move(*wide);
    return true;
}

int add_contact(const Arguments& args)
{
    auto options = read_options(args, contact_options(), {"remote"});
    if (!options)
        return exit_usage;
    if (!options->rest.empty())
        return usage_error("pim contact add takes options only: " + options->rest[0]);
    ContactSeed contact;
    if (!take_text(*options, "first", contact.first_name) || !take_text(*options, "last", contact.last_name)
        || !take_text(*options, "company", contact.company))
        return exit_usage;
    for (const auto& field : contact_field_properties) {
        std::u16string text;
        std::string name = lower(field.name);
        if (!take_text(*options, name, text))
            return exit_usage;
        // text is empty both for an option not given and for one given as "", so the option itself
        // is asked: an explicit empty value still adds the field.
        if (options->value(name))
            contact.fields.emplace_back(field.id, std::move(text));
    }
    if (const auto* photo = options->value("photo"); photo && !read_photo(*photo, contact.photo))
        return exit_failed;
    CEOID oid = add_pim_item(olFolderContacts, contact_values(contact), origin_of(*options));
    if (oid == 0) {
        std::fprintf(stderr, "corvane-device: the PIM store cannot be written\n");
        return exit_failed;
    }
    std::printf("contact %u added\n", oid);
    return 0;
}

int list_contacts(const Arguments& args)
{
    if (!args.empty())
        return usage_error("pim contact list takes no arguments");
    for (const auto& record : list_pim_items(olFolderContacts)) {
        // These columns are printed even when they are empty, so their positions stay fixed; the
        // ones after them are optional and carry their names.
        std::printf("%u\t%s\t%s\t%s", record.oid, text_of(record, PIMPR_FIRST_NAME).c_str(),
            text_of(record, PIMPR_LAST_NAME).c_str(), text_of(record, PIMPR_COMPANY_NAME).c_str());
        for (const auto& field : contact_field_properties) {
            if (find(record, field.id))
                std::printf("\t%s=%s", field.name, text_of(record, field.id).c_str());
        }
        if (const auto* photo = find(record, PIMPR_PICTURE))
            std::printf("\tphoto=%zu bytes", photo->data.size());
        std::printf("\n");
    }
    return 0;
}

// --- appointments ---

struct RecurrenceName {
    const char* name;
    RecurrenceType type;
};
// take_pattern searches this table by name and recurrence_name searches it by type. A new pattern
// needs an entry here, and one in pattern_needs if it depends on other options; the error message
// and the usage text spell the names out separately.
constexpr RecurrenceName recurrence_names[]
    = {{"daily", RecurrenceType::daily}, {"weekly", RecurrenceType::weekly},
        {"monthly", RecurrenceType::monthly_on_day}, {"monthly-nth", RecurrenceType::monthly_on_nth_weekday},
        {"yearly", RecurrenceType::yearly_on_day}, {"yearly-nth", RecurrenceType::yearly_on_nth_weekday}};

// The position of a name is its bit in the mask, so the order must not change.
const char* const weekday_names[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

std::optional<int> weekday_mask_of(const std::string& list)
{
    // Bit 0 is sun and bit 6 is sat: "mon,wed,fri" gives 2 + 8 + 32 = 42. Case does not matter,
    // and a day named twice sets the same bit again.
    int mask = 0;
    std::size_t start = 0;
    // The test is <= so that a trailing comma is noticed: after "mon," start and size are both 4,
    // and the empty day that follows is refused as unknown. An empty list is refused the same way.
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        std::string day
            = lower(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        bool known = false;
        for (int i = 0; i < 7; ++i) {
            if (day == weekday_names[i]) {
                mask |= 1 << i;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return mask;
}

// A number option of a pattern and the values a phone's calendar stores for it.
struct PatternNumber {
    const char* name;
    // The member of the seed that receives the number, so that one loop in take_numbers can fill
    // them all.
    int AppointmentSeed::*field;
    int low;
    int high;
    const char* range;
};

// Each name must also stand in pattern_options, or read_options refuses it. The high bounds fit an
// int, 0x7FFFFFFF being the largest of 32 bits, so the cast in take_numbers keeps the value.
constexpr PatternNumber pattern_numbers[] = {
    {"interval", &AppointmentSeed::interval, 1, 0x7FFFFFFF, "1 or more"},
    {"day", &AppointmentSeed::day_of_month, 1, 31, "1 to 31"},
    {"instance", &AppointmentSeed::instance, 1, 5, "1 to 4 or last"},
    {"month", &AppointmentSeed::month_of_year, 1, 12, "1 to 12"},
    {"occurrences", &AppointmentSeed::occurrences, 1, 0x7FFFFFFF, "1 or more"},
};

// What each kind of pattern cannot do without: the rules would never find its day.
struct PatternNeeds {
    platform::RecurrenceType type;
    std::vector<std::string> options;
};

// daily has no entry, so the check finds nothing to demand of it and passes.
const PatternNeeds pattern_needs[] = {
    {platform::RecurrenceType::weekly, {"days"}},
    {platform::RecurrenceType::monthly_on_day, {"day"}},
    {platform::RecurrenceType::monthly_on_nth_weekday, {"days", "instance"}},
    {platform::RecurrenceType::yearly_on_day, {"day", "month"}},
    {platform::RecurrenceType::yearly_on_nth_weekday, {"days", "instance", "month"}},
};

// The number options of the pattern, each within what a phone's calendar stores; false after a
// usage error.
bool take_numbers(const Options& options, AppointmentSeed& appointment)
{
    for (const auto& number : pattern_numbers) {
        const auto* text = options.value(number.name);
        if (!text)
            continue;
        // The word last is stored as instance 5 without going through number_in; for the other
        // options it is refused because it is not a number.
        const bool last = std::string(number.name) == "instance" && *text == "last";
        const auto value = last ? std::optional<long long>(5) : number_in(*text, number.low, number.high);
        if (!value) {
            usage_error(std::string("--") + number.name + " is " + number.range + ", not " + *text);
            return false;
        }
        appointment.*number.field = static_cast<int>(*value);
    }
    return true;
}

bool has_what_the_pattern_needs(
    const Options& options, const std::string& name, platform::RecurrenceType type)
{
    for (const auto& needs : pattern_needs) {
        if (needs.type != type)
            continue;
        for (const auto& option : needs.options) {
            if (!options.value(option)) {
                usage_error("--recurrence " + name + " needs --" + option);
                return false;
            }
        }
    }
    return true;
}

// The recurrence pattern of the options; false after a usage error.
bool take_pattern(const Options& options, AppointmentSeed& appointment)
{
    // The caller must have seen --recurrence, as the pointer is read without a test, and must have
    // set appointment.start, which --until is compared with below.
    const std::string& name = *options.value("recurrence");
    for (const auto& candidate : recurrence_names) {
        if (name == candidate.name)
            appointment.recurrence_type = candidate.type;
    }
    if (!appointment.recurrence_type) {
        usage_error("--recurrence is one of daily, weekly, monthly, monthly-nth, yearly, yearly-nth");
        return false;
    }
    // Missing options are reported before wrong values: "--recurrence monthly-nth --days xyz" is
    // first told that --instance is needed.
    if (!has_what_the_pattern_needs(options, name, *appointment.recurrence_type))
        return false;
    if (const auto* days = options.value("days")) {
        auto mask = weekday_mask_of(*days);
        if (!mask) {
            usage_error("--days is a list of sun, mon, tue, wed, thu, fri, sat");
            return false;
        }
        appointment.weekday_mask = *mask;
    }
    if (!take_numbers(options, appointment))
        return false;
    if (const auto* until = options.value("until")) {
        appointment.until = time_of(*until);
        if (!appointment.until) {
            usage_error("--until needs a time YYYY-MM-DD[ HH:MM]");
            return false;
        }
        // A date without a time means midnight, so with a start at 09:00 the earliest bare date
        // that passes is the next day. Equal times pass.
        if (*appointment.until < appointment.start) {
            usage_error("--until is a time not before --start, not " + *until);
            return false;
        }
    }
    return true;
}

// add_appointment uses this list twice, to accept the options and to refuse them without
// --recurrence, so a new pattern option belongs here.
const std::vector<std::string> pattern_options
    = {"interval", "days", "day", "instance", "month", "until", "occurrences"};

int add_appointment(const Arguments& args)
{
    std::vector<std::string> names = {"subject", "start", "end", "recurrence"};
    names.insert(names.end(), pattern_options.begin(), pattern_options.end());
    auto options = read_options(args, names, {"all-day", "remote"});
    if (!options)
        return exit_usage;
    if (!options->rest.empty())
        return usage_error("pim appointment add takes options only: " + options->rest[0]);
    // take_pattern runs only when --recurrence is given, so without this check a lone pattern
    // option would be dropped in silence.
    for (const auto& name : pattern_options) {
        if (options->value(name) && !options->value("recurrence"))
            return usage_error("--" + name + " belongs to a pattern: it needs --recurrence");
    }
    const auto* start_text = options->value("start");
    const auto* end_text = options->value("end");
    if (!start_text || !end_text)
        return usage_error("pim appointment add needs --start and --end");
    auto start = time_of(*start_text);
    auto end = time_of(*end_text);
    // Both times must be known to be set before they are compared. An end equal to the start
    // passes.
    if (!start || !end || *end < *start)
        return usage_error("--start and --end are times YYYY-MM-DD[ HH:MM], the end not before the start");
    AppointmentSeed appointment;
    appointment.start = *start;
    appointment.end = *end;
    appointment.all_day = options->has("all-day");
    if (!take_text(*options, "subject", appointment.subject))
        return exit_usage;
    if (options->value("recurrence") && !take_pattern(*options, appointment))
        return exit_usage;
    CEOID oid = add_pim_item(olFolderCalendar, appointment_values(appointment), origin_of(*options));
    if (oid == 0) {
        std::fprintf(stderr, "corvane-device: the PIM store cannot be written\n");
        return exit_failed;
    }
    std::printf("appointment %u added\n", oid);
    return 0;
}

// The type comes from the store as a plain number, so one that the table lacks is possible and is
// shown as "other".
const char* recurrence_name(long long type)
{
    for (const auto& candidate : recurrence_names) {
        if (static_cast<long long>(candidate.type) == type)
            return candidate.name;
    }
    return "other";
}

int list_appointments(const Arguments& args)
{
    if (!args.empty())
        return usage_error("pim appointment list takes no arguments");
    for (const auto& record : list_pim_items(olFolderCalendar)) {
        std::printf("%u\t%s\t%s\t%s", record.oid, time_text(number_of(record, PIMPR_START)).c_str(),
            time_text(number_of(record, PIMPR_END)).c_str(), text_of(record, PIMPR_SUBJECT).c_str());
        if (number_of(record, PIMPR_ALL_DAY_EVENT))
            std::printf("\tall-day");
        // The pattern is printed as its stored numbers: days=42 stands for mon, wed and fri.
        if (number_of(record, PIMPR_IS_RECURRING)) {
            std::printf("\t%s interval=%lld days=%lld day=%lld instance=%lld month=%lld",
                recurrence_name(number_of(record, PIMPR_RECURRENCE_TYPE)), number_of(record, PIMPR_INTERVAL),
                number_of(record, PIMPR_DAYS_OF_WEEK_MASK), number_of(record, PIMPR_DAY_OF_MONTH),
                number_of(record, PIMPR_INSTANCE), number_of(record, PIMPR_MONTH_OF_YEAR));
            if (!number_of(record, PIMPR_NO_END_DATE))
                std::printf(" until=%s", time_text(number_of(record, PIMPR_PATTERN_END_DATE)).c_str());
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

std::vector<Command> pim_commands()
{
    // No entry's words begin another's, so find_command picks the same one in whatever order they
    // stand. The usage texts are separate from the lists given to read_options, so a new option
    // has to be added to both.
    return {
        {{"pim", "contact", "add"},
            "[--first T] [--last T] [--company T] [--mobile T] [--email1 T] [--FIELD T]... [--photo FILE] "
            "[--remote]   (FIELD: any contact field, e.g. hometel, webpage, jobtitle)",
            add_contact},
        {{"pim", "contact", "list"}, "", list_contacts},
        {{"pim", "contact", "remove"}, "ID [--remote]",
            [](const Arguments& args) { return remove_item(args, "contact", olFolderContacts); }},
        {{"pim", "appointment", "add"},
            "--start TIME --end TIME [--subject T] [--all-day] [--recurrence "
            "daily|weekly|monthly|monthly-nth|"
            "yearly|yearly-nth [--interval N] [--days sun,mon,...] [--day 1-31] [--instance 1-4|last] "
            "[--month 1-12] [--until TIME] [--occurrences N]] [--remote]   (TIME: YYYY-MM-DD[ HH:MM]; "
            "--remote: a desktop sync)",
            add_appointment},
        {{"pim", "appointment", "list"}, "", list_appointments},
        {{"pim", "appointment", "remove"}, "ID [--remote]",
            [](const Arguments& args) { return remove_item(args, "appointment", olFolderCalendar); }},
    };
}

} // namespace device_tool
