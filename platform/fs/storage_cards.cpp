/*
 * Parses the comma-separated card setting afresh on each call, skipping malformed items and
 * keeping the others in their listed order.
 */
#include "platform/fs/storage_cards.h"

#include "platform/host_settings.h"
#include "platform/utf16.h"

#include <cstdlib>

namespace platform {

std::vector<StorageCard> storage_cards()
{
    std::vector<StorageCard> cards;
    std::string list = host_setting_or("storage_cards", "");
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() : comma + 1;
        // Splitting at the last colon lets a name contain colons: "A:B:100" gives "A:B" and 100.
        std::size_t colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        char* end = nullptr;
        unsigned long long size = std::strtoull(item.c_str() + colon + 1, &end, 10);
        // Rejects a size without digits or with trailing text, such as "12MB".
        if (end == item.c_str() + colon + 1 || *end != '\0')
            continue;
        cards.push_back({utf8_to_utf16(item.substr(0, colon)), size});
    }
    return cards;
}

} // namespace platform
