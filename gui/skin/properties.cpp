/*
 * Loads a binary skin with its pictures and fonts, and answers lookups by node and name with
 * values scaled to the screen. The image is opened over the bytes in buffer, and its records refer
 * to pictures and fonts by position, so these members belong together and are swapped as a set. A
 * new skin is loaded into a separate PropertiesImpl and swapped in on success; the listeners stay
 * registered and hear of it when send_reload_skin is called.
 */
#include "gui/skin/properties.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/stopwatch.h"
#include "gui/graphics/bitmap_file.h"
#include "gui/skin/skin_files.h"

#include <algorithm>

namespace gui {

namespace {

using Table = skin_format::Table;

// The log while it is on: a load's lines are made only when someone reads them.
foundation::LogStream* log_when_on()
{
    foundation::LogStream& log = foundation::get_log();
    return foundation::is_log_enabled() ? &log : nullptr;
}

void log_record_sizes()
{
    foundation::LogStream* log = log_when_on();
    if (!log)
        return;
    // These are literals for the record sizes in the skin, not measured from types here. They
    // agree with the getters below: the last byte get_picture reads is record[19] of 20.
    static const std::pair<const char*, int> sizes[]
        = {{"sizeof(Node*4)=", 8}, {"sizeof(IntegerNode*4)=", 32}, {"sizeof(PointNode*4)=", 32},
            {"sizeof(Node)=", 2}, {"sizeof(IntegerNode)=", 8}, {"IntegerNode::Size=", 8},
            {"sizeof(PointNode)=", 8}, {"PointNode::Size=", 8}, {"sizeof(ColorNode)=", 8},
            {"ColorNode::Size=", 8}, {"sizeof(StringNode)=", 4}, {"StringNode::Size=", 4},
            {"sizeof(PictureNode)=", 20}, {"PictureNode::Size=", 20}};
    for (const auto& [text, size] : sizes)
        *log << text << size << "\n";
}

// The result is a power of two, so sizes grow by 1, 2 or 4. Densities in between round down: 240
// gives shift 1, the same as 192.
int scale_shift_for(int dots_per_inch)
{
    if (dots_per_inch >= 384)
        return 2;
    if (dots_per_inch >= 192)
        return 1;
    return 0;
}

// Reads two unsigned 16-bit values, four bytes in all. Stored 10 and 20 with shift 1 give 20 and
// 40.
Pair read_pair(const std::uint8_t* at, int shift)
{
    return {SkinImage::read_u16(at) * (1 << shift), SkinImage::read_u16(at + 2) * (1 << shift)};
}

} // namespace

// Accepts relative names, subfolders included, that stay below the skin's folder. A leading
// separator, a path macro, a drive colon or a ".." segment is refused: "a/../b" fails at its
// second segment, while "..a" passes because whole segments are compared.
bool is_safe_picture_name(std::u16string_view name)
{
    if (name.empty() || name.front() == u'/' || name.front() == u'\\')
        return false;
    if (name.find_first_of(u"%:") != std::u16string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes name.size() so that the empty segment after a trailing separator is
    // handled too; substr allows that start. After the last segment start is size + 1, which ends
    // the loop.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

PropertiesImpl::PropertiesImpl(const std::u16string& skin_path, int dots_per_inch)
{
    // A load can fail at a picture, after the image was opened. Closing the image keeps such a
    // half-loaded object from passing for a skin.
    if (!load(skin_path, dots_per_inch))
        image.close();
}

PropertiesImpl::~PropertiesImpl()
{
    // Listeners that outlive us must not reach back into freed memory.
    for (SkinListener* listener : listener_list)
        listener->joined = nullptr;
}

bool PropertiesImpl::load(const std::u16string& skin_path, int dots_per_inch)
{
    log_record_sizes();
    // Set before anything is read, because load_pictures finds the picture folder from it.
    path = skin_path;
    // A file that reads short is no skin: the rest of the buffer would be whatever it held.
    if (read_whole_file(skin_path, buffer) == ReadResult::short_read) {
        foundation::get_log() << "Error: skin [" << skin_path << "] failed to load\n";
        return false;
    }
    if (!image.open(buffer.data(), buffer.size()))
        return false;
    // Must come before load_fonts, which sizes the fonts by it; the getters use the same shift
    // later.
    shift = scale_shift_for(dots_per_inch);
    if (!load_pictures())
        return false;
    foundation::Stopwatch watch;
    load_fonts();
    foundation::get_log() << "PropertiesImpl::PropertiesImpl fonts create time=" << watch.elapsed() << "\n";
    return true;
}

bool PropertiesImpl::load_pictures()
{
    // Expanded once for all the pictures: their names hold no macros.
    const std::u16string folder = foundation::expand_path(foundation::get_parent_dir(path));
    foundation::Stopwatch watch;
    // One buffer serves every bitmap read, so that the load allocates none per file.
    std::vector<std::uint8_t> file_bytes;
    for (const std::u16string& name : image.picture_names()) {
        if (!is_safe_picture_name(name)) {
            foundation::get_log() << "PropertiesImpl::PropertiesImpl picture name refused {" << name << "}\n";
            return false;
        }
        Picture picture = load_565(foundation::join_path(folder, name), file_bytes);
        // A bitmap that did not load comes back as the default picture, whose pairs are all 0.
        if (picture.is_empty() || picture.size() == Pair {}) {
            foundation::get_log() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name
                                  << "}\n";
            return false;
        }
        // A record names its picture by position in this list, so the order of picture_names has
        // to be kept. That is why one bad picture fails the whole load: leaving it out would move
        // the later ones to wrong indices.
        pictures.push_back(std::move(picture));
        const double took = watch.lap();
        if (foundation::LogStream* log = log_when_on())
            *log << "PropertiesImpl::PropertiesImpl picture load time=" << took << " {" << name << "}\n";
    }
    return true;
}

void PropertiesImpl::load_fonts()
{
    // Fonts keep the order of their descriptions, since get_font looks them up by index.
    for (const std::u16string& description : image.font_descriptions()) {
        FontDesc desc(1 << shift);
        desc.parse(description);
        fonts.emplace_back(desc);
    }
}

int PropertiesImpl::get_int(const SkinNode* node, std::u16string_view name, int fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::integer, name);
    // The value is returned as stored, without the scaling that points and pictures get.
    return record == nullptr ? fallback : SkinImage::read_i32(record + 4);
}

Font PropertiesImpl::get_font(const SkinNode* node, std::u16string_view name, const Font& fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::font, name);
    // An index outside the list makes at() throw std::out_of_range; a negative one becomes a huge
    // size_t and ends the same way.
    return record == nullptr ? fallback : fonts.at(static_cast<std::size_t>(SkinImage::read_i32(record + 4)));
}

Pair PropertiesImpl::get_point(const SkinNode* node, std::u16string_view name, Pair fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::point, name);
    if (record == nullptr)
        return fallback;
    // Points are signed, unlike the pairs of a picture. Multiplying instead of shifting handles
    // negative values plainly: -3 with shift 1 gives -6.
    return {SkinImage::read_i16(record + 4) * (1 << shift), SkinImage::read_i16(record + 6) * (1 << shift)};
}

