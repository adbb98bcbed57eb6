/*
 * Checks the contacts and calendar a Device keeps in memory against the store they come from.
 * find_contact looks only at what is kept, while get_contact reads an id it does not know and
 * keeps the result. Kept contacts are renewed by fill_contacts or by the store's item events, so a
 * test that changes the store must trigger one of these before it expects to see the change.
 */
#include "device/device.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_store.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class DeviceContactsTest : public test_support::DeviceRootTest { };

// Writes to the item store directly, so a Device that already exists does not learn of the contact
// through this call alone.
CEOID add_contact(const char16_t* first, const char16_t* last)
{
    return add_pim_item(olFolderContacts,
        {PimValue::of_text(PIMPR_FIRST_NAME, first), PimValue::of_text(PIMPR_LAST_NAME, last)},
        ChangeOrigin::device);
}

TEST_F(DeviceContactsTest, get_contact_reads_an_unknown_id_once_and_keeps_nothing_for_a_missing_one)
{
    CEOID ann = add_contact(u"Ann", u"Berg");
    device::Device device(nullptr);
    // Nothing has been filled yet, and looking for a contact does not fetch it. The same question
    // succeeds further down because get_contact has read it by then.
    EXPECT_EQ(device.find_contact(static_cast<int>(ann)), nullptr);
    device::Contact read = device.get_contact(static_cast<int>(ann));
    EXPECT_EQ(read.id, static_cast<int>(ann));
    EXPECT_EQ(read.first_name, u"Ann");
    ASSERT_NE(device.find_contact(static_cast<int>(ann)), nullptr);

    // Kept: a change in the store is not seen until the contacts are filled again.
    ASSERT_TRUE(change_pim_item(ann, {PimValue::of_text(PIMPR_FIRST_NAME, u"Anna")}, ChangeOrigin::device));
    EXPECT_EQ(device.get_contact(static_cast<int>(ann)).first_name, u"Ann");
    device.fill_contacts();
    EXPECT_EQ(device.get_contact(static_cast<int>(ann)).first_name, u"Anna");

    device::Contact missing = device.get_contact(4242);
    // The answer is a blank contact with id 0, not one that repeats the requested 4242, so callers
    // can recognise a miss by the id. The miss is not remembered either.
    EXPECT_EQ(missing.id, 0);
    EXPECT_EQ(device.find_contact(4242), nullptr);
}

TEST_F(DeviceContactsTest, contacts_are_kept_as_contact_applets_with_their_display_names)
{
    CEOID ann = add_contact(u"Ann", u"Berg");
    device::Device device(nullptr);
    // The name order is chosen before filling, and the expected name below is asked from the same
    // Device under the same order. The test therefore does not fix how the name is spelled out.
    device.set_name_order(1);
    device.fill_contacts();
    // Asking for an unknown id must not leave a blank applet behind, hence the count of one
    // afterwards.
    device.get_contact(4242);
    ASSERT_EQ(device.get_contact_applets().size(), 1u);
    const device::Applet& applet = device.get_contact_applets().at(static_cast<int>(ann));
    EXPECT_EQ(applet.kind, u"contact");
    EXPECT_EQ(applet.contact.id, static_cast<int>(ann));
    EXPECT_EQ(applet.display_name, device.get_contact_display_name(u"Ann", u"Berg", u""));
    EXPECT_TRUE(applet.link_path.empty());
}

TEST_F(DeviceContactsTest, contact_events_of_its_own_store_change_what_the_device_keeps)
{
    CEOID ann = add_contact(u"Ann", u"Berg");
    device::Device device(nullptr);
    device.fill_contacts();
    device::Contact added;
    added.id = 77;
    added.first_name = u"Bo";
    // A second store on the same root. Events count only if they come from the Device's own store
    // object, so the same contact is ignored from this one and accepted from device.contacts().
    device::ContactStore other(nullptr);
    device.on_item_added(other, {&added, nullptr});
    EXPECT_EQ(device.find_contact(77), nullptr);
    device.on_item_added(device.contacts(), {&added, nullptr});
    ASSERT_NE(device.find_contact(77), nullptr);

    ASSERT_TRUE(change_pim_item(ann, {PimValue::of_text(PIMPR_LAST_NAME, u"Lind")}, ChangeOrigin::device));
    // The event carries just the id, so the new last name can only come from reading the store
    // again. That is why the item is changed first.
    device.on_item_changed(device.contacts(), static_cast<int>(ann));
    EXPECT_EQ(device.find_contact(static_cast<int>(ann))->last_name, u"Lind");
    // Removal follows the same rule: from the other store it has no effect, from its own store the
    // contact goes.
    device.on_item_removed(other, 77);
    EXPECT_NE(device.find_contact(77), nullptr);
    device.on_item_removed(device.contacts(), 77);
    EXPECT_EQ(device.find_contact(77), nullptr);
}

TEST_F(DeviceContactsTest, the_calendar_is_loaded_with_the_device)
{
    // Added before the Device exists, and no fill call follows, so the event can only have been
    // loaded by the constructor.
    add_pim_item(olFolderCalendar, {PimValue::of_text(PIMPR_SUBJECT, u"Dentist")}, ChangeOrigin::device);
    device::Device device(nullptr);
    ASSERT_EQ(device.calendar().events().size(), 1u);
    EXPECT_EQ(device.calendar().events()[0].subject, u"Dentist");
}

} // namespace
