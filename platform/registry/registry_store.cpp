/*
 * Keeps registry keys and values in two SQLite tables and answers repeated reads from memory. A
 * caller takes the process's one store through acquire, which holds the lock and opens the
 * database when needed, then walks keys with find_child or create_child and reads or writes under
 * the id it got. Value writes go through change, which joins a transaction to the shared change
 * count; value compares that count with the one its kept copy was read at to decide whether to
 * query again.
 */
#include "platform/registry/registry_store.h"

#include "platform/device_root.h"
#include "platform/fs/folder_lock.h"
#include "platform/registry/registry_seed.h"
#include "platform/sqlite_statement.h"
#include "platform/utf16.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A key's parent is another row's id or the negative id of a root. The unique pairs are on the
// folded name, which makes lookups ignore case, while name holds the spelling given at creation.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys (
    id INTEGER PRIMARY KEY,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE (parent, folded)
);
CREATE TABLE IF NOT EXISTS reg_values (
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (key, folded)
);
)sql";

// The value in the row a bound statement steps to: name, type and data.
std::optional<StoredValue> value_row(SqliteStatement& s, bool& failed)
{
    int rc = s.step();
    std::optional<StoredValue> out;
    if (rc == SQLITE_ROW)
        out = StoredValue {s.text(0), static_cast<DWORD>(s.integer(1)), s.blob(2)};
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    s.reset();
    return out;
}

std::string folded(std::u16string_view name)
{
    return utf16_to_utf8(fold_case(name));
}

} // namespace

