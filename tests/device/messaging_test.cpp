/*
 * Checks the walk over the MAPI message stores, whose names come from a host setting.
 * find_message_store collects the names it passes and stops at the wanted one, leaving the open
 * store to its caller; list_message_stores returns the whole list. The tests cover the order of
 * names, the point where the walk stops and the code it returns when a call fails.
 */
#include "device/messaging.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Names = std::vector<std::u16string>;

class MessagingTest : public test_support::DeviceRootTest { };

// Walks the stores for the wanted name in a session of its own; the open store is released.
HRESULT find_in_session(const std::u16string& wanted, Names& names, std::u16string* found_name = nullptr)
{
    // MAPI must be initialised before the logon, and the teardown below runs in reverse: the store
    // is released, then the session is logged off and released, and MAPI is closed last.
    MAPIInitialize(nullptr);
    IMAPISession* session = nullptr;
    MAPILogonEx(0, nullptr, nullptr, 0, &session);
    IMsgStore* store = nullptr;
    HRESULT result = device::find_message_store(&names, wanted, *session, store);
    if (store && found_name) {
        SPropTagArray tags {1, {PR_DISPLAY_NAME}};
        ULONG count = 0;
        SPropValue* values = nullptr;
        store->GetProps(&tags, MAPI_UNICODE, &count, &values);
        *found_name = values->Value.lpszW;
        MAPIFreeBuffer(values);
    }
    if (store)
        store->Release();
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
    return result;
}

TEST_F(MessagingTest, stores_of_the_host_settings_are_listed_in_order)
{
    EXPECT_EQ(device::list_message_stores(), (Names {u"ActiveSync", u"SMS"}));
    ASSERT_TRUE(set_host_setting("message_stores", "Outlook,Hotmail,SMS,MMS"));
    EXPECT_EQ(device::list_message_stores(), (Names {u"Outlook", u"Hotmail", u"SMS", u"MMS"}));
}

// A store without a display name used to match the empty wanted name and end the walk, and
// its error value was read as text.
TEST_F(MessagingTest, store_without_a_name_does_not_stop_the_walk)
{
    // The two commas in a row make a store without a name. It is listed as an empty text, and the
    // walk goes on to SMS.
    ASSERT_TRUE(set_host_setting("message_stores", "ActiveSync,,SMS"));
    EXPECT_EQ(device::list_message_stores(), (Names {u"ActiveSync", u"", u"SMS"}));
    Names names;
    std::u16string found;
    EXPECT_EQ(find_in_session(u"SMS", names, &found), 0);
    EXPECT_EQ(found, u"SMS");
}

TEST_F(MessagingTest, walk_stops_at_the_wanted_store_without_regard_to_case)
{
    ASSERT_TRUE(set_host_setting("message_stores", "ActiveSync,SMS,MMS"));
    Names names;
    std::u16string found;
    EXPECT_EQ(find_in_session(u"sms", names, &found), 0);
    EXPECT_EQ(found, u"SMS");
    // MMS is absent because the walk ends at the match; the matching store itself is still listed.
    EXPECT_EQ(names, (Names {u"ActiveSync", u"SMS"}));
}

TEST_F(MessagingTest, walk_without_the_wanted_store_ends_not_found)
{
    Names names;
    EXPECT_EQ(find_in_session(u"Fax", names), device::store_not_found);
    EXPECT_EQ(names, (Names {u"ActiveSync", u"SMS"}));
}

TEST_F(MessagingTest, failing_calls_end_the_walk_with_their_code)
{
    // One failure per step of the walk. Even a failing GetProps, which comes after the store is
    // open, adds no name, unlike a store that merely has none.
    for (const char* call : {"GetMsgStoresTable", "QueryRows", "OpenMsgStore", "GetProps"}) {
        ScopedFailure failure(call);
        Names names;
        EXPECT_EQ(find_in_session(u"SMS", names), MAPI_E_CALL_FAILED) << call;
        EXPECT_TRUE(names.empty()) << call;
    }
}

TEST_F(MessagingTest, no_mapi_or_no_session_lists_nothing)
{
    for (const char* call : {"MAPIInitialize", "MAPILogonEx"}) {
        ScopedFailure failure(call);
        EXPECT_TRUE(device::list_message_stores().empty()) << call;
    }
}

TEST_F(MessagingTest, logon_needs_an_initialised_mapi)
{
    IMAPISession* session = nullptr;
    // No MAPIInitialize comes first here, so the test relies on earlier sessions having closed
    // MAPI again.
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_NOT_INITIALIZED);
    EXPECT_EQ(session, nullptr);
}

} // namespace
