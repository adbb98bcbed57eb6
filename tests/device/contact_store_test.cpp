#include "device/contact_store.h"

#include "device/thumbnail_fit.h"
#include "gui/graphics/colour.h"
#include "platform/display/jpeg_file.h"
#include "platform/display/png_file.h"
#include "platform/fail_switch.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_store.h"
#include "support/temp_device_root.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The base class is constructed before the member, so the device root is set up by the time the
// store opens on it. gtest makes a new fixture for each test, so no test sees the store object of
// another.
class ContactStoreTest : public test_support::DeviceRootTest {
protected:
    device::ContactStore store {nullptr};
};

// Goes straight to the platform's item store, past ContactStore, so the reading side is tested
// against data it did not write itself. The returned id is what the tests cast to int for
// Contact::id.
CEOID add_contact(std::vector<PimValue> values)
{
    return add_pim_item(olFolderContacts, values, ChangeOrigin::device);
}

// Makes a picture of one 16-bit colour, so a single pixel is enough to tell photo from background.
// In this format 0x001F sets the five lowest bits, 0x07E0 the six in the middle, and 0xFFFF sets
// them all.
Frame solid(int width, int height, std::uint16_t colour)
{
    Frame frame = Frame::black(width, height);
    std::fill(frame.pixels.begin(), frame.pixels.end(), colour);
    return frame;
}

// Copies by length rather than up to a terminator, because encoded pictures contain zero bytes.
std::vector<BYTE> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The row is picked first, then the column. The helper itself tests neither for an empty picture
// nor for the range of x and y, so callers must pass a loaded picture and a position inside its
// bitmap.
std::uint16_t pixel(const gui::Picture& picture, int x, int y)
{
    return picture.rep().surface()->row(y)[x];
}

// The e-mail address is handed over before the mobile number but must come out after it: the order
// of the fields follows the property list, not the order in which values were stored.
TEST_F(ContactStoreTest, load_all_keeps_present_fields_in_property_order)
{
    add_contact({PimValue::of_text(PIMPR_FIRST_NAME, u"Ann")});
    CEOID full = add_contact({PimValue::of_text(PIMPR_FIRST_NAME, u"Bo"),
        PimValue::of_text(PIMPR_LAST_NAME, u"Lund"), PimValue::of_text(PIMPR_COMPANY_NAME, u"Hemlo"),
        PimValue::of_text(0x0091001F, u"bo@example.org"), PimValue::of_text(0x0096001F, u"+46 8 123"),
        // A pager number is read with the others but kept by no contact.
        PimValue::of_text(0x009D001F, u"555")});
    std::vector<device::Contact> contacts;
    store.load_all(contacts);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].first_name, u"Ann");
    EXPECT_TRUE(contacts[0].fields.empty());
    const device::Contact& bo = contacts[1];
    EXPECT_EQ(bo.id, static_cast<int>(full));
    EXPECT_EQ(bo.last_name, u"Lund");
    EXPECT_EQ(bo.company, u"Hemlo");
    ASSERT_EQ(bo.fields.size(), 2u);
    EXPECT_EQ(bo.fields[0].field, 0);
    EXPECT_EQ(bo.fields[0].category, 0);
    EXPECT_EQ(bo.fields[0].text, u"+46 8 123");
    EXPECT_EQ(bo.fields[1].field, 10);
    EXPECT_EQ(bo.fields[1].category, 1);
    EXPECT_EQ(bo.fields[1].name(), u"Email2");
}

// The list is sized by the items in the folder, not by the reads that succeed. The five old
// entries shrink to one, and since its read fails that one keeps the default id 0.
TEST_F(ContactStoreTest, a_contact_that_cannot_be_read_stays_empty_in_the_list)
{
    add_contact({PimValue::of_text(PIMPR_FIRST_NAME, u"Ann")});
    std::vector<device::Contact> contacts(5);
    {
        ScopedFailure failing("GetProps");
        store.load_all(contacts);
    }
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].id, 0);
    // Without the folder the vector is left as it was.
    ScopedFailure failing("GetDefaultFolder");
    // The folder lookup now fails before the list is touched, so the single entry from the
    // previous load is still there.
    store.load_all(contacts);
    EXPECT_EQ(contacts.size(), 1u);
}

TEST_F(ContactStoreTest, read_contact_answers_false_for_an_unknown_id_and_a_failed_read)
{
    CEOID oid = add_contact({PimValue::of_text(PIMPR_FIRST_NAME, u"Ann")});
    device::Contact contact;
    contact.id = static_cast<int>(oid);
    ASSERT_TRUE(store.read_contact(contact));
    EXPECT_EQ(contact.first_name, u"Ann");

    device::Contact unknown;
    // Only one contact was added, so an id 100 higher belongs to nothing in the store.
    unknown.id = static_cast<int>(oid) + 100;
    EXPECT_FALSE(store.read_contact(unknown));
    EXPECT_EQ(unknown.first_name, u"");

    // A read that fails is a failure, not an empty contact reported as read.
    device::Contact unread;
    unread.id = static_cast<int>(oid);
    ScopedFailure failing("GetProps");
    EXPECT_FALSE(store.read_contact(unread));
    EXPECT_EQ(unread.first_name, u"");
}

