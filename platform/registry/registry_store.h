#pragma once

// The registry's storage: one SQLite connection per process with its prepared statements,
// used by one thread at a time under the store's lock.

#include "platform/types.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

using KeyId = long long;

struct StoredValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class Statement;

class RegistryStore {
public:
    // The store of the current device root (reopened when the process moves to another root),
    // locked for the caller; null when the database cannot be opened.
    struct Locked {
        std::unique_lock<std::mutex> guard;
        RegistryStore* store = nullptr;
        RegistryStore* operator->() const { return store; }
        explicit operator bool() const { return store != nullptr; }
    };
    static Locked acquire();

    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The id of a root key (HKEY_CURRENT_USER and the others).
    static KeyId root_id(HKEY root);

    std::optional<KeyId> find_child(KeyId parent, std::u16string_view name);
    // Creates the child when missing; `created` tells which happened.
    std::optional<KeyId> create_child(KeyId parent, std::u16string_view name, bool& created);

    bool begin();
    bool commit();
    void rollback();

    // Empty optional for a missing value; `failed` is set when the database failed.
    std::optional<StoredValue> value(KeyId key, std::u16string_view name, bool& failed);
    bool set_value(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
    // False when the value did not exist.
    bool delete_value(KeyId key, std::u16string_view name, bool& failed);
    std::optional<StoredValue> value_at(KeyId key, DWORD index, bool& failed);
    std::optional<std::u16string> child_at(KeyId parent, DWORD index, bool& failed);

private:
    explicit RegistryStore(sqlite3* db);
    static std::unique_ptr<RegistryStore> open(const std::filesystem::path& path);

    sqlite3* db = nullptr;
    std::unique_ptr<Statement> find_child_sql;
    std::unique_ptr<Statement> insert_child_sql;
    std::unique_ptr<Statement> value_sql;
    std::unique_ptr<Statement> set_value_sql;
    std::unique_ptr<Statement> delete_value_sql;
    std::unique_ptr<Statement> value_at_sql;
    std::unique_ptr<Statement> child_at_sql;
    std::unique_ptr<Statement> begin_sql;
    std::unique_ptr<Statement> commit_sql;
    std::unique_ptr<Statement> rollback_sql;
};

} // namespace platform
