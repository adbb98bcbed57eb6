#include "device/contact_store.h"

#include "device/folder_items_reader.h"
#include "device/pim_values.h"
#include "device/thumbnail_fit.h"
#include "gui/graphics/colour.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_target.h"
#include "platform/fs/files.h"
#include "platform/gdi/surface.h"
#include "platform/pim/imaging.h"

#include <algorithm>

namespace device {

using namespace platform;

// The order is binding: fill_contact takes position 0 as the id, 1 to 3 as the names and company,
// and derives field ids from the positions after them.
const std::array<CEPROPID, contact_property_count> contact_properties = {0x10000066, 0x0082001F, 0x0084001F,
    0x008A001F, 0x0096001F, 0x0097001F, 0x0098001F, 0x0099001F, 0x009A001F, 0x009E001F, 0x009F001F,
    0x00A0001F, 0x00A1001F, 0x0090001F, 0x0091001F, 0x0092001F, 0x00A7001F, 0x0083001F, 0x0085001F,
    0x0086001F, 0x008B001F, 0x008C001F, 0x008F001F, 0x009B001F, 0x009C001F, 0x009D001F, 0x0080001F};

namespace {

// Positions of the values: the id and the three names, then the fields from field id 0 on.
constexpr int first_field_value = 4;
// The fill keeps the values up to here; the business fax, home fax, pager number and
// file-as values are read but no contact holds them.
constexpr int last_field_value = 22;

constexpr int contacts_progress_step = 25;

} // namespace

void fill_contact(Contact& contact, const CEPROPVAL* values, ULONG size)
{
    PimValues read(values, size, contact_properties.data(), contact_property_count);
    if (auto id = read.number(0))
        contact.id = static_cast<int>(*id);
    // Missing names become empty, whereas a missing id above leaves contact.id as the caller set
    // it.
    contact.first_name = read.text(1).value_or(u"");
    contact.last_name = read.text(2).value_or(u"");
    contact.company = read.text(3).value_or(u"");
    // Without this a contact read a second time would hold its fields twice.
    contact.fields.clear();
    for (int i = first_field_value; i <= last_field_value; ++i) {
        auto text = read.text(i);
        if (!text)
            continue;
        ContactField field;
        // Position 13 becomes field id 9, "Email1", with category 1; the last position kept, 22,
        // becomes 18, "AssistantName".
        field.set_id(i - first_field_value);
        field.text = std::move(*text);
        contact.fields.push_back(std::move(field));
    }
}

// The session is built before owner is set, following the declaration order; ContactSession's
// constructor only keeps the reference to this store, so it does not see the unset listener.
ContactStore::ContactStore(PimListener* listener)
    : session(std::make_unique<ContactSession>(*this))
    , owner(listener)
{
}

ContactStore::~ContactStore() = default;

void ContactStore::load_all(std::vector<Contact>& out)
{
    pictures.clear();
    FolderItemsReader reader(session->application(), olFolderContacts, session->heap());
    if (!reader.is_readable())
        return;
    int count = reader.count();
    out.assign(static_cast<std::size_t>(count), Contact());
    snapshot_entries.clear();
    snapshot_entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Contact& contact = out[static_cast<std::size_t>(i)];
        if (reader.read(i, contact_properties) && reader.buffer().size != 0) {
            fill_contact(contact, reader.buffer().values, reader.buffer().size);
            // Kept in order of ids for the search; one out of that order is looked up by its id.
            if (snapshot_entries.empty() || snapshot_entries.back().id < contact.id)
                snapshot_entries.push_back({contact.id, i + 1});
        }
        if (owner && i % contacts_progress_step != 0)
            owner->on_progress(*this, i, count);
    }
    snapshot = reader.take_items();
}

bool ContactStore::read_contact(Contact& contact)
{
    pictures.forget(contact.id);
    PropertyBuffer buffer(session->heap());
    if (!read_item_props(session->application(), contact.id, contact_properties, buffer))
        return false;
    fill_contact(contact, buffer.values, buffer.size);
    return true;
}

void ContactStore::load_picture(Contact& contact, gui::Pair box)
{
    // Any earlier picture is replaced, by the empty one when loading fails.
    contact.picture = load_item_picture(contact.id, box);
}

gui::Picture ContactStore::load_item_picture(int id, gui::Pair box)
{
    if (auto known = pictures.find(id, box))
        return *known;
    gui::Picture picture = decode_item_picture(id, box);
    // A contact without a picture, or a failed read, is asked again the next time.
    if (!picture.is_empty())
        pictures.insert(id, box, picture);
    return picture;
}

PimRef<PimItem> ContactStore::open_item(int id)
{
    PimItem* item_made = nullptr;
    const auto known = std::lower_bound(snapshot_entries.begin(), snapshot_entries.end(), id,
        [](const SnapshotEntry& entry, int wanted) { return entry.id < wanted; });
    if (snapshot && known != snapshot_entries.end() && known->id == id) {
        if (FAILED(snapshot->Item(known->index, &item_made)))
            return nullptr;
        return PimRef<PimItem>(item_made);
    }
    PimApplication* app = session->application();
    if (!app || FAILED(app->GetItemFromOidEx(static_cast<CEOID>(id), 0, &item_made)))
        return nullptr;
    return PimRef<PimItem>(item_made);
}

gui::Picture ContactStore::decode_item_picture(int id, gui::Pair box)
{
    PimRef<PimItem> item = open_item(id);
    if (!item)
        return {};
    PimStream* stream_made = nullptr;
    if (FAILED(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &stream_made)))
        return {};
    PimRef<PimStream> stream(stream_made);
    ImagingFactory* factory_made = nullptr;
    if (FAILED(create_imaging_factory(&factory_made)))
        return {};
    PimRef<ImagingFactory> factory(factory_made);
    Image* image_made = nullptr;
    if (FAILED(factory->CreateImageFromStream(stream.get(), &image_made)))
        return {};
    PimRef<Image> image(image_made);
    ImageInfo info;
    if (FAILED(image->GetImageInfo(&info)))
        return {};
    ThumbnailFit fit
        = fit_size_keep_aspect(static_cast<int>(info.Width), static_cast<int>(info.Height), box.x, box.y);
    if (fit.width <= 0 || fit.height <= 0)
        return {};
    Image* thumbnail_made = nullptr;
    if (FAILED(image->GetThumbnail(
            static_cast<UINT>(fit.width), static_cast<UINT>(fit.height), &thumbnail_made)))
        return {};
    PimRef<Image> thumbnail(thumbnail_made);
    // The thumbnail covers the whole surface it is drawn on, so one surface serves every photo
    // of its size.
    if (!drawn || drawn->width() != fit.width || drawn->height() != fit.height)
        drawn = create_gdi_surface(fit.width, fit.height);
    if (!drawn)
        return {};
    RECT whole {0, 0, fit.width, fit.height};
    if (FAILED(thumbnail->Draw(drawn->dc(), &whole, nullptr)))
        return {};
    auto boxed = create_memory_surface(box.x, box.y);
    if (!boxed)
        return {};
    // The whole box starts as the key colour, so that what the thumbnail leaves uncovered shows
    // through instead of the new surface's content.
    gui::Clip clip {0, 0, box.x, box.y};
    gui::fill_rect(*boxed, 0, 0, box.x, box.y, clip, gui::SolidFillOp(gui::key_colour));
    gui::blit_rect(*boxed, fit.x, fit.y, fit.width, fit.height, *drawn, 0, 0, clip, gui::CopyOp());
    return gui::Picture::from_surface(std::move(boxed));
}

} // namespace device
