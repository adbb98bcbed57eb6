#pragma once

// The storage cards of the simulated phone, as the host settings describe them.

#include <string>
#include <vector>

namespace platform {

struct StorageCard {
    std::u16string name;
    unsigned long long size = 0;
};

// "storage_cards" = "Storage Card:2000000000,Card2:512000000"; entries without a valid size
// are left out.
std::vector<StorageCard> storage_cards();

} // namespace platform