// Folds each unit before mixing it in, since names that NameUnderEqual calls equal must hash
// alike. Changing the folding in one of the two alone would make kept entries impossible to find.
std::size_t NameUnderHash::operator()(const NameUnder& entry) const
{
    std::uint64_t hash = 14695981039346656037ull ^ static_cast<std::uint64_t>(entry.key);
    for (char16_t unit : entry.name) {
        hash ^= fold_case(unit);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool NameUnderEqual::operator()(const NameUnder& a, const NameUnder& b) const
{
    return a.key == b.key && equal_ignoring_case(a.name, b.name);
}

namespace {

// More values than any program reads; past it the kept values start again from none.
constexpr std::size_t most_kept_values = 4096;

// The process's single store and what it was opened for. A null store means that nothing has been
// opened yet or that the last attempt failed; acquire then tries again.
struct Cache {
    std::mutex lock;
    fs::path path;
    // The root the store was opened for, as device_root_generation counts roots.
    std::uint64_t root_generation = 0;
    std::unique_ptr<RegistryStore> store;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

// Prepares the statements once for the life of the connection; open checks that each one
// succeeded. The change counter lives beside the database, so processes using the same file share
// it. On a conflict, set_value_sql replaces type and data only, which keeps the value name's first
// spelling.
RegistryStore::RegistryStore(sqlite3* db, const fs::path& path)
    : db(db)
    , generation(std::make_unique<SharedGeneration>(fs::path(path).replace_filename("registry.generation")))
    , find_child_sql(
          std::make_unique<SqliteStatement>(db, "SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2"))
    , insert_child_sql(std::make_unique<SqliteStatement>(
          db, "INSERT INTO reg_keys (parent, name, folded) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING"))
    , value_sql(std::make_unique<SqliteStatement>(
          db, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2"))
    , set_value_sql(std::make_unique<SqliteStatement>(db,
          "INSERT INTO reg_values (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"))
    , delete_value_sql(
          std::make_unique<SqliteStatement>(db, "DELETE FROM reg_values WHERE key = ?1 AND folded = ?2"))
    , value_at_sql(std::make_unique<SqliteStatement>(
          db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"))
    , child_at_sql(std::make_unique<SqliteStatement>(
          db, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"))
    , begin_sql(std::make_unique<SqliteStatement>(db, "BEGIN IMMEDIATE"))
    , commit_sql(std::make_unique<SqliteStatement>(db, "COMMIT"))
    , rollback_sql(std::make_unique<SqliteStatement>(db, "ROLLBACK"))
{
}

RegistryStore::~RegistryStore()
{
    // The statements go before the connection: sqlite3_close refuses to close while prepared
    // statements remain.
    find_child_sql.reset();
    insert_child_sql.reset();
    value_sql.reset();
    set_value_sql.reset();
    delete_value_sql.reset();
    value_at_sql.reset();
    child_at_sql.reset();
    begin_sql.reset();
    commit_sql.reset();
    rollback_sql.reset();
    sqlite3_close(db);
}

// The folder must exist already, which acquire sees to. A null result leaves nothing open, as the
// store's destructor closes the connection when a statement failed to prepare.
std::unique_ptr<RegistryStore> RegistryStore::open(const fs::path& path)
{
    FolderLock first_open(path.parent_path());
    sqlite3* db = open_shared_database(path, schema);
    if (db == nullptr)
        return nullptr;
    std::unique_ptr<RegistryStore> store(new RegistryStore(db, path));
    for (auto* statement : {store->find_child_sql.get(), store->insert_child_sql.get(),
             store->value_sql.get(), store->set_value_sql.get(), store->delete_value_sql.get(),
             store->value_at_sql.get(), store->child_at_sql.get(), store->begin_sql.get(),
             store->commit_sql.get(), store->rollback_sql.get()}) {
        if (!statement->ok())
            return nullptr;
    }
    // Under the folder's lock, so that one process alone applies a fresh root's values.
    apply_registry_seed(*store, path.parent_path() / registry_seed_file);
    return store;
}

// The lock is held for as long as the returned Locked lives, even when its store is null. It is
// not recursive, so a thread that holds one must let it go before calling this again.
RegistryStore::Locked RegistryStore::acquire()
{
    auto& c = cache();
    std::unique_lock guard(c.lock);
    // The root's path is built only when the process may have moved to another root.
    const std::uint64_t root_generation = device_root_generation();
    if (c.store && root_generation == c.root_generation)
        return Locked {std::move(guard), c.store.get()};
    fs::path path = device_root() / ".host" / "registry.db";
    c.root_generation = root_generation;
    // A new generation with an unchanged path keeps the open store and what it has cached.
    if (!c.store || path != c.path) {
        c.store.reset();
        std::error_code error;
        // New folders get mode 0700. The mask belongs to the whole process, so it is put back at
        // once.
        mode_t old = umask(077);
        fs::create_directories(path.parent_path(), error);
        umask(old);
        c.store = open(path);
        c.path = path;
    }
    return Locked {std::move(guard), c.store.get()};
}

// Uses the low four bits of the handle: HKEY_CLASSES_ROOT gives -1 and HKEY_LOCAL_MACHINE, ending
// in 2, gives -3. Pass root handles only, as other bits are dropped.
KeyId RegistryStore::root_id(HKEY root)
{
    // Roots are no rows: their ids are negative, so no stored key can take one.
    return -1 - static_cast<KeyId>(reinterpret_cast<std::uintptr_t>(root) & 0xF);
}

std::optional<KeyId> RegistryStore::find_child(KeyId parent, std::u16string_view name)
{
    if (auto known = known_children.find(NameUnder {parent, name}); known != known_children.end())
        return known->second;
    auto& s = find_child_sql->bind(parent, folded(name));
    std::optional<KeyId> id;
    if (s.step() == SQLITE_ROW)
        id = s.integer(0);
    s.reset();
    // A missing key is not remembered, because another process may create it at any time.
    if (id && !in_transaction)
        known_children.emplace(KeptName {parent, std::u16string(name)}, *id);
    return id;
}

std::optional<KeyId> RegistryStore::create_child(KeyId parent, std::u16string_view name, bool& created)
{
    auto& s = insert_child_sql->bind(parent, utf16_to_utf8(name), folded(name));
    int rc = s.step();
    s.reset();
    if (rc != SQLITE_DONE)
        return std::nullopt;
    // The insert ends with SQLITE_DONE whether or not the key was there; the row count tells them
    // apart, 1 for a new key and 0 for an existing one. find_child then fetches the id in both
    // cases.
    created = sqlite3_changes(db) > 0;
    return find_child(parent, name);
}

bool RegistryStore::begin()
{
    int rc = begin_sql->bind().step();
    begin_sql->reset();
    in_transaction = rc == SQLITE_DONE;
    return in_transaction;
}

bool RegistryStore::commit()
{
    int rc = commit_sql->bind().step();
    commit_sql->reset();
    in_transaction = false;
    // A COMMIT that fails can leave the transaction open, and the next begin would then fail too.
    if (rc != SQLITE_DONE)
        rollback();
    return rc == SQLITE_DONE;
}

// The result is ignored: with no transaction open, ROLLBACK fails and changes nothing, so a call
// after a failed commit does no harm.
void RegistryStore::rollback()
{
    rollback_sql->bind().step();
    rollback_sql->reset();
    in_transaction = false;
}

// Refills an entry in place. A missing value is kept as well, with present false, so asking for it
// again needs no query. After a failure, or when no count could be had, current stays false and
// the next read queries again.
RegistryStore::KeptValue& RegistryStore::read_into(
    KeptValue& kept, KeyId key, std::u16string_view name, bool& failed)
{
    // Counted before the query: a change that begins meanwhile makes the count differ.
    const auto stamp = changes();
    auto& s = value_sql->bind(key, folded(name));
    int rc = s.step();
    kept.present = rc == SQLITE_ROW;
    if (kept.present) {
        kept.value.name = s.text(0);
        kept.value.type = static_cast<DWORD>(s.integer(1));
        s.blob_into(2, kept.value.data);
    }
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    s.reset();
    kept.current = stamp.has_value() && !failed;
    kept.read_at = stamp.value_or(0);
    return kept;
}

const StoredValue* RegistryStore::value(KeyId key, std::u16string_view name, bool& failed)
{
    failed = false;
    auto found = kept_values.find(NameUnder {key, name});
    if (found != kept_values.end()) {
        KeptValue& kept = found->second;
        // While a change is under way changes() is empty, which differs from any number, so the
        // value is read again. A copy read at 7 is used only while the count is still 7.
        if (!kept.current || changes() != kept.read_at)
            read_into(kept, key, name, failed);
        return kept.present && !failed ? &kept.value : nullptr;
    }
    // Clearing happens only when a new name is about to be added, and before it is added, so the
    // entry filled below survives.
    if (kept_values.size() >= most_kept_values)
        kept_values.clear();
    KeptValue& kept = kept_values[KeptName {key, std::u16string(name)}];
    read_into(kept, key, name, failed);
    return kept.present && !failed ? &kept.value : nullptr;
}

template<typename Write> bool RegistryStore::change(Write&& write)
{
    // The write lock is taken first, so that the change is counted by one writer at a time.
    if (!begin())
        return false;
    // The count is opened after the write lock is held and closed after the commit or rollback.
    // Closed before the commit, it would let a reader pair the new count with the old data and go
    // on using it.
    generation->begin_change();
    bool done = write();
    if (done)
        done = commit();
    else
        rollback();
    generation->end_change();
    return done;
}

bool RegistryStore::set_value(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size)
{
    return change([&] {
        auto& s = set_value_sql->bind(key, utf16_to_utf8(name), folded(name), static_cast<long long>(type),
            std::pair<const BYTE*, DWORD> {data, size});
        int rc = s.step();
        s.reset();
        return rc == SQLITE_DONE;
    });
}

// Returns false both for a missing value and for a failure; `failed` tells them apart. A missing
// value deletes no row but still commits. When the commit fails, `deleted` may be true already,
// hence the test of both.
bool RegistryStore::delete_value(KeyId key, std::u16string_view name, bool& failed)
{
    bool deleted = false;
    failed = !change([&] {
        auto& s = delete_value_sql->bind(key, folded(name));
        int rc = s.step();
        s.reset();
        deleted = rc == SQLITE_DONE && sqlite3_changes(db) > 0;
        return rc == SQLITE_DONE;
    });
    return !failed && deleted;
}

// Index 0 is the first value by folded name; past the last there is no row, so the result is empty
// with `failed` false. Positions are counted afresh on each call, so deleting a value moves the
// later ones down by one.
std::optional<StoredValue> RegistryStore::value_at(KeyId key, DWORD index, bool& failed)
{
    auto& s = value_at_sql->bind(key, static_cast<long long>(index));
    return value_row(s, failed);
}

std::optional<std::u16string> RegistryStore::child_at(KeyId parent, DWORD index, bool& failed)
{
    auto& s = child_at_sql->bind(parent, static_cast<long long>(index));
    int rc = s.step();
    std::optional<std::u16string> out;
    // The name is taken out before the reset, which ends the row.
    if (rc == SQLITE_ROW)
        out = s.text(0);
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    s.reset();
    return out;
}

} // namespace platform
