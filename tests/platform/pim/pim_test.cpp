/*
 * Drives the PIM objects from both ends: items enter, change and leave the store through
 * add_pim_item, change_pim_item and remove_pim_item, and are read through application, folder,
 * item and stream objects. The fixture creates an application that isn't logged on yet, so a test
 * that wants folders or items calls Logon first, with a window if it wants change messages. Those
 * messages are posted, caught by recording_proc in a vector shared by the tests, and seen only
 * after pump has run. Objects come out through raw pointers and are the caller's to release, which
 * PimRef does.
 */
#include "platform/pim/pim.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/fs/files.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_store.h"
#include "platform/sqlite_statement.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Posted {
    UINT message = 0;
    WPARAM oid = 0;
    LPARAM folder = 0;
};
// Global because a window procedure is a plain function and has no way to the running test. SetUp
// empties it, so nothing carries over from one test to the next.
std::vector<Posted> posted;

LRESULT recording_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range check needs the PIM messages to be numbered in one run between these two
    // constants; one numbered outside it would go unrecorded.
    if (message >= PIM_ITEM_CREATED_LOCAL && message <= PIM_ITEM_CHANGED_REMOTE)
        posted.push_back({message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Empties the thread's queue without waiting. A check that nothing arrived also needs this call
// first, or it would pass with the message still in the queue.
void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class PimTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        posted.clear();
        ASSERT_EQ(create_pim_application(&made), S_OK);
        app.reset(made);
    }

    // Needs a logged-on application. The reference is often a temporary that is released at the
    // end of the statement, so the items taken from a folder have to outlive the folder object.
    PimRef<PimFolder> folder(int id)
    {
        PimFolder* out = nullptr;
        EXPECT_EQ(app->GetDefaultFolder(id, &out), S_OK);
        return PimRef<PimFolder>(out);
    }

    HWND make_window()
    {
        WNDCLASS wc;
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = u"PimTestWindow";
        RegisterClass(&wc);
        HWND window
            = CreateWindowEx(0, u"PimTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // Kept for TearDown to destroy. A test that destroys its window itself has to take it off
        // this list.
        windows.push_back(window);
        return window;
    }

    void TearDown() override
    {
        // The application goes first, while the window it may be logged on to still exists.
        app.reset();
        for (HWND window : windows)
            DestroyWindow(window);
    }

    // Only the place where create_pim_application puts its result; app owns the object, so this
    // pointer must not be released.
    PimApplication* made = nullptr;
    PimRef<PimApplication> app;
    std::vector<HWND> windows;
};

// The order fixes the places in the result: buffer[0] is the oid, [1] the first name, [2] the last
// name and [3] a number. The tests pass its length, 4, by hand, so a change here has to be
// followed there.
const CEPROPID asked[] = {PIMPR_OID, PIMPR_FIRST_NAME, PIMPR_LAST_NAME, 0x10370013};

TEST_F(PimTest, calls_before_logon_fail)
{
    PimFolder* out = nullptr;
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, &out), E_FAIL);
    PimItem* item = nullptr;
    EXPECT_EQ(app->GetItemFromOidEx(1, 0, &item), E_FAIL);
    // Logging off without a logon is an error too, not a call without effect.
    EXPECT_EQ(app->Logoff(), E_FAIL);
}