TEST_F(ContactStoreTest, no_store_gives_empty_results)
{
    // Must come before the store below is constructed, because that is the point at which the
    // failure has to strike. The fixture's own store was opened earlier and is not used here.
    ScopedFailure failing("CreatePimApplication");
    device::ContactStore without(nullptr);
    std::vector<device::Contact> contacts(2);
    without.load_all(contacts);
    // Two entries go in and two remain: without a store the list is left alone, not cleared.
    EXPECT_EQ(contacts.size(), 2u);
    device::Contact contact;
    contact.id = 1;
    EXPECT_FALSE(without.read_contact(contact));
    EXPECT_TRUE(without.load_item_picture(1, {64, 64}).is_empty());
}

TEST(ContactField, names_and_categories_follow_the_field_id)
{
    struct Case {
        int id;
        const char16_t* name;
        int category;
    };
    // The rows sit on the edges of the ranges: 8 is still category 0 while 9 starts category 1, 12
    // alone is checked for category 2, and 13 and 22 are both category 4. Ids outside the named
    // ones, below or above, fall back to Unknown in category 4.
    const Case cases[] = {{0, u"Mobile", 0}, {8, u"AssistantTel", 0}, {9, u"Email1", 1}, {11, u"Email3", 1},
        {12, u"WebPage", 2}, {13, u"MiddleName", 4}, {22, u"FileAs", 4}, {23, u"Unknown", 4},
        {-1, u"Unknown", 4}, {99, u"Unknown", 4}};
    for (const auto& c : cases) {
        device::ContactField field;
        field.set_id(c.id);
        EXPECT_EQ(field.name(), c.name) << c.id;
        EXPECT_EQ(field.category, c.category) << c.id;
    }
    // A field that was never given an id already looks like the Unknown entry, number 23.
    device::ContactField fresh;
    EXPECT_EQ(fresh.field, 23);
    EXPECT_EQ(fresh.category, 4);
}

TEST(ThumbnailFit, sizes_and_offsets_of_pictures_in_a_box)
{
    struct Case {
        int iw, ih, bw, bh;
        device::ThumbnailFit fit;
    };
    // The expected values are width, height, x and y. A picture smaller than the box keeps its
    // size and is centred: (64 - 40) / 2 = 12 and (64 - 30) / 2 = 17. A landscape one takes the
    // box's height: 640 * 64 / 480 = 85 wide, with x = (64 - 85) / 2 = -10 after rounding toward
    // zero. A portrait one takes the box's width and stays at the top, so its overhang is cut off
    // below only.
    const Case cases[] = {
        {40, 30, 64, 64, {40, 30, 12, 17}},
        {640, 480, 64, 64, {85, 64, -10, 0}},
        {480, 640, 64, 64, {64, 85, 0, 0}},
        {64, 64, 64, 64, {64, 64, 0, 0}},
        // Wider than the box but lower: the kept Y, and the width held to the bound.
        {100000, 10, 64, 64, {1024, 64, -480, 27}},
        {10, 100000, 64, 64, {64, 1024, 0, 0}},
        // Sizes of zero or less give no thumbnail.
        {0, 30, 64, 64, {}},
        {40, -1, 64, 64, {}},
        {40, 30, 0, 64, {}},
        {40, 30, 64, -5, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::fit_size_keep_aspect(c.iw, c.ih, c.bw, c.bh), c.fit) << c.iw << " x " << c.ih;
}

// The photo is 40 by 30 and starts at 12, 17, so it covers columns 12 to 51 and rows 17 to 46. The
// checks look at both sides of those edges, which catches an offset or size that is wrong by one
// pixel.
TEST_F(ContactStoreTest, a_small_picture_sits_centred_on_the_key_colour)
{
    CEOID oid = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(40, 30, 0x001F))))});
    gui::Picture picture = store.load_item_picture(static_cast<int>(oid), {64, 64});
    ASSERT_FALSE(picture.is_empty());
    ASSERT_EQ(picture.bitmap_size(), (gui::Pair {64, 64}));
    EXPECT_EQ(pixel(picture, 0, 0), gui::key_colour);
    EXPECT_EQ(pixel(picture, 11, 17), gui::key_colour);
    EXPECT_EQ(pixel(picture, 12, 17), 0x001F);
    EXPECT_EQ(pixel(picture, 51, 46), 0x001F);
    EXPECT_EQ(pixel(picture, 52, 46), gui::key_colour);
    EXPECT_EQ(pixel(picture, 51, 47), gui::key_colour);
}