std::u16string PropertiesImpl::get_string(
    const SkinNode* node, std::u16string_view name, const std::u16string& fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::string, name);
    return record == nullptr ? fallback : image.strings().at(SkinImage::read_u16(record + 2));
}

Picture PropertiesImpl::get_picture(
    const SkinNode* node, std::u16string_view name, const Picture& fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::picture, name);
    if (record == nullptr)
        return fallback;
    // Four scaled pairs lie at bytes 2, 6, 10 and 14, followed by a one-byte picture index and a
    // flag byte, so a record can reach no picture beyond index 255.
    return Picture::from_parts(read_pair(record + 2, shift), read_pair(record + 6, shift),
        read_pair(record + 10, shift), read_pair(record + 14, shift), pictures.at(record[18]), shift,
        record[19] != 0 ? 1 : 0);
}

Colour PropertiesImpl::get_color(const SkinNode* node, std::u16string_view name, Colour fallback) const
{
    const std::uint8_t* record = image.find_record(node, Table::color, name);
    if (record == nullptr)
        return fallback;
    // The skin stores no alpha that is used here; the colour comes out opaque.
    return {record[4], record[5], record[6], 255};
}

void PropertiesImpl::send_reload_skin()
{
    foundation::Stopwatch watch;
    // A listener may join or leave while the others rebind (a reload form removes itself); the
    // walk goes over the list as it stood, skipping those that have left since.
    const std::vector<SkinListener*> listeners = listener_list;
    // The pointer is looked up in the live list before it is used, so a listener destroyed during
    // the walk is not touched. An exception from reload_skin ends the walk, and the listeners
    // after it are not called.
    for (SkinListener* listener : listeners)
        if (std::find(listener_list.begin(), listener_list.end(), listener) != listener_list.end())
            listener->reload_skin(*this);
    foundation::get_log() << "PropertiesImpl::send_reload_skin the rest time=" << watch.elapsed() << "\n";
}

// The listener list is left out on purpose of the swap: listeners stay with this object while the
// other one carries the old skin away. Swapping vectors keeps their storage in place, so the bytes
// the image was opened over do not move.
void PropertiesImpl::swap_skin(PropertiesImpl& other)
{
    buffer.swap(other.buffer);
    std::swap(image, other.image);
    pictures.swap(other.pictures);
    fonts.swap(other.fonts);
    std::swap(shift, other.shift);
    path = other.path;
}

void PropertiesImpl::listener_list_remove(SkinListener* listener)
{
    listener_list.erase(
        std::remove(listener_list.begin(), listener_list.end(), listener), listener_list.end());
}

bool Properties::load_skin(const std::u16string& skin_path, int dots_per_inch)
{
    foundation::get_log() << "Properties::load_skin 1\n";
    // Loaded aside, so a failure returns with the current skin untouched. On success the old skin
    // is freed with this local object. Listeners are not told here; the caller decides when they
    // rebind.
    PropertiesImpl fresh(skin_path, dots_per_inch);
    foundation::get_log() << "Properties::load_skin 2\n";
    if (!fresh.has_skin())
        return false;
    foundation::get_log() << "Properties::load_skin 3\n";
    swap_skin(fresh);
    return true;
}

SkinListener::SkinListener(PropertiesImpl& properties)
    : joined(&properties)
{
    properties.listener_list.push_back(this);
}

SkinListener::~SkinListener()
{
    // Either side may be destroyed first: the properties clear this pointer in their destructor,
    // and then there is no list to leave.
    if (joined != nullptr)
        joined->listener_list_remove(this);
}

} // namespace gui