TEST_F(PimTest, items_are_counted_and_read_by_index_with_the_not_found_flag)
{
    add_pim_item(olFolderContacts, {PimValue::of_text(PIMPR_FIRST_NAME, u"Ann")}, ChangeOrigin::device);
    CEOID second = add_pim_item(olFolderContacts,
        {PimValue::of_text(PIMPR_FIRST_NAME, u"Bo"), PimValue::of_text(PIMPR_LAST_NAME, u"Lund"),
            PimValue::of_number(0x10370013, 7)},
        ChangeOrigin::device);
    // Sits in another folder and must not be counted below.
    add_pim_item(olFolderCalendar, {PimValue::of_text(PIMPR_SUBJECT, u"elsewhere")}, ChangeOrigin::device);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItems* made_items = nullptr;
    ASSERT_EQ(folder(olFolderContacts)->get_Items(&made_items), S_OK);
    PimRef<PimItems> items(made_items);
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);

    // With no buffer, a size of 0 and CEDB_ALLOWREALLOC, GetProps allocates from the given heap.
    // The same buffer is then passed on from call to call, and the caller frees it once at the
    // end.
    CEPROPVAL* buffer = nullptr;
    ULONG size = 0;
    // Indexes start at 1. Ann has no last name and no number, yet the call succeeds: a missing
    // value keeps its place in the result and is marked by its flag.
    ASSERT_EQ(items->GetProps(1, asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), S_OK);
    EXPECT_EQ(std::u16string(buffer[1].val.lpwstr), u"Ann");
    EXPECT_EQ(buffer[2].wFlags, CEDB_PROPNOTFOUND);
    EXPECT_EQ(buffer[3].wFlags, CEDB_PROPNOTFOUND);
    // The same buffer grows for the item with more values.
    ULONG first_size = size;
    ASSERT_EQ(items->GetProps(2, asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), S_OK);
    EXPECT_GT(size, first_size);
    EXPECT_EQ(buffer[0].val.ulVal, second);
    EXPECT_EQ(std::u16string(buffer[2].val.lpwstr), u"Lund");
    EXPECT_EQ(buffer[3].wFlags, 0);
    EXPECT_EQ(buffer[3].val.ulVal, 7u);
    // One past the two items. The buffer from the last good call still belongs to the test, which
    // frees it below.
    EXPECT_EQ(
        items->GetProps(3, asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), E_INVALIDARG);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, buffer));
}

// An item taken from the folder's snapshot reads the store only when its values are asked for,
// and answers as a looked-up item does once it is gone.
TEST_F(PimTest, the_items_of_a_snapshot_are_had_by_index_without_a_lookup)
{
    CEOID ann = add_pim_item(olFolderContacts,
        {PimValue::of_text(PIMPR_FIRST_NAME, u"Ann"), PimValue::of_bytes(PIMPR_PICTURE, {1, 2, 3})},
        ChangeOrigin::device);
    CEOID bo
        = add_pim_item(olFolderContacts, {PimValue::of_text(PIMPR_FIRST_NAME, u"Bo")}, ChangeOrigin::device);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItems* made_items = nullptr;
    ASSERT_EQ(folder(olFolderContacts)->get_Items(&made_items), S_OK);
    PimRef<PimItems> items(made_items);
    PimItem* made = nullptr;
    // The index just below the first item and the one just above the last.
    for (int index : {0, 3})
        EXPECT_EQ(items->Item(index, &made), E_INVALIDARG) << index;
    EXPECT_EQ(items->Item(1, nullptr), E_POINTER);

    ASSERT_EQ(items->Item(1, &made), S_OK);
    PimRef<PimItem> first(made);
    PimStream* made_stream = nullptr;
    ASSERT_EQ(first->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), S_OK);
    PimRef<PimStream> stream(made_stream);
    // The buffer is larger than the picture, so the count of 3 shows that the stream stops at its
    // end.
    BYTE read[8] {};
    ULONG count = 0;
    ASSERT_EQ(stream->Read(read, sizeof read, &count), S_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(read[2], 3);

    ASSERT_EQ(items->Item(2, &made), S_OK);
    PimRef<PimItem> second(made);
    // Removed after the item object was taken and before any of its values were read. An object
    // that had copied the values when it was made would still answer here and fail the test.
    ASSERT_TRUE(remove_pim_item(bo, ChangeOrigin::device));
    CEPROPVAL* buffer = nullptr;
    ULONG size = 0;
    EXPECT_EQ(second->GetProps(asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()),
        E_PIM_ITEM_NOT_FOUND);
    EXPECT_EQ(second->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), E_PIM_ITEM_NOT_FOUND);
    // The snapshot still names the removed item; what it is had for says that it is gone.
    ASSERT_EQ(items->Item(2, &made), S_OK);
    PimRef<PimItem> gone(made);
    EXPECT_EQ(gone->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), E_PIM_ITEM_NOT_FOUND);
    // The first item still answers after its neighbour is gone. The failed call above left buffer
    // and size fit for use, and this one allocates.
    ASSERT_EQ(first->GetProps(asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), S_OK);
    EXPECT_EQ(buffer[0].val.ulVal, ann);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, buffer));
}

