#pragma once

// The PIM store's file (internal to the object model): one SQLite connection, used by one
// thread at a time. Items belong to a folder and carry values by property id; the windows
// that asked for change messages are listed with the folder and the kinds of change.

#include "platform/pim/pim_store.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace platform {

class SqliteStatement;

enum class PimChange { created, deleted, changed };

class PimDatabase {
public:
    // The store of the current device root; null when it cannot be opened.
    static std::unique_ptr<PimDatabase> open();
    // The store in the file, made when missing; null when it cannot be opened.
    static std::unique_ptr<PimDatabase> open_file(const std::filesystem::path& path);
    ~PimDatabase();
    PimDatabase(const PimDatabase&) = delete;
    PimDatabase& operator=(const PimDatabase&) = delete;

    static bool is_default_folder(int folder);

    // The folder of an item; none for an unknown id or a failed read.
    std::optional<int> folder_of(CEOID oid);
    // The folder's object ids in the order they were made; false when the read failed.
    bool items(int folder, std::vector<CEOID>& out);
    // The item's stored values but its streams into out (its memory kept for the next item);
    // false for an unknown id or a failed read.
    bool values(CEOID oid, std::vector<PimValue>& out);
    // The item's stream values added to out; false for a failed read.
    bool add_streams(CEOID oid, std::vector<PimValue>& out);
    enum class ValueRead { found, no_value, no_item };
    // One stored value of the item into out (its memory kept), without reading the others.
    ValueRead value(CEOID oid, CEPROPID id, PimValue& out);

    CEOID add_item(int folder, const std::vector<PimValue>& values);
    bool set_values(CEOID oid, const std::vector<PimValue>& values);
    bool remove_item(CEOID oid);

    bool set_watcher(HWND window, int folder, ULONG kinds);
    void remove_watchers(HWND window);
    // Posts the change message to every window that watches the folder for changes of that
    // origin; windows that are gone are struck off.
    void notify(int folder, CEOID oid, PimChange change, ChangeOrigin origin);

private:
    explicit PimDatabase(sqlite3* db);
    bool write(const std::vector<PimValue>& values, CEOID oid);
    ValueRead stream_value(CEOID oid, CEPROPID id, PimValue& out);

    sqlite3* db = nullptr;
    std::unique_ptr<SqliteStatement> folder_sql;
    std::unique_ptr<SqliteStatement> items_sql;
    std::unique_ptr<SqliteStatement> values_sql;
    std::unique_ptr<SqliteStatement> value_sql;
    std::unique_ptr<SqliteStatement> stream_sql;
    std::unique_ptr<SqliteStatement> streams_sql;
    std::unique_ptr<SqliteStatement> add_item_sql;
    std::unique_ptr<SqliteStatement> set_value_sql;
    std::unique_ptr<SqliteStatement> set_stream_sql;
    std::unique_ptr<SqliteStatement> remove_values_sql;
    std::unique_ptr<SqliteStatement> remove_streams_sql;
    std::unique_ptr<SqliteStatement> remove_item_sql;
    std::unique_ptr<SqliteStatement> set_watcher_sql;
    std::unique_ptr<SqliteStatement> remove_watchers_sql;
    std::unique_ptr<SqliteStatement> remove_watcher_sql;
    std::unique_ptr<SqliteStatement> watchers_sql;
    std::unique_ptr<SqliteStatement> begin_sql;
    std::unique_ptr<SqliteStatement> commit_sql;
    std::unique_ptr<SqliteStatement> rollback_sql;
};

} // namespace platform
