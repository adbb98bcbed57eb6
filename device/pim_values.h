#pragma once

// The values of one property read, as the PIM store handed them back. Every read checks the
// block: a value counts only when the block holds its whole record, it carries the id that
// was asked for and it is not flagged missing, and a text only when it lies inside the block
// with its terminator.

#include "foundation/date_time.h"
#include "platform/pim/pim.h"

#include <optional>
#include <string>

namespace device {

class PimValues {
public:
    PimValues(
        const platform::CEPROPVAL* values, platform::ULONG size, const platform::CEPROPID* ids, int count);

    int count() const { return value_count; }
    bool present(int i) const;
    std::optional<std::u16string> text(int i) const;
    // Numbers, flags and object ids.
    std::optional<long long> number(int i) const;
    std::optional<foundation::DateTime> time(int i) const;

private:
    const platform::CEPROPVAL* values = nullptr;
    const platform::BYTE* begin = nullptr;
    const platform::BYTE* end = nullptr;
    const platform::CEPROPID* ids = nullptr;
    int value_count = 0;
};

} // namespace device
