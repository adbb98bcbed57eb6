#pragma once

// The registry's storage: one SQLite connection per process with its prepared statements,
// used by one thread at a time under the store's lock. Values read are kept per process and
// checked against a change counter that every writer of the root counts, so a read that hits
// costs no query and no allocation, and a write by any process is seen by the next read.

#include "platform/shared_generation.h"
#include "platform/types.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// A name under a key, compared and hashed without case.
struct NameUnder {
    KeyId key = 0;
    std::u16string_view name;
};

struct NameUnderHash {
    using is_transparent = void;
    std::size_t operator()(const NameUnder& entry) const;
};

struct NameUnderEqual {
    using is_transparent = void;
    bool operator()(const NameUnder& a, const NameUnder& b) const;
};

class SqliteStatement;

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

    // Null for a missing value; `failed` is set when the database failed. The value stays
    // valid while the store is locked.
    const StoredValue* value(KeyId key, std::u16string_view name, bool& failed);
    bool set_value(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
    // False when the value did not exist.
    bool delete_value(KeyId key, std::u16string_view name, bool& failed);
    std::optional<StoredValue> value_at(KeyId key, DWORD index, bool& failed);
    std::optional<std::u16string> child_at(KeyId parent, DWORD index, bool& failed);

    // The count of registry changes of the root while none is under way.
    std::optional<std::uint64_t> changes() const { return generation->stable(); }

private:
    struct KeptValue {
        // Whether the value existed when it was read, and the count of changes it was read at.
        bool present = false;
        bool current = false;
        std::uint64_t read_at = 0;
        StoredValue value;
    };
    struct KeptName {
        KeyId key = 0;
        std::u16string name;
        operator NameUnder() const { return {key, name}; }
    };
    struct KeptNameHash : NameUnderHash {
        using NameUnderHash::operator();
        std::size_t operator()(const KeptName& entry) const { return (*this)(NameUnder(entry)); }
    };
    struct KeptNameEqual {
        using is_transparent = void;
        template<typename A, typename B> bool operator()(const A& a, const B& b) const
        {
            return NameUnderEqual {}(NameUnder(a), NameUnder(b));
        }
    };
    template<typename T> using NameMap = std::unordered_map<KeptName, T, KeptNameHash, KeptNameEqual>;

    RegistryStore(sqlite3* db, const std::filesystem::path& path);
    static std::unique_ptr<RegistryStore> open(const std::filesystem::path& path);
    // Runs one write inside a transaction that counts as a change for every process.
    template<typename Write> bool change(Write&& write);
    KeptValue& read_into(KeptValue& kept, KeyId key, std::u16string_view name, bool& failed);

    sqlite3* db = nullptr;
    std::unique_ptr<SharedGeneration> generation;
    // Keys are never deleted, so a key found once keeps its id for the life of the file:
    // opens of known keys (the log's "Log" read on every line) need no query. Lookups made
    // inside a transaction are not kept, since a rollback can take them back.
    NameMap<KeyId> known_children;
    NameMap<KeptValue> kept_values;
    bool in_transaction = false;
    std::unique_ptr<SqliteStatement> find_child_sql;
    std::unique_ptr<SqliteStatement> insert_child_sql;
    std::unique_ptr<SqliteStatement> value_sql;
    std::unique_ptr<SqliteStatement> set_value_sql;
    std::unique_ptr<SqliteStatement> delete_value_sql;
    std::unique_ptr<SqliteStatement> value_at_sql;
    std::unique_ptr<SqliteStatement> child_at_sql;
    std::unique_ptr<SqliteStatement> begin_sql;
    std::unique_ptr<SqliteStatement> commit_sql;
    std::unique_ptr<SqliteStatement> rollback_sql;
};

} // namespace platform
