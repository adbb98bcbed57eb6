/*
 * Checks that message names map to stable, distinct numbers that are kept under the device root.
 * Setting the same root again stands in for a new process, so the lookups after it must agree with
 * numbers given before.
 */
#include "platform/ui/registered_messages.h"

#include "platform/device_root.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class RegisteredMessagesTest : public test_support::DeviceRootTest { };

TEST_F(RegisteredMessagesTest, one_name_gives_one_number_in_any_case_and_after_a_restart)
{
    const UINT status = RegisterWindowMessage(u"WIDCOMM_WM_GETSTACKSTATUS");
    const UINT other = RegisterWindowMessage(u"Another Message");
    EXPECT_GE(status, first_registered_message);
    EXPECT_NE(status, other);
    EXPECT_EQ(RegisterWindowMessage(u"widcomm_wm_getstackstatus"), status);

    // A process that starts later reads the numbers from the root.
    set_device_root(device_root.path());
    // Asked in the reverse of the first order: numbers merely handed out in order of request would
    // come back swapped here.
    EXPECT_EQ(RegisterWindowMessage(u"Another Message"), other);
    EXPECT_EQ(RegisterWindowMessage(u"WIDCOMM_WM_GETSTACKSTATUS"), status);
}

TEST_F(RegisteredMessagesTest, names_with_line_breaks_stay_names_of_their_own)
{
    const UINT joined = RegisterWindowMessage(u"first\nsecond");
    const UINT first = RegisterWindowMessage(u"first");
    const UINT second = RegisterWindowMessage(u"second");
    EXPECT_NE(joined, first);
    EXPECT_NE(joined, second);
    EXPECT_NE(first, second);
    set_device_root(device_root.path());
    // If the line break split the stored name in two, the entries read back could shift and give
    // this name another number.
    EXPECT_EQ(RegisterWindowMessage(u"second"), second);
}

TEST_F(RegisteredMessagesTest, empty_names_are_refused)
{
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