TEST_F(PimTest, a_buffer_that_may_not_grow_reports_the_size_needed)
{
    CEOID oid
        = add_pim_item(olFolderContacts, {PimValue::of_text(PIMPR_FIRST_NAME, u"Ann")}, ChangeOrigin::device);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItem* made_item = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(oid, 0, &made_item), S_OK);
    PimRef<PimItem> item(made_item);
    // Room for one value where four are asked for, and on the stack, where no reallocation is
    // possible.
    CEPROPVAL small[1];
    CEPROPVAL* buffer = small;
    ULONG size = sizeof small;
    EXPECT_EQ(item->GetProps(asked, 0, 4, &buffer, &size, GetProcessHeap()), E_PIM_BUFFER_TOO_SMALL);
    // Four entries plus the text of Ann, 4 characters of 2 bytes with the terminator. The size
    // reported has to count the strings, or a caller who allocates by it would fail again.
    EXPECT_GE(size, 4 * sizeof(CEPROPVAL) + 8);
    // The caller's own array has to stay in place when growing isn't allowed.
    EXPECT_EQ(buffer, small);
}

TEST_F(PimTest, an_unknown_oid_and_failing_calls_fail)
{
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItem* item = nullptr;
    EXPECT_EQ(app->GetItemFromOidEx(4242, 0, &item), E_PIM_ITEM_NOT_FOUND);
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(remove_pim_item(4242, ChangeOrigin::device));
    EXPECT_FALSE(change_pim_item(4242, {}, ChangeOrigin::device));
    // An add that fails returns 0, so 0 is not the oid of an item. Here it is the folder id that
    // is refused.
    EXPECT_EQ(add_pim_item(3, {}, ChangeOrigin::device), 0u);

    // An item without values is allowed.
    CEOID oid = add_pim_item(olFolderContacts, {}, ChangeOrigin::device);
    {
        // The failure ends with this block; the same lookup has to succeed again further down.
        ScopedFailure failing("GetItemFromOidEx");
        EXPECT_EQ(app->GetItemFromOidEx(oid, 0, &item), E_FAIL);
    }
    {
        ScopedFailure failing("GetDefaultFolder");
        PimFolder* out = nullptr;
        EXPECT_EQ(app->GetDefaultFolder(olFolderCalendar, &out), E_FAIL);
    }
    // An item removed after it was opened is gone for its reads too.
    ASSERT_EQ(app->GetItemFromOidEx(oid, 0, &item), S_OK);
    PimRef<PimItem> held(item);
    ASSERT_TRUE(remove_pim_item(oid, ChangeOrigin::device));
    CEPROPVAL* buffer = nullptr;
    ULONG size = 0;
    EXPECT_EQ(
        held->GetProps(asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), E_PIM_ITEM_NOT_FOUND);
}

TEST_F(PimTest, the_picture_is_read_through_its_stream)
{
    // The bytes repeat only after 256 steps, since 7 is odd. The second read starts at 30000,
    // where the byte is 80; a stream that began again from the start would give 0 there.
    std::vector<BYTE> picture(40000);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<BYTE>(i * 7);
    CEOID oid
        = add_pim_item(olFolderContacts, {PimValue::of_bytes(PIMPR_PICTURE, picture)}, ChangeOrigin::device);
    CEOID without = add_pim_item(olFolderContacts, {}, ChangeOrigin::device);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItem* made_item = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(oid, 0, &made_item), S_OK);
    PimRef<PimItem> item(made_item);
    PimStream* made_stream = nullptr;
    // Asks for an access other than GENERIC_READ, which is refused although the picture exists.
    EXPECT_EQ(item->OpenProperty(PIMPR_PICTURE, 0x40000000, &made_stream), E_INVALIDARG);
    ASSERT_EQ(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), S_OK);
    PimRef<PimStream> stream(made_stream);
    std::vector<BYTE> read(50000);
    ULONG got = 0;
    ASSERT_EQ(stream->Read(read.data(), 30000, &got), S_OK);
    ASSERT_EQ(got, 30000u);
    // Asks for 20000 with 10000 left: a short count together with S_OK marks the end, not an
    // error.
    ASSERT_EQ(stream->Read(read.data() + 30000, 20000, &got), S_OK);
    ASSERT_EQ(got, 10000u);
    read.resize(40000);
    EXPECT_EQ(read, picture);

    PimItem* bare = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(without, 0, &bare), S_OK);
    PimRef<PimItem> bare_item(bare);
    // The item exists and only the picture is missing, so the answer is E_FAIL.
    // E_PIM_ITEM_NOT_FOUND is kept for an item that is gone, as at the end of this test.
    EXPECT_EQ(bare_item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), E_FAIL);

    // Other values without a picture: still no picture; an item removed meanwhile: not found.
    CEOID named
        = add_pim_item(olFolderContacts, {PimValue::of_text(0x0082001F, u"Ann")}, ChangeOrigin::device);
    PimItem* made_named = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(named, 0, &made_named), S_OK);
    PimRef<PimItem> named_item(made_named);
    EXPECT_EQ(named_item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), E_FAIL);
    ASSERT_TRUE(remove_pim_item(oid, ChangeOrigin::device));
    EXPECT_EQ(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), E_PIM_ITEM_NOT_FOUND);
}

