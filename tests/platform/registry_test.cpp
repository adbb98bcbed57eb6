/*
 * Checks the registry calls on a device root: names matched without case, buffer sizes, path
 * rules, access rights, handle life, and sharing between threads and processes. The helpers create
 * keys and move typed values, recording a failure themselves, so the tests can state just the rule
 * in question. Values live in a SQLite database in the host folder, and a process may answer reads
 * from what it holds as long as a shared change counter is settled. The later tests drive that
 * counter through other processes, through a writer that stops halfway, and directly through
 * SharedGeneration.
 */
#include "platform/registry/registry.h"

#include "platform/device_root.h"
#include "platform/shared_generation.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <cstring>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using RegistryTest = test_support::DeviceRootTest;

// Creates the key or opens it if it is there, and the caller closes the handle. It uses EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failure the test goes
// on and the later calls report the bad handle.
HKEY create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
}

// A failed ASSERT here ends the helper and not the calling test, which goes on with the value
// unset.
void set_dword(HKEY key, const char16_t* name, DWORD value)
{
    ASSERT_EQ(
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
}

// Stores the terminator along with the text, as the size of a REG_SZ counts it. The copy is needed
// because a string_view need not be followed by a terminator. "default" becomes 8 units, or 16
// bytes.
void set_sz(HKEY key, const char16_t* name, std::u16string_view text)
{
    std::u16string with_terminator(text);
    with_terminator += u'\0';
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(with_terminator.data()),
                  static_cast<DWORD>(with_terminator.size() * 2)),
        ERROR_SUCCESS);
}

// The size passed in is the room in the buffer. A missing value is recorded as a failure and then
// read as 0, so a test that expects 0 still fails.
DWORD get_dword(HKEY key, const char16_t* name)
{
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    return value;
}