TEST_F(ContactStoreTest, large_photos_fill_the_box_and_leave_no_unfilled_pixels)
{
    CEOID portrait
        = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_jpeg(solid(480, 640, 0xFFFF))))});
    device::Contact contact;
    contact.id = static_cast<int>(portrait);
    // At the box's width of 96 the portrait is 128 high, so it covers all 48 rows and both corners
    // must show the photo.
    store.load_picture(contact, {96, 48});
    ASSERT_EQ(contact.picture.bitmap_size(), (gui::Pair {96, 48}));
    // The shift leaves the five red bits, at most 31. JPEG is lossy, so white may come back as 30;
    // the PNG checks below can ask for the exact colour.
    EXPECT_GE(pixel(contact.picture, 0, 0) >> 11, 30);
    EXPECT_GE(pixel(contact.picture, 95, 47) >> 11, 30);

    CEOID landscape
        = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(640, 480, 0x07E0))))});
    // Scaled to 85 by 64 and shifted 10 pixels to the left, this one overhangs both sides, so
    // opposite corners are photo.
    gui::Picture wide = store.load_item_picture(static_cast<int>(landscape), {64, 64});
    EXPECT_EQ(pixel(wide, 0, 0), 0x07E0);
    EXPECT_EQ(pixel(wide, 63, 63), 0x07E0);

    // A wide, low picture keeps its offset from the top: the rows above it are key colour,
    // never the new surface's first content.
    CEOID strip
        = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(200, 20, 0x001F))))});
    // The offset from the top comes from the original height: (64 - 20) / 2 = 22. Rows 0 to 21 are
    // therefore background, and the photo, stretched to the box's height, fills the rest.
    gui::Picture banded = store.load_item_picture(static_cast<int>(strip), {64, 64});
    EXPECT_EQ(pixel(banded, 0, 0), gui::key_colour);
    EXPECT_EQ(pixel(banded, 63, 21), gui::key_colour);
    EXPECT_EQ(pixel(banded, 0, 22), 0x001F);
    EXPECT_EQ(pixel(banded, 63, 63), 0x001F);
}

TEST_F(ContactStoreTest, missing_or_broken_pictures_give_the_empty_picture)
{
    CEOID without = add_contact({});
    // The bytes begin with a PNG signature but hold no image after it, so the picture property is
    // found and the decoding is what fails.
    CEOID broken = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of("\x89PNG\r\n\x1a\nbroken"))});
    CEOID good = add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(8, 8, 0))))});
    EXPECT_TRUE(store.load_item_picture(static_cast<int>(without), {64, 64}).is_empty());
    EXPECT_TRUE(store.load_item_picture(static_cast<int>(broken), {64, 64}).is_empty());
    EXPECT_TRUE(store.load_item_picture(static_cast<int>(good) + 10, {64, 64}).is_empty());
    EXPECT_TRUE(store.load_item_picture(static_cast<int>(good), {0, 64}).is_empty());
    // One step of the load fails per round, from opening the property to creating the bitmap, and
    // each time the result must be the empty picture, not a partly made one.
    for (const char* call : {"OpenProperty", "CreateImageFromStream", "GetThumbnail", "CreateDIBSection"}) {
        ScopedFailure failing(call);
        EXPECT_TRUE(store.load_item_picture(static_cast<int>(good), {64, 64}).is_empty()) << call;
    }
    // The same item loads once the failures are out of scope, which shows that the empty results
    // above came from the failing calls and not from the item.
    EXPECT_FALSE(store.load_item_picture(static_cast<int>(good), {64, 64}).is_empty());
}

// A row that comes back into a list shows the photo decoded for it before; reading the contacts
// again decodes it anew, so that a photo changed meanwhile is seen.
TEST_F(ContactStoreTest, a_picture_is_decoded_once_until_the_contacts_are_read_again)
{
    const int good = static_cast<int>(
        add_contact({PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(8, 8, 0x07E0))))}));
    const gui::Picture first = store.load_item_picture(good, {16, 16});
    ASSERT_FALSE(first.is_empty());
    {
        ScopedFailure failing("CreateImageFromStream");
        const gui::Picture again = store.load_item_picture(good, {16, 16});
        EXPECT_EQ(&again.rep(), &first.rep());
        EXPECT_TRUE(store.load_item_picture(good, {24, 24}).is_empty()) << "another size is decoded";
        device::Contact contact;
        contact.id = good;
        ASSERT_TRUE(store.read_contact(contact));
        EXPECT_TRUE(store.load_item_picture(good, {16, 16}).is_empty()) << "the contact was read again";
    }
    const gui::Picture decoded = store.load_item_picture(good, {16, 16});
    ASSERT_FALSE(decoded.is_empty());
    std::vector<device::Contact> all;
    store.load_all(all);
    ScopedFailure failing("CreateImageFromStream");
    EXPECT_TRUE(store.load_item_picture(good, {16, 16}).is_empty()) << "all contacts were read again";
}

