/*
 * Keeps items, their values, their streams and the watching windows in one SQLite file. Opening a
 * store makes missing tables, moves old streams and prepares every statement once; a store with a
 * statement that fails to prepare is not handed out. Reads bind a shared statement, step it, copy
 * the columns out and reset it, so no two uses of one statement may overlap. Changes to items run
 * in an immediate transaction that commits whole or is rolled back. Posting messages is a separate
 * step, which callers take after the commit.
 */
#include "platform/pim/pim_database.h"

#include "platform/device_root.h"
#include "platform/fs/folder_lock.h"
#include "platform/sqlite_statement.h"
#include "platform/ui/window.h"

#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

namespace {

// AUTOINCREMENT keeps the id of a deleted item from being given out again, so an id a program
// still holds cannot come to name another item. The index on folder and oid lets a folder be
// listed in id order without a sort. No foreign keys tie the tables together, so the code itself
// must keep values and streams in step with their items.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS pim_items (
    oid INTEGER PRIMARY KEY AUTOINCREMENT,
    folder INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS pim_items_by_folder ON pim_items (folder, oid);
CREATE TABLE IF NOT EXISTS pim_values (
    oid INTEGER NOT NULL,
    propid INTEGER NOT NULL,
    number INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (oid, propid)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS pim_streams (
    oid INTEGER NOT NULL,
    propid INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (oid, propid)
);
CREATE TABLE IF NOT EXISTS pim_watchers (
    window INTEGER NOT NULL,
    folder INTEGER NOT NULL,
    kinds INTEGER NOT NULL,
    PRIMARY KEY (window, folder)
);
)sql";

// Goes through uintptr_t so that the handle survives the round trip: notify turns the stored
// number back into an HWND the same way.
long long window_number(HWND window)
{
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

// Relies on PimChange having the same order as the message numbers: created, deleted, changed. A
// deletion from a sync gives 0x8105 + 1 = 0x8106, PIM_ITEM_DELETED_REMOTE.
UINT change_message(PimChange change, ChangeOrigin origin)
{
    UINT base = origin == ChangeOrigin::device ? PIM_ITEM_CREATED_LOCAL : PIM_ITEM_CREATED_REMOTE;
    return base + static_cast<UINT>(change);
}

// Stream values (pictures) live in a table of their own, whose key index holds only keys: among
// the other values, whose tree holds whole rows, finding one compared keys of rows that spilled
// into overflow pages, and every read of the others walked past them. Stores written before
// (user_version 0) hold them among the other values and move them, in one transaction, on open.
constexpr int streams_apart = 1;
// The version is set inside the same transaction as the move, so a rollback takes both back and
// the next open tries again.
constexpr const char* move_streams = R"sql(
INSERT OR REPLACE INTO pim_streams (oid, propid, data)
    SELECT oid, propid, data FROM pim_values WHERE (propid & 65535) = 100;
DELETE FROM pim_values WHERE (propid & 65535) = 100;
PRAGMA user_version = 1;
)sql";
// The SQL above spells the stream type as a plain number; this stops the build if the constant
// changes without it.
static_assert(CEVT_PIM_STREAM == 100);

// A failed read counts as version 0. That only leads to another attempt at the move, which finds
// no rows to move in a store already converted.
int layout_version(sqlite3* db)
{
    SqliteStatement version(db, "PRAGMA user_version");
    return version.ok() && version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : 0;
}

// False when the store could not be brought to the layout of today.
bool move_streams_apart(sqlite3* db)
{
    // Asked first without a transaction, so that opening a converted store does not wait for the
    // write lock.
    if (layout_version(db) >= streams_apart)
        return true;
    // IMMEDIATE takes the write lock now, so the version read next cannot change before the
    // commit.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Another process may have moved them while this one waited.
    const bool moved = layout_version(db) >= streams_apart
        || sqlite3_exec(db, move_streams, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The transaction has to end on both paths. If ending it fails, the caller closes the
    // connection, which drops whatever is still open.
    if (sqlite3_exec(db, moved ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return moved;
}

bool is_stream(CEPROPID id)
{
    return type_of(id) == CEVT_PIM_STREAM;
}

// Object ids are DWORDs on the device; a store whose ids ran past them takes no more items.
constexpr long long largest_oid = 0xFFFFFFFFll;

} // namespace

std::unique_ptr<PimDatabase> PimDatabase::open()
{
    return open_file(host_dir() / "pim.db");
}

std::unique_ptr<PimDatabase> PimDatabase::open_file(const std::filesystem::path& path)
{
    // Held until the function returns, so it covers both making the tables and moving the streams.
    FolderLock first_open(path.parent_path());
    sqlite3* db = open_shared_database(path, schema);
    if (db == nullptr)
        return nullptr;
    // No PimDatabase owns the connection yet, so it is closed by hand here; once the object
    // exists, its destructor does that.
    if (!move_streams_apart(db)) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<PimDatabase> store(new PimDatabase(db));
    // Returning null from this loop destroys the store, which frees the statements and closes the
    // connection. A statement added to the class belongs in this list and in the destructor's.
    for (auto* statement :
        {store->folder_sql.get(), store->items_sql.get(), store->values_sql.get(), store->value_sql.get(),
            store->stream_sql.get(), store->streams_sql.get(), store->add_item_sql.get(),
            store->set_value_sql.get(), store->set_stream_sql.get(), store->remove_values_sql.get(),
            store->remove_streams_sql.get(), store->remove_item_sql.get(), store->set_watcher_sql.get(),
            store->remove_watchers_sql.get(), store->remove_watcher_sql.get(), store->watchers_sql.get(),
            store->begin_sql.get(), store->commit_sql.get(), store->rollback_sql.get()}) {
        if (!statement->ok())
            return nullptr;
    }
    return store;
}

// The tables must exist before this runs, since preparing a statement checks it against them. The
// LEFT JOINs in values_sql and value_sql start from pim_items, so an item without a matching value
// still gives one row of nulls, while an unknown id gives no row; the readers tell the two apart
// by that. The upserts keep one row per key and replace what it held.
PimDatabase::PimDatabase(sqlite3* db)
    : db(db)
    , folder_sql(std::make_unique<SqliteStatement>(db, "SELECT folder FROM pim_items WHERE oid = ?1"))
    , items_sql(
          std::make_unique<SqliteStatement>(db, "SELECT oid FROM pim_items WHERE folder = ?1 ORDER BY oid"))
    , values_sql(std::make_unique<SqliteStatement>(db,
          "SELECT v.propid, v.number, v.data FROM pim_items i LEFT JOIN pim_values v ON v.oid = i.oid "
          "WHERE i.oid = ?1"))
    , value_sql(std::make_unique<SqliteStatement>(db,
          "SELECT v.number, v.data FROM pim_items i LEFT JOIN pim_values v ON v.oid = i.oid AND v.propid = "
          "?2 "
          "WHERE i.oid = ?1"))
    , stream_sql(std::make_unique<SqliteStatement>(
          db, "SELECT data FROM pim_streams WHERE oid = ?1 AND propid = ?2"))
    , streams_sql(
          std::make_unique<SqliteStatement>(db, "SELECT propid, data FROM pim_streams WHERE oid = ?1"))
    , add_item_sql(std::make_unique<SqliteStatement>(db, "INSERT INTO pim_items (folder) VALUES (?1)"))
    , set_value_sql(std::make_unique<SqliteStatement>(db,
          "INSERT INTO pim_values (oid, propid, number, data) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (oid, propid) DO UPDATE SET number = excluded.number, data = excluded.data"))
    , set_stream_sql(std::make_unique<SqliteStatement>(db,
          "INSERT INTO pim_streams (oid, propid, data) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (oid, propid) DO UPDATE SET data = excluded.data"))
    , remove_values_sql(std::make_unique<SqliteStatement>(db, "DELETE FROM pim_values WHERE oid = ?1"))
    , remove_streams_sql(std::make_unique<SqliteStatement>(db, "DELETE FROM pim_streams WHERE oid = ?1"))
    , remove_item_sql(std::make_unique<SqliteStatement>(db, "DELETE FROM pim_items WHERE oid = ?1"))
    , set_watcher_sql(std::make_unique<SqliteStatement>(db,
          "INSERT INTO pim_watchers (window, folder, kinds) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (window, folder) DO UPDATE SET kinds = excluded.kinds"))
    , remove_watchers_sql(std::make_unique<SqliteStatement>(db, "DELETE FROM pim_watchers WHERE window = ?1"))
    , remove_watcher_sql(
          std::make_unique<SqliteStatement>(db, "DELETE FROM pim_watchers WHERE window = ?1 AND folder = ?2"))
    , watchers_sql(
          std::make_unique<SqliteStatement>(db, "SELECT window, kinds FROM pim_watchers WHERE folder = ?1"))
    , begin_sql(std::make_unique<SqliteStatement>(db, "BEGIN IMMEDIATE"))
    , commit_sql(std::make_unique<SqliteStatement>(db, "COMMIT"))
    , rollback_sql(std::make_unique<SqliteStatement>(db, "ROLLBACK"))
{
}

// Here reset() empties each unique_ptr and so destroys the statement. This must come before the
// close, because sqlite3_close refuses a connection with live statements and the members would
// otherwise outlive this body.
PimDatabase::~PimDatabase()
{
    for (auto* statement : {&folder_sql, &items_sql, &values_sql, &value_sql, &stream_sql, &streams_sql,
             &add_item_sql, &set_value_sql, &set_stream_sql, &remove_values_sql, &remove_streams_sql,
             &remove_item_sql, &set_watcher_sql, &remove_watchers_sql, &remove_watcher_sql, &watchers_sql,
             &begin_sql, &commit_sql, &rollback_sql})
        statement->reset();
    sqlite3_close(db);
}

bool PimDatabase::is_default_folder(int folder)
{
    return folder == olFolderCalendar || folder == olFolderContacts;
}

std::optional<int> PimDatabase::folder_of(CEOID oid)
{
    auto& s = folder_sql->bind(static_cast<long long>(oid));
    std::optional<int> folder;
    if (s.step() == SQLITE_ROW)
        folder = static_cast<int>(s.integer(0));
    s.reset();
    return folder;
}

// Only SQLITE_DONE means the list is complete. After an error, out holds the ids read up to then
// and the result is false.
bool PimDatabase::items(int folder, std::vector<CEOID>& out)
{
    out.clear();
    auto& s = items_sql->bind(static_cast<long long>(folder));
    int rc = 0;
    while ((rc = s.step()) == SQLITE_ROW)
        out.push_back(static_cast<CEOID>(s.integer(0)));
    s.reset();
    return rc == SQLITE_DONE;
}

// Overwrites the elements already in out so that their byte buffers are used again. With 8
// elements left from the last item and 5 values in this one, slots 0 to 4 are refilled and the
// resize drops the other 3.
bool PimDatabase::values(CEOID oid, std::vector<PimValue>& out)
{
    auto& s = values_sql->bind(static_cast<long long>(oid));
    std::size_t count = 0;
    bool found = false;
    int rc = 0;
    while ((rc = s.step()) == SQLITE_ROW) {
        found = true;
        // The null row of an item that has no values: the item counts as found, but there is
        // nothing to store.
        if (s.is_null(0))
            continue;
        if (count == out.size())
            out.emplace_back();
        PimValue& value = out[count++];
        value.id = static_cast<CEPROPID>(s.integer(0));
        value.number = s.integer(1);
        s.blob_into(2, value.data);
    }
    s.reset();
    out.resize(count);
    return found && rc == SQLITE_DONE;
}

// Appends without clearing. An unknown id looks like an item without streams, true with nothing
// added, so it takes values() to tell whether the item exists.
bool PimDatabase::add_streams(CEOID oid, std::vector<PimValue>& out)
{
    auto& s = streams_sql->bind(static_cast<long long>(oid));
    int rc = 0;
    while ((rc = s.step()) == SQLITE_ROW) {
        PimValue& value = out.emplace_back();
        value.id = static_cast<CEPROPID>(s.integer(0));
        s.blob_into(1, value.data);
    }
    s.reset();
    return rc == SQLITE_DONE;
}

// No row means no item, a row with a null number means the item lacks the value, and anything else
// is the value. out is changed only when the value is found.
PimDatabase::ValueRead PimDatabase::value(CEOID oid, CEPROPID id, PimValue& out)
{
    if (is_stream(id))
        return stream_value(oid, id, out);
    auto& s = value_sql->bind(static_cast<long long>(oid), static_cast<long long>(id));
    ValueRead read = ValueRead::no_item;
    if (s.step() == SQLITE_ROW) {
        read = ValueRead::no_value;
        if (!s.is_null(0)) {
            out.id = id;
            out.number = s.integer(0);
            s.blob_into(1, out.data);
            read = ValueRead::found;
        }
    }
    s.reset();
    return read;
}

// A stream goes with its item, so that only a stream not found asks whether the item is there.
PimDatabase::ValueRead PimDatabase::stream_value(CEOID oid, CEPROPID id, PimValue& out)
{
    auto& s = stream_sql->bind(static_cast<long long>(oid), static_cast<long long>(id));
    const bool found = s.step() == SQLITE_ROW;
    if (found) {
        out.id = id;
        out.number = 0;
        s.blob_into(0, out.data);
    }
    s.reset();
    if (found)
        return ValueRead::found;
    return folder_of(oid) ? ValueRead::no_value : ValueRead::no_item;
}

// Must run inside the caller's transaction: it stops at the first failure with the earlier values
// already written, and the caller's rollback takes them back. When an id occurs twice, the later
// value wins.
bool PimDatabase::write(const std::vector<PimValue>& values, CEOID oid)
{
    for (const auto& value : values) {
        // The object id is the item's own; it is never a stored value.
        if (value.id == PIMPR_OID)
            continue;
        const auto key = static_cast<long long>(oid);
        const auto id = static_cast<long long>(value.id);
        // The stream table has no number column, so a stream's number is not kept.
        if (!(is_stream(value.id) ? set_stream_sql->bind(key, id, value.data).run()
                                  : set_value_sql->bind(key, id, value.number, value.data).run()))
            return false;
    }
    return true;
}

// Returns 0 for failure, which no stored item can have as its id, since only rows above 0 are
// accepted.
CEOID PimDatabase::add_item(int folder, const std::vector<PimValue>& values)
{
    if (!is_default_folder(folder) || !begin_sql->bind().run())
        return 0;
    CEOID oid = 0;
    if (add_item_sql->bind(static_cast<long long>(folder)).run()) {
        // Read before write(), because inserting a stream adds a row to another rowid table and
        // would change the answer.
        long long row = sqlite3_last_insert_rowid(db);
        // The range check comes before the cast: row 4294967296 would be cut to 0.
        if (row > 0 && row <= largest_oid && write(values, static_cast<CEOID>(row)))
            oid = static_cast<CEOID>(row);
    }
    // A COMMIT that fails can leave the transaction open, and the next BEGIN on this connection
    // would then fail, so this case is rolled back as well.
    if (oid == 0 || !commit_sql->bind().run()) {
        rollback_sql->bind().run();
        return 0;
    }
    return oid;
}

bool PimDatabase::set_values(CEOID oid, const std::vector<PimValue>& values)
{
    if (!begin_sql->bind().run())
        return false;
    // The item is looked up inside the transaction, so no other process can delete it before the
    // values are written and leave them without an owner. Values not named in the list stay as
    // they are.
    bool done = folder_of(oid).has_value() && write(values, oid) && commit_sql->bind().run();
    if (!done)
        rollback_sql->bind().run();
    return done;
}

bool PimDatabase::remove_item(CEOID oid)
{
    if (!begin_sql->bind().run())
        return false;
    // The chain stops at the first step that fails, and the rollback then restores the rows
    // already deleted. An unknown id is a failure too.
    bool done = folder_of(oid).has_value() && remove_values_sql->bind(static_cast<long long>(oid)).run()
        && remove_streams_sql->bind(static_cast<long long>(oid)).run()
        && remove_item_sql->bind(static_cast<long long>(oid)).run() && commit_sql->bind().run();
    if (!done)
        rollback_sql->bind().run();
    return done;
}

// A new set of kinds replaces the old one and is not added to it: setting LOCAL and then REMOTE
// leaves only REMOTE. Zero deletes the row.
bool PimDatabase::set_watcher(HWND window, int folder, ULONG kinds)
{
    if (kinds == 0)
        return remove_watcher_sql->bind(window_number(window), static_cast<long long>(folder)).run();
    return set_watcher_sql
        ->bind(window_number(window), static_cast<long long>(folder), static_cast<long long>(kinds))
        .run();
}

void PimDatabase::remove_watchers(HWND window)
{
    remove_watchers_sql->bind(window_number(window)).run();
}

void PimDatabase::notify(int folder, CEOID oid, PimChange change, ChangeOrigin origin)
{
    struct Watcher {
        long long window = 0;
        ULONG kinds = 0;
    };
    // The list is read to its end and the statement reset before anything is posted or deleted, so
    // the table is not changed under an open read.
    std::vector<Watcher> watchers;
    auto& s = watchers_sql->bind(static_cast<long long>(folder));
    while (s.step() == SQLITE_ROW)
        watchers.push_back({s.integer(0), static_cast<ULONG>(s.integer(1))});
    s.reset();
    ULONG wanted
        = origin == ChangeOrigin::device ? PIMFOLDERNOTIFICATION_LOCAL : PIMFOLDERNOTIFICATION_REMOTE;
    for (const auto& watcher : watchers) {
        auto* window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(watcher.window));
        // Only this folder's row is struck off; a row the same window has for another folder goes
        // when that folder next sends a message.
        if (!IsWindow(window)) {
            remove_watcher_sql->bind(watcher.window, static_cast<long long>(folder)).run();
            continue;
        }
        // Kinds of 3 pass for both origins, while kinds of 1 stop a change from a sync, as 1 & 2
        // is 0. Posting does not wait for the window to handle the message.
        if (watcher.kinds & wanted)
            PostMessage(window, change_message(change, origin), oid, static_cast<LPARAM>(folder));
    }
}

} // namespace platform
