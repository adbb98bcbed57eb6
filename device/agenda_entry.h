#pragma once

// One line of the agenda: an occurrence that is coming, with what it is about.

#include "foundation/date_time.h"

#include <string>

namespace device {

struct AgendaEntry {
    foundation::DateTime start;
    foundation::DateTime end;
    std::u16string subject;
    // 0 or 1.
    int all_day = 0;
};

} // namespace device
