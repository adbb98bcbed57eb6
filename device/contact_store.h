#pragma once

// The phone's contacts, read from the PIM store: all of them with their names, company and
// values, one by its object id, and a contact's picture as a thumbnail in a box.

#include "device/contact.h"
#include "device/contact_session.h"
#include "device/picture_cache.h"
#include "device/pim_listener.h"
#include "gui/graphics/pair.h"
#include "platform/gdi/surface.h"

#include <array>
#include <memory>
#include <vector>

namespace device {

// The 27 properties read for every contact: the object id, first name, last name, company,
// then the fields 0 to 22 in field order.
inline constexpr int contact_property_count = 27;
extern const std::array<platform::CEPROPID, contact_property_count> contact_properties;

class ContactStore final : public PimStoreBase {
public:
    // The listener (the Device) is not owned.
    explicit ContactStore(PimListener* listener);
    ~ContactStore() override;
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Every contact of the contacts folder, in store order; a contact whose values cannot be
    // read stays empty (id 0). Without the store the vector is left as it was.
    void load_all(std::vector<Contact>& out);
    // Reads the contact whose id is set; false, with the contact untouched, when the store,
    // the item or its values cannot be read.
    bool read_contact(Contact& contact);
    // The contact's picture as a thumbnail in a box of the size (the empty picture without one).
    // A picture decoded since the contacts were last read is not decoded again.
    void load_picture(Contact& contact, gui::Pair box);
    gui::Picture load_item_picture(int id, gui::Pair box);
    // Decodes every picture again from here on, as after a read of all contacts.
    void forget_pictures() { pictures.clear(); }

    PimListener* listener() const { return owner; }

private:
    gui::Picture decode_item_picture(int id, gui::Pair box);
    // The item of the id: from the snapshot of the last read of all contacts when it holds the
    // id, which needs no read of the store, otherwise looked up by its object id.
    platform::PimRef<platform::PimItem> open_item(int id);

    std::unique_ptr<ContactSession> session;
    PimListener* owner = nullptr;
    platform::PimRef<platform::PimItems> snapshot;
    struct SnapshotEntry {
        int id = 0;
        int index = 0; // in the snapshot, from 1
    };
    // The contacts read from the snapshot, in its order, which is that of their ids (one found
    // out of that order is looked up by its id instead).
    std::vector<SnapshotEntry> snapshot_entries;
    // The surface the last thumbnail was drawn on, kept for the next of its size.
    std::unique_ptr<platform::GdiSurface> drawn;
    // Enough for the photos of a few screens of list rows at 480x640, and the card's.
    PictureCache pictures {2 << 20};
};

// Fills the contact from the 27 values of a read.
void fill_contact(Contact& contact, const platform::CEPROPVAL* values, platform::ULONG size);

} // namespace device
