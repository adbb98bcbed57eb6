// Loading 5,000 contacts through the contact store, against reading the same rows of the same
// items straight from the store's SQLite table in the same run. Printed by the ratio reporter
// as "contacts_5000: load_all takes N x the reference".

#include "device/contact_store.h"
#include "platform/device_root.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_store.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace platform;

namespace {

constexpr int contact_count = 5000;

// One root for both subjects, filled once: names, a company and three numbers or addresses.
test_support::TempDeviceRoot& filled_root()
{
    static auto* root = [] {
        auto* made = new test_support::TempDeviceRoot(test_support::RootContents::empty);
        for (int i = 0; i < contact_count; ++i) {
            std::u16string n = platform::utf8_to_utf16(std::to_string(i));
            add_pim_item(olFolderContacts,
                {PimValue::of_text(PIMPR_FIRST_NAME, u"First" + n),
                    PimValue::of_text(PIMPR_LAST_NAME, u"Last" + n),
                    PimValue::of_text(PIMPR_COMPANY_NAME, u"Company"),
                    PimValue::of_text(0x0096001F, u"+49 30 " + n),
                    PimValue::of_text(0x0099001F, u"+49 40 " + n),
                    PimValue::of_text(0x0090001F, n + u"@example.org")},
                ChangeOrigin::device);
        }
        return made;
    }();
    return *root;
}

void load_all(benchmark::State& state)
{
    filled_root();
    device::ContactStore store(nullptr);
    for (auto _ : state) {
        std::vector<device::Contact> contacts;
        store.load_all(contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
}

// The same rows of the same table, each value's bytes copied out, without the object model.
void straight_from_sqlite(benchmark::State& state)
{
    filled_root();
    sqlite3* db = nullptr;
    sqlite3_open_v2((host_dir() / "pim.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT v.propid, v.number, v.data FROM pim_items i JOIN pim_values v ON v.oid = i.oid WHERE "
        "i.folder = ?1 "
        "ORDER BY i.oid",
        -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, olFolderContacts);
        std::vector<std::u16string> texts;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char16_t*>(sqlite3_column_blob(stmt, 2));
            int size = sqlite3_column_bytes(stmt, 2);
            texts.emplace_back(bytes, bytes + size / 2);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

BENCHMARK(straight_from_sqlite)->Name("contacts_5000/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(load_all)->Name("contacts_5000/load_all")->Unit(benchmark::kMillisecond);

} // namespace