TEST_F(RegistryTest, keys_and_values_are_found_without_case_and_keep_their_case)
{
    DWORD disposition = 0;
    // The path ends in a separator here and has none when it is opened again below; both must name
    // the same key, as must the change of case.
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo\\", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    set_dword(key, u"LogLevel", 3);
    RegCloseKey(key);

    HKEY again = create(HKEY_CURRENT_USER, u"SOFTWARE\\hemlo", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(get_dword(again, u"loglevel"), 3u);

    char16_t name[32];
    DWORD length = 32;
    // The length goes in as the room in units and comes out as the length without the terminator,
    // 8 for LogLevel. The name comes back as it was first written, although it was looked up in
    // lower case.
    ASSERT_EQ(RegEnumValue(again, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name, length), u"LogLevel");
    RegCloseKey(again);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // The previous call has overwritten the length, so the full room is set again before the next
    // one.
    length = 32;
    ASSERT_EQ(RegEnumKeyEx(software, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name, length), u"Hemlo");
    RegCloseKey(software);

    // The other roots are separate trees.
    HKEY other = nullptr;
    EXPECT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Hemlo", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, a_small_buffer_reports_the_size_and_type_needed)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    set_sz(key, u"Skin", u"default");

    BYTE probe[1];
    DWORD size = 1, type = 0;
    // Too small a buffer is an error, but the size and the type are still filled in, so the caller
    // can make room and ask again.
    EXPECT_EQ(RegQueryValueEx(key, u"Skin", nullptr, &type, probe, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(type, REG_SZ);

    size = 0;
    // Without a data pointer the call is a question about the size and succeeds, even though the
    // size passed in is 0.
    EXPECT_EQ(RegQueryValueEx(key, u"Skin", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);

    char16_t text[8];
    // The size still holds the 16 from the query above, which is exactly the room in text: 8 units
    // of 2 bytes.
    EXPECT_EQ(
        RegQueryValueEx(key, u"SKIN", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(text), u"default");

    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, probe, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"skin"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, u"Skin", nullptr, &type, probe, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"skin"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, probing_the_size_of_a_missing_value_gives_0)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    // Starts at 77 so that the 0 checked below must come from the call.
    DWORD size = 77, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    RegCloseKey(key);
}

// Where the host differs from the device on purpose, which keeps the bytes as stored
// (platform/README.md).
TEST_F(RegistryTest, a_text_stored_without_terminator_reads_back_with_one)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    const char16_t units[] = {u'a', u'b', u'c'};
    // sizeof units is 6 bytes, three letters and no terminator. Reading gives 8 bytes, as one unit
    // is added.
    ASSERT_EQ(RegSetValueEx(key, u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(units), sizeof units),
        ERROR_SUCCESS);
    // A text of no bytes at all is accepted with a null pointer and reads back as a lone
    // terminator, 2 bytes.
    ASSERT_EQ(RegSetValueEx(key, u"Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);

    // Filled with x so that a terminator found after the call was written by it and was not there
    // by chance.
    char16_t text[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(
        RegQueryValueEx(key, u"Raw", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    // Compares 4 units with explicit lengths; without them the literal would end at its first zero
    // and the added terminator would not be checked.
    EXPECT_EQ(std::u16string(text, 4), std::u16string(u"abc\0", 4));
    size = sizeof text;
    ASSERT_EQ(
        RegQueryValueEx(key, u"Empty", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(text[0], u'\0');
    RegCloseKey(key);
}

TEST_F(RegistryTest, a_key_path_with_a_leading_or_doubled_separator_names_no_key)
{
    // The forms refused are a leading separator, a doubled one in the middle or at the end, and a
    // lone one. Creating and opening must agree, or a key could be made that cannot be opened
    // again.
    for (const char16_t* path : {u"\\Software\\Hemlo", u"Software\\\\Hemlo", u"Software\\Hemlo\\\\", u"\\"}) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    }
    // One at the end is allowed, the reading the system's key paths rely on, where the device
    // leaves it open (platform/README.md).
    HKEY created = create(HKEY_CURRENT_USER, u"Software\\Hemlo\\");
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Hemlo", 0, KEY_READ, &opened), ERROR_SUCCESS);
    RegCloseKey(opened);
    RegCloseKey(created);
}

TEST_F(RegistryTest, a_key_opened_for_reading_refuses_writes_and_closed_keys_are_gone)
{
    // The rights asked for bind the handle even when the call has just created the key: KEY_READ
    // makes a key that this handle cannot write to.
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo", KEY_READ);
    DWORD value = 1;
    EXPECT_EQ(
        RegSetValueEx(key, u"Log", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close must report the handle as invalid, and so must a query through it, instead of
    // reaching whatever it stood for before.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, enumeration_runs_in_name_order_to_no_more_items)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo\\Corvane");
    // Written in the reverse of the expected order, so a listing in order of creation would not
    // pass.
    set_dword(key, u"lock", 1);
    set_sz(key, u"Language", u"en");
    set_dword(key, u"First", 0);
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[16];
        // Set anew in each round, since the call replaces it with the length of the name it found.
        DWORD length = 16;
        LONG rc = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // Also ends the test on any unexpected error; the loop has no other bound, and would run
        // on if the end were not reported.
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(name, length);
    }
    EXPECT_EQ(names, (std::vector<std::u16string> {u"First", u"Language", u"lock"}));

    char16_t tiny[3];
    DWORD length = 3;
    // Index 1 is Language, whose 8 units and terminator do not fit in 3.
    EXPECT_EQ(RegEnumValue(key, 1, tiny, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(RegistryTest, threads_share_the_connection_safely)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Each thread opens a handle of its own and writes a name of its own, Value0 to
            // Value3. What it reads back must therefore be what it has just written, whatever the
            // others do.
            HKEY own = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
            std::u16string name = u"Value" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            for (DWORD i = 0; i < 50; ++i) {
                set_dword(own, name.c_str(), i);
                EXPECT_EQ(get_dword(own, name.c_str()), i);
            }
            RegCloseKey(own);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Read through the handle opened before the threads started: the last of 50 rounds, counted
    // from 0, wrote 49.
    EXPECT_EQ(get_dword(key, u"Value3"), 49u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, values_cross_between_processes_on_one_root)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    set_dword(key, u"FromParent", 7);

    // The child works on the same root while the parent's key stays open. Its exit code says
    // whether it could read the parent's value, and its output is shown if not.
    auto child = test_support::run_role("read_parent_value_and_answer", device_root.path());
    ASSERT_EQ(child.exit_code, 0) << child.output;

    char16_t text[16] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key, u"fromchild", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(text), u"hello");
    RegCloseKey(key);
}

// Processes that opened a new root at the same moment failed to switch its database to WAL
// ("database is locked") and lost their first write; every one of them must write.
TEST_F(RegistryTest, processes_opening_a_new_root_at_once_all_write)
{
    constexpr int rounds = 12;
    constexpr int writers = 16;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new root in each round, since the race is in the first opening of a database; on a
        // root used before it would no longer occur.
        test_support::TempDeviceRoot fresh;
        // The children answer with true when both the key and the value were written, and the
        // number of those that did not is added up over the rounds.
        failed += test_support::failures_of_children_at_once(writers, [](int i) {
            HKEY key = nullptr;
            DWORD value = static_cast<DWORD>(i);
            std::u16string name = u"Writer" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            return RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr)
                == ERROR_SUCCESS
                && RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4)
                == ERROR_SUCCESS;
        });
        HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
        for (int i = 0; i < writers; ++i) {
            std::u16string name = u"Writer" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            // No writer stores 99, as their values run from 0 to 15, so a value left untouched is
            // noticed even if the call reports success.
            DWORD value = 99, size = 4;
            EXPECT_EQ(
                RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
        RegCloseKey(key);
    }
    // The rounds ran on roots of their own, so the fixture's root is made the current one again
    // before the test ends.
    set_device_root(device_root.path());
    EXPECT_EQ(failed, 0);
}

TEST_F(RegistryTest, a_write_in_another_process_is_seen_by_the_next_read)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    set_dword(key, u"Kept", 1);
    set_dword(key, u"Gone", 1);
    // Read first, so that this process has all three values, the missing one too, at hand.
    EXPECT_EQ(get_dword(key, u"Kept"), 1u);
    EXPECT_EQ(get_dword(key, u"Gone"), 1u);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"Added", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    auto child = test_support::run_role("overwrite_delete_and_add_values", device_root.path());
    ASSERT_EQ(child.exit_code, 0) << child.output;

    // The handle was opened before the child ran and is not opened anew: the change from 1 to 2,
    // the deletion and the new value must all show through it.
    EXPECT_EQ(get_dword(key, u"kept"), 2u);
    EXPECT_EQ(RegQueryValueEx(key, u"Gone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, u"Added", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    RegCloseKey(key);
}

// A writer that died after its commit but before it counted the change as done leaves the
// count unsettled; readers must then go back to the database rather than trust what they hold.
TEST_F(RegistryTest, a_change_left_unfinished_by_a_dead_writer_sends_reads_to_the_database)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    set_dword(key, u"Level", 1);
    EXPECT_EQ(get_dword(key, u"Level"), 1u);

    // Maps the counter file that the registry itself uses. Beginning a change and not ending it
    // leaves the file as a writer that died halfway would.
    SharedGeneration counts(host_dir() / "registry.generation");
    counts.begin_change();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((host_dir() / "registry.db").c_str(), &db), SQLITE_OK);
    // Waits up to 5 seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // Goes straight to the database, so the registry code of this process learns nothing of the
    // write. The blob is the DWORD 5 with its low byte first, and the folded column holds the name
    // in lower case.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE reg_values SET data = x'05000000' WHERE folded = 'level'", nullptr,
                  nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    // A 1 here would be the value read earlier and kept; 5 can only come from the database.
    EXPECT_EQ(get_dword(key, u"Level"), 5u);

    // The next writer settles the count, and reads are kept again from then on.
    set_dword(key, u"Level", 6);
    EXPECT_TRUE(registry_changes().has_value());
    EXPECT_EQ(get_dword(key, u"Level"), 6u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, a_closed_handle_stays_closed_when_its_slot_is_used_again)
{
    HKEY first = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    HKEY second = create(HKEY_CURRENT_USER, u"Software\\Hemlo");
    // The new handle must differ even if it takes the slot of the closed one, or old copies of the
    // first would silently reach the second key.
    EXPECT_NE(first, second);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(first, u"Any", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // Closing the old handle again must fail without touching the second, which the successful
    // close below confirms.
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
}

using SharedGenerationTest = test_support::DeviceRootTest;

// Two mappings of one file stand for two processes: what the writer counts, the reader must see
// without opening the file again.
TEST_F(SharedGenerationTest, counts_changes_seen_by_every_mapping_and_settles_one_left_unfinished)
{
    const auto file = host_dir() / "test.generation";
    SharedGeneration writer(file);
    SharedGeneration reader(file);
    EXPECT_EQ(reader.stable(), 0u);
    writer.begin_change();
    EXPECT_EQ(reader.stable(), std::nullopt) << "nothing read during a change may be kept";
    writer.end_change();
    EXPECT_EQ(reader.stable(), 1u);

    writer.begin_change();
    // The writer dies here; the next one, holding the writers' lock, settles the count.
    SharedGeneration next(file);
    // Opening the file does not settle the count; that takes a whole change by the next writer.
    EXPECT_EQ(reader.stable(), std::nullopt);
    next.begin_change();
    next.end_change();
    ASSERT_TRUE(reader.stable().has_value());
    // One change was finished before, so the one left open would have ended at 2. The settled
    // count must lie above that, so that nothing kept under an earlier count is taken as current.
    EXPECT_GT(*reader.stable(), 2u);
}

// Without a file to map, the counter gives no number that a reader could keep values under.
// Beginning and ending a change must still be harmless, as writers call them without knowing.
TEST(SharedGeneration, a_counter_that_cannot_be_mapped_is_never_stable)
{
    SharedGeneration missing("/nonexistent-folder/x.generation");
    EXPECT_EQ(missing.stable(), std::nullopt);
    missing.begin_change();
    missing.end_change();
    EXPECT_EQ(missing.stable(), std::nullopt);
}

} // namespace