TEST_F(PimTest, change_messages_need_a_window_and_carry_the_oid_and_origin)
{
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    CEPROPVAL notify;
    notify.propid = PIMPR_FOLDERNOTIFICATIONS;
    notify.val.ulVal = PIMFOLDERNOTIFICATION_ALL;
    // This application logged on without a window, so there is nowhere to post to, and asking for
    // messages fails at once.
    EXPECT_EQ(folder(olFolderCalendar)->SetProps(0, 1, &notify), E_FAIL);

    // A second application with a window, over the same store.
    PimApplication* attached_made = nullptr;
    ASSERT_EQ(create_pim_application(&attached_made), S_OK);
    PimRef<PimApplication> attached(attached_made);
    HWND window = make_window();
    ASSERT_EQ(attached->Logon(window), S_OK);
    PimFolder* calendar = nullptr;
    ASSERT_EQ(attached->GetDefaultFolder(olFolderCalendar, &calendar), S_OK);
    EXPECT_EQ(calendar->SetProps(0, 1, &notify), S_OK);
    // Released before the changes are made: the watch has to last as long as the logon, not as
    // long as the folder object it was set through.
    calendar->Release();

    // The origin picks the message: device gives the LOCAL one, desktop the REMOTE one. Mixing the
    // two over one item shows that each change carries its own origin.
    CEOID oid = add_pim_item(
        olFolderCalendar, {PimValue::of_text(PIMPR_SUBJECT, u"Dentist")}, ChangeOrigin::device);
    ASSERT_TRUE(change_pim_item(oid, {PimValue::of_text(PIMPR_SUBJECT, u"Doctor")}, ChangeOrigin::desktop));
    ASSERT_TRUE(remove_pim_item(oid, ChangeOrigin::desktop));
    // Contacts are not watched.
    add_pim_item(olFolderContacts, {}, ChangeOrigin::device);
    pump();
    // Asserted before the elements are used, since a lost message would make the indexes below run
    // past the end.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].message, PIM_ITEM_CREATED_LOCAL);
    EXPECT_EQ(posted[1].message, PIM_ITEM_CHANGED_REMOTE);
    EXPECT_EQ(posted[2].message, PIM_ITEM_DELETED_REMOTE);
    for (const auto& message : posted) {
        EXPECT_EQ(message.oid, oid);
        EXPECT_EQ(message.folder, olFolderCalendar);
    }

    // After the logoff the window hears nothing more.
    posted.clear();
    ASSERT_EQ(attached->Logoff(), S_OK);
    add_pim_item(olFolderCalendar, {}, ChangeOrigin::device);
    pump();
    EXPECT_TRUE(posted.empty());
}

