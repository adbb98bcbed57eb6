#include "device/picture_cache.h"

#include <functional>

namespace device {

std::size_t PictureCache::KeyHash::operator()(const Key& key) const
{
    const auto box = static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.box.x)) << 32
        | static_cast<std::uint32_t>(key.box.y);
    return std::hash<std::uint64_t>()(box) ^ std::hash<int>()(key.id) * 0x9E3779B97F4A7C15ull;
}

PictureCache::PictureCache(std::size_t max_bytes)
    : limit(max_bytes)
{
}

std::optional<gui::Picture> PictureCache::find(int id, gui::Pair box)
{
    const auto found = index.find({id, box});
    if (found == index.end())
        return std::nullopt;
    order.splice(order.begin(), order, found->second);
    return found->second->picture;
}

void PictureCache::insert(int id, gui::Pair box, const gui::Picture& picture)
{
    const Key key {id, box};
    if (const auto found = index.find(key); found != index.end())
        drop(found->second);
    const gui::Pair size = picture.bitmap_size();
    const std::size_t bytes = 2 * static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    if (bytes > limit)
        return;
    while (held + bytes > limit && !order.empty())
        drop(std::prev(order.end()));
    order.push_front({key, picture, bytes});
    index.emplace(key, order.begin());
    held += bytes;
}

void PictureCache::forget(int id)
{
    for (auto entry = order.begin(); entry != order.end();) {
        const auto next = std::next(entry);
        if (entry->key.id == id)
            drop(entry);
        entry = next;
    }
}

void PictureCache::clear()
{
    index.clear();
    order.clear();
    held = 0;
}

void PictureCache::drop(Order::iterator entry)
{
    held -= entry->bytes;
    index.erase(entry->key);
    order.erase(entry);
}

} // namespace device
