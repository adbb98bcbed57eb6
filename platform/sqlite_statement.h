#pragma once

// A prepared SQLite statement, kept for the life of its connection: the registry and the PIM
// store run the same few statements again and again.

#include "platform/types.h"
#include "platform/utf16.h"

#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~SqliteStatement() { sqlite3_finalize(stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt != nullptr; }

    // Binds the arguments from index 1 on; the statement is ready to step.
    template<typename... Args> SqliteStatement& bind(const Args&... args)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        int index = 1;
        (bind_one(index++, args), ...);
        (void)index;
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return sqlite3_step(stmt); }
    // Runs a statement that gives no rows; false when it failed.
    bool run()
    {
        int rc = step();
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }
    void reset() { sqlite3_reset(stmt); }

    long long integer(int column) { return sqlite3_column_int64(stmt, column); }
    bool is_null(int column) { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
    std::u16string text(int column)
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return utf8_to_utf16(bytes ? bytes : "");
    }
    std::vector<BYTE> blob(int column)
    {
        std::vector<BYTE> out;
        blob_into(column, out);
        return out;
    }
    // Into the caller's buffer, whose memory is kept for the next value.
    void blob_into(int column, std::vector<BYTE>& out)
    {
        const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(stmt, column));
        int size = sqlite3_column_bytes(stmt, column);
        if (bytes)
            out.assign(bytes, bytes + size);
        else
            out.clear();
    }

private:
    void bind_one(int index, long long value) { sqlite3_bind_int64(stmt, index, value); }
    void bind_one(int index, const std::string& value)
    {
        sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void bind_one(int index, const std::vector<BYTE>& value)
    {
        // An empty value is still a value: a zero-length blob, never NULL.
        sqlite3_bind_blob(stmt, index, value.empty() ? "" : static_cast<const void*>(value.data()),
            static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void bind_one(int index, const std::pair<const BYTE*, DWORD>& value)
    {
        sqlite3_bind_blob(stmt, index, value.second == 0 ? "" : static_cast<const void*>(value.first),
            static_cast<int>(value.second), SQLITE_TRANSIENT);
    }

    sqlite3_stmt* stmt = nullptr;
};

// Opens or makes a database only this user can read, in WAL mode with the schema applied; null
// when any step fails. Several processes share such a file, so writers wait for each other
// instead of failing.
inline sqlite3* open_shared_database(const std::filesystem::path& path, const char* schema)
{
    mode_t old = umask(077);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    umask(old);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace platform