TEST_F(PimTest, a_folder_watched_for_local_changes_only_hears_no_sync)
{
    HWND window = make_window();
    ASSERT_EQ(app->Logon(window), S_OK);
    CEPROPVAL notify;
    notify.propid = PIMPR_FOLDERNOTIFICATIONS;
    notify.val.ulVal = PIMFOLDERNOTIFICATION_LOCAL;
    ASSERT_EQ(folder(olFolderCalendar)->SetProps(0, 1, &notify), S_OK);
    // Comes from the desktop, so this folder's watcher must not hear of it. The count of 1 further
    // down proves that.
    CEOID oid = add_pim_item(olFolderCalendar, {}, ChangeOrigin::desktop);
    PimItem* made_item = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(oid, 0, &made_item), S_OK);
    PimRef<PimItem> item(made_item);
    CEPROPVAL subject;
    subject.propid = PIMPR_SUBJECT;
    subject.val.lpwstr = const_cast<LPWSTR>(u"Lunch");
    // A change made through the item object counts as local, though the item itself came from the
    // desktop.
    ASSERT_EQ(item->SetProps(0, 1, &subject), S_OK);
    pump();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, PIM_ITEM_CHANGED_LOCAL);
    auto records = list_pim_items(olFolderCalendar);
    ASSERT_EQ(records.size(), 1u);
    // The item was added without values, so the subject is the first one it has.
    EXPECT_EQ(records[0].values[0].text(), u"Lunch");
}

TEST_F(PimTest, a_window_that_is_gone_is_struck_off)
{
    HWND window = make_window();
    ASSERT_EQ(app->Logon(window), S_OK);
    CEPROPVAL notify;
    notify.propid = PIMPR_FOLDERNOTIFICATIONS;
    notify.val.ulVal = PIMFOLDERNOTIFICATION_ALL;
    ASSERT_EQ(folder(olFolderCalendar)->SetProps(0, 1, &notify), S_OK);
    // The window goes without a logoff, so the application is still registered with a handle that
    // no longer leads anywhere.
    DestroyWindow(window);
    // Keeps TearDown from destroying the same window a second time.
    windows.clear();
    // Two adds, because the first may be the one that finds the window missing and the second then
    // runs with it struck off. Neither may lose its item over it.
    EXPECT_NE(add_pim_item(olFolderCalendar, {}, ChangeOrigin::device), 0u);
    EXPECT_NE(add_pim_item(olFolderCalendar, {}, ChangeOrigin::device), 0u);
    pump();
    EXPECT_TRUE(posted.empty());
}

} // namespace

// Processes that opened a new root's store at the same moment could fail to switch it to WAL
// ("database is locked") and lose their first item; every one of them must add its item.
TEST_F(PimTest, processes_opening_a_new_roots_store_at_once_all_add_their_item)
{
    // Only the first moments of a new store are at stake, so each round takes a fresh root: 8
    // rounds of 16 processes make 128 adds, none of which may fail.
    constexpr int rounds = 8;
    constexpr int writers = 16;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        test_support::TempDeviceRoot fresh;
        // A child counts as good when add_pim_item gives it an oid, that is, anything but 0.
        failed += test_support::failures_of_children_at_once(writers, [](int i) {
            return add_pim_item(olFolderContacts, {PimValue::of_number(0x10370013, i)}, ChangeOrigin::device)
                != 0;
        });
    }
    // Returns to the fixture's own root after the rounds that used roots of their own.
    set_device_root(device_root.path());
    EXPECT_EQ(failed, 0);
}

