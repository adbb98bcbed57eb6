#pragma once

// Contact pictures as they were decoded, by contact and box size, so that a row that comes back
// into a list shows its photo without decoding it again. The cache is bounded by the bytes of
// its pixels: the least recently used pictures go first. It holds what the store decoded since
// the contacts were last read; reading them again empties it, so that a photo changed since
// then is decoded anew, as the contacts' names are read anew.

#include "gui/graphics/pair.h"
#include "gui/graphics/picture.h"

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>

namespace device {

class PictureCache {
public:
    explicit PictureCache(std::size_t max_bytes);

    std::optional<gui::Picture> find(int id, gui::Pair box);
    void insert(int id, gui::Pair box, const gui::Picture& picture);
    void forget(int id);
    void clear();

    std::size_t bytes() const { return held; }

private:
    struct Key {
        int id = 0;
        gui::Pair box;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        gui::Picture picture;
        std::size_t bytes = 0;
    };
    using Order = std::list<Entry>;

    void drop(Order::iterator entry);

    std::size_t limit = 0;
    std::size_t held = 0;
    // Most recently used first.
    Order order;
    std::unordered_map<Key, Order::iterator, KeyHash> index;
};

} // namespace device
