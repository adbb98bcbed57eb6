#pragma once

#include "foundation/date_time.h"

namespace device {

// The day of the week of a date's fields: 0 is Monday and 6 is Sunday.
int weekday(foundation::DateTime date);

} // namespace device