// A store written when pictures lived among the other values: they move to their own table on
// the first open, and the item reads, changes and goes as one of a new store.
TEST_F(PimTest, a_store_with_pictures_among_its_values_moves_them_on_open_and_keeps_every_value)
{
    // The store is written by hand below and has to be opened for the first time after that. The
    // CREATE TABLE statements would also fail on a store that already had these tables.
    app.reset();
    // A direct way into the database file, past the PIM code. Statements are declared after their
    // connection, so they are destroyed before it closes; SQLite won't close a connection that
    // still has open statements.
    struct Connection {
        Connection() { EXPECT_EQ(sqlite3_open((host_dir() / "pim.db").c_str(), &db), SQLITE_OK); }
        ~Connection() { sqlite3_close(db); }
        sqlite3* db = nullptr;
    };
    const std::vector<BYTE> picture(3000, 0x5A);
    {
        // Closed at the end of this block, before the application opens the file.
        Connection old;
        // The older layout: no pim_streams table, and user_version left at SQLite's default of 0.
        // The item gets oid 5 explicitly, and AUTOINCREMENT then hands out only higher ones, which
        // the add further down checks.
        const std::string made
            = "CREATE TABLE pim_items (oid INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER NOT NULL);"
              "CREATE TABLE pim_values (oid INTEGER NOT NULL, propid INTEGER NOT NULL, number INTEGER NOT "
              "NULL, "
              "data BLOB NOT NULL, PRIMARY KEY (oid, propid)) WITHOUT ROWID;"
              "INSERT INTO pim_items (oid, folder) VALUES (5, "
            + std::to_string(olFolderContacts) + ");";
        ASSERT_EQ(sqlite3_exec(old.db, made.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        SqliteStatement insert(
            old.db, "INSERT INTO pim_values (oid, propid, number, data) VALUES (?1, ?2, 0, ?3)");
        // Only the encoded bytes of the value are used, so the property id given to of_text
        // doesn't matter; the real one is bound as the second parameter.
        ASSERT_TRUE(
            insert.bind(5ll, static_cast<long long>(PIMPR_FIRST_NAME), PimValue::of_text(0, u"Ann").data)
                .run());
        ASSERT_TRUE(insert.bind(5ll, static_cast<long long>(PIMPR_PICTURE), picture).run());
    }
    ASSERT_EQ(create_pim_application(&made), S_OK);
    app.reset(made);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    PimItem* made_item = nullptr;
    ASSERT_EQ(app->GetItemFromOidEx(5, 0, &made_item), S_OK);
    PimRef<PimItem> item(made_item);
    CEPROPVAL* buffer = nullptr;
    ULONG size = 0;
    ASSERT_EQ(item->GetProps(asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), S_OK);
    EXPECT_EQ(std::u16string(buffer[1].val.lpwstr), u"Ann");
    EXPECT_EQ(buffer[2].wFlags, CEDB_PROPNOTFOUND);
    PimStream* made_stream = nullptr;
    ASSERT_EQ(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &made_stream), S_OK);
    PimRef<PimStream> stream(made_stream);
    // Larger than the 3000 bytes stored, so surplus bytes would show up in the count and in the
    // comparison.
    std::vector<BYTE> read(4000);
    ULONG got = 0;
    ASSERT_EQ(stream->Read(read.data(), 4000, &got), S_OK);
    read.resize(got);
    EXPECT_EQ(read, picture);

    // A value changed in place and an item added after the move.
    CEPROPVAL renamed {};
    renamed.propid = PIMPR_FIRST_NAME;
    renamed.val.lpwstr = const_cast<char16_t*>(u"Bo");
    ASSERT_EQ(item->SetProps(0, 1, &renamed), S_OK);
    // Passes the earlier buffer on again; it is freed once, after this last read.
    ASSERT_EQ(item->GetProps(asked, CEDB_ALLOWREALLOC, 4, &buffer, &size, GetProcessHeap()), S_OK);
    EXPECT_EQ(std::u16string(buffer[1].val.lpwstr), u"Bo");
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, buffer));
    EXPECT_GT(
        add_pim_item(olFolderContacts, {PimValue::of_text(PIMPR_FIRST_NAME, u"Carla")}, ChangeOrigin::device),
        5u);

    {
        Connection moved;
        SqliteStatement counts(moved.db,
            "SELECT (SELECT count(*) FROM pim_values), (SELECT count(*) FROM pim_streams), "
            "(SELECT user_version FROM pragma_user_version)");
        ASSERT_EQ(counts.step(), SQLITE_ROW);
        // One first name for item 5, replaced and not doubled by the change to Bo, and one for
        // Carla. The picture is no longer in this table.
        EXPECT_EQ(counts.integer(0), 2);
        // The moved picture, the only one in the store.
        EXPECT_EQ(counts.integer(1), 1);
        // The version shows that the move was recorded in the file.
        EXPECT_EQ(counts.integer(2), 1);
    }
    // The item goes with its picture.
    ASSERT_TRUE(remove_pim_item(5, ChangeOrigin::device));
    // A new connection reads what is really in the file. A count of 0 means that removing the item
    // left no orphaned picture behind.
    Connection after;
    SqliteStatement left(after.db, "SELECT count(*) FROM pim_streams");
    ASSERT_EQ(left.step(), SQLITE_ROW);
    EXPECT_EQ(left.integer(0), 0);
}