// After a read of all contacts their pictures come through the read's snapshot; a contact
// removed since gives the empty picture, one added since is still found by its id.
TEST_F(ContactStoreTest, pictures_after_a_read_of_all_contacts_follow_the_store)
{
    const auto photo = [](std::uint16_t colour) {
        return PimValue::of_bytes(PIMPR_PICTURE, bytes_of(encode_png(solid(8, 8, colour))));
    };
    const int kept = static_cast<int>(add_contact({photo(0x07E0)}));
    const int removed = static_cast<int>(add_contact({photo(0x001F)}));
    std::vector<device::Contact> all;
    store.load_all(all);
    ASSERT_EQ(all.size(), 2u);
    const int added = static_cast<int>(add_contact({photo(0xF800)}));
    ASSERT_TRUE(remove_pim_item(static_cast<CEOID>(removed), ChangeOrigin::device));
    {
        // The snapshot's items need no lookup by id.
        ScopedFailure failing("GetItemFromOidEx");
        const gui::Picture picture = store.load_item_picture(kept, {8, 8});
        ASSERT_FALSE(picture.is_empty());
        EXPECT_EQ(pixel(picture, 3, 3), 0x07E0);
    }
    EXPECT_TRUE(store.load_item_picture(removed, {8, 8}).is_empty());
    const gui::Picture later = store.load_item_picture(added, {8, 8});
    ASSERT_FALSE(later.is_empty());
    EXPECT_EQ(pixel(later, 3, 3), 0xF800);
}

// A block as a misbehaving store might hand it back.
struct Block {
    // Records stand in the order of contact_properties and start out marked as not found. A test
    // makes a value present by clearing wFlags at its index: 0 for the id, 1 for the first name, 4
    // for the mobile number.
    std::vector<CEPROPVAL> values = std::vector<CEPROPVAL>(device::contact_property_count);
    Block()
    {
        for (int i = 0; i < device::contact_property_count; ++i) {
            values[static_cast<std::size_t>(i)].propid
                = device::contact_properties[static_cast<std::size_t>(i)];
            values[static_cast<std::size_t>(i)].wFlags = CEDB_PROPNOTFOUND;
        }
    }
    ULONG size() const { return static_cast<ULONG>(values.size() * sizeof(CEPROPVAL)); }
};

// A string value is a pointer, and fill_contact takes it only if it points into the block whose
// size it was given. Here the text is a separate array. The name the contact held before must also
// go, so stale data cannot pass for a value that was read.
TEST(FillContact, values_outside_the_block_or_under_other_ids_are_not_read)
{
    Block block;
    char16_t outside[] = u"Outside";
    block.values[1].wFlags = 0;
    block.values[1].val.lpwstr = outside;
    // The mobile value carries another id than the one asked for at its place.
    block.values[4].wFlags = 0;
    block.values[4].propid = 0x0097001F;
    block.values[4].val.lpwstr = outside;
    device::Contact contact;
    contact.first_name = u"kept?";
    device::fill_contact(contact, block.values.data(), block.size());
    EXPECT_EQ(contact.first_name, u"");
    EXPECT_TRUE(contact.fields.empty());
}

TEST(FillContact, only_records_wholly_inside_the_size_are_read)
{
    Block block;
    // A text that ends exactly at the block's end without its terminator.
    struct {
        CEPROPVAL values[device::contact_property_count];
        char16_t text[3];
    } packed;
    std::memcpy(packed.values, block.values.data(), block.size());
    packed.text[0] = u'A';
    packed.text[1] = u'n';
    packed.text[2] = u'n';
    packed.values[1].wFlags = 0;
    packed.values[1].val.lpwstr = packed.text;
    packed.values[0].wFlags = 0;
    packed.values[0].val.ulVal = 77;
    device::Contact contact;
    // The size is counted up to the last letter instead of taking sizeof packed, which may include
    // padding after the text and so room for a terminator.
    device::fill_contact(
        contact, packed.values, static_cast<ULONG>(offsetof(decltype(packed), text) + sizeof packed.text));
    EXPECT_EQ(contact.id, 77);
    EXPECT_EQ(contact.first_name, u"");
    // A size that covers the id's record alone reads nothing past it.
    device::Contact short_read;
    // One whole record and four bytes of the next: the cut-off record must be left out while the
    // id before it is still read.
    device::fill_contact(short_read, packed.values, sizeof(CEPROPVAL) + 4);
    EXPECT_EQ(short_read.id, 77);
}

} // namespace
