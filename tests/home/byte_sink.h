#pragma once

// Collects what a writer is given, for the tests that read back the bytes the home screen writes.

#include "foundation/cache_encoding.h"
#include "foundation/stream.h"
#include "home/icons/home_icon.h"
#include "home/pages_file.h"

#include <cstdint>
#include <vector>

namespace test {

class ByteSink final : public foundation::Writer {
public:
    std::size_t write(const void* source, std::size_t n) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + n);
        return n;
    }
    bool is_open() const override { return true; }
    std::vector<std::uint8_t> data;
};

// The bytes of a pages file holding the records, written as the home form writes them.
inline std::vector<std::uint8_t> pages_file_of(const std::vector<home::PageRecord>& records)
{
    ByteSink sink;
    foundation::write_int(sink, static_cast<int>(records.size()), 4);
    for (const home::PageRecord& r : records)
        home::save_icon_record(sink, r.page, r.kind, r.parameter);
    return sink.data;
}

} // namespace test
