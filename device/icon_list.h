#pragma once

// Icon handles under names, owned: each is destroyed with the list. Their names (not the
// icons) are kept in a cache file between runs.

#include "foundation/stream.h"
#include "platform/types.h"

#include <map>
#include <string>
#include <vector>

namespace device {

inline constexpr const char16_t* applet_icon_cache_path = u"%app_path%/settings_cache.db";

class IconList final {
public:
    IconList() = default;
    ~IconList();
    IconList(const IconList&) = delete;
    IconList& operator=(const IconList&) = delete;

    // An existing name is pointed at the new icon; its old icon stays held until the list ends.
    platform::HICON add(platform::HICON icon, const std::u16string& name);
    platform::HICON find(const std::u16string& name) const;
    std::size_t size() const { return icons.size(); }

    // The count of names, then each name (ascending) with its position; false at the first
    // write that fails.
    bool save(foundation::Writer& writer) const;
    // Keeps each entry whose position names an icon held; false at the first entry it cannot
    // read or keep, true after all of them.
    bool load(foundation::Reader& reader);

private:
    std::vector<platform::HICON> icons;
    std::map<std::u16string, int> index;
};

// The whole cache file rewritten from the list; false when it cannot be written whole.
bool save_icon_cache(const IconList& list, const std::u16string& path);
// False for a missing or short file, or one the list does not take.
bool load_icon_cache(IconList& list, const std::u16string& path);

} // namespace device
