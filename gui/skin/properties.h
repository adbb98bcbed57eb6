#pragma once

// A loaded skin with its language table, and the listeners that rebind when either changes.

#include "gui/graphics/colour.h"
#include "gui/graphics/font.h"
#include "gui/graphics/pair.h"
#include "gui/graphics/picture.h"
#include "gui/skin/language_table.h"
#include "gui/skin/skin_image.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class SkinListener;

class PropertiesImpl : public LanguageTable {
public:
    PropertiesImpl() = default;
    // Loads the skin; has_skin() is false when it cannot be used.
    PropertiesImpl(const std::u16string& skin_path, int dots_per_inch);
    ~PropertiesImpl() override;
    PropertiesImpl(const PropertiesImpl&) = delete;
    PropertiesImpl& operator=(const PropertiesImpl&) = delete;

    bool has_skin() const { return image.is_open(); }
    const SkinImage& skin() const { return image; }
    int scale_shift() const { return shift; }
    const std::u16string& skin_path() const { return path; }

    const SkinNode* find_node(std::u16string_view name) const { return image.find_node(name); }
    const SkinNode* node_address(std::int32_t offset) const { return image.node_address(offset); }

    // Each returns the default when the node has no attribute of that name and type.
    int get_int(const SkinNode* node, std::u16string_view name, int fallback) const;
    Font get_font(const SkinNode* node, std::u16string_view name, const Font& fallback) const;
    // Scaled by the skin's shift; the default is returned as it is.
    Pair get_point(const SkinNode* node, std::u16string_view name, Pair fallback) const;
    std::u16string get_string(
        const SkinNode* node, std::u16string_view name, const std::u16string& fallback) const;
    Picture get_picture(const SkinNode* node, std::u16string_view name, const Picture& fallback) const;
    Colour get_color(const SkinNode* node, std::u16string_view name, Colour fallback) const;

    // Calls reload_skin on every listener in the order they joined.
    void send_reload_skin();

    const std::vector<SkinListener*>& listeners() const { return listener_list; }

protected:
    void swap_skin(PropertiesImpl& other);

private:
    friend class SkinListener;

    bool load(const std::u16string& skin_path, int dots_per_inch);
    bool load_pictures();
    void load_fonts();
    void listener_list_remove(SkinListener* listener);

    std::vector<SkinListener*> listener_list;
    std::vector<std::uint8_t> buffer; // the whole file; nodes are read in place
    SkinImage image;
    std::vector<Picture> pictures;
    std::vector<Font> fonts;
    int shift = 0;
    std::u16string path;
};

// The application-wide skin and language.
class Properties final : public PropertiesImpl {
public:
    // Replaces the skin in place when the new one loads; the language and the listeners stay,
    // and the listeners are not called.
    bool load_skin(const std::u16string& skin_path, int dots_per_inch);
};

class SkinListener {
public:
    explicit SkinListener(PropertiesImpl& properties);
    virtual ~SkinListener();
    SkinListener(const SkinListener&) = delete;
    SkinListener& operator=(const SkinListener&) = delete;

    virtual void reload_skin(PropertiesImpl& properties) = 0;

    // Null once the properties it joined are gone.
    PropertiesImpl* properties() const { return joined; }

private:
    friend class PropertiesImpl;
    PropertiesImpl* joined = nullptr;
};

// A picture file name that stays inside the skin's folder: no climbing separator, no absolute
// path or drive, no path macro.
bool is_safe_picture_name(std::u16string_view name);

} // namespace gui
