#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The EnumWindows reference: when the callback returns zero to stop the enumeration, the
// return value is zero too; a walk that reaches the last window returns nonzero.
TEST_F(UiTest, enum_windows_returns_false_when_its_callback_stops_the_walk)
{
    make_window(u"first");
    make_window(u"second");
    struct Walk {
        int calls = 0;
        int stop_after = 0;
    };
    const auto counting = [](HWND, LPARAM param) -> BOOL {
        auto* walk = reinterpret_cast<Walk*>(param);
        return ++walk->calls != walk->stop_after;
    };
    Walk stopped {0, 1};
    EXPECT_FALSE(EnumWindows(counting, reinterpret_cast<LPARAM>(&stopped)));
    EXPECT_EQ(stopped.calls, 1);
    Walk whole {0, -1};
    EXPECT_TRUE(EnumWindows(counting, reinterpret_cast<LPARAM>(&whole)));
    EXPECT_GE(whole.calls, 2);
}

} // namespace
