#include "gui/skin/skin_image.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace gui {

namespace fmt = skin_format;

namespace {

// Deeper trees than this are refused: element trees are built by recursion.
constexpr int max_depth = 64;

} // namespace

std::uint16_t SkinImage::read_u16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::int16_t SkinImage::read_i16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(read_u16(at));
}

std::int32_t SkinImage::read_i32(const std::uint8_t* at)
{
    std::uint32_t v = at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// Walks everything reachable from the header once. A budget of node visits keeps a file whose
// offsets form cycles, or share nodes over and over, from running forever.
struct SkinImage::Checker {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pictures;
    std::size_t fonts;
    std::size_t strings;
    std::size_t budget;
    std::vector<std::int32_t> nodes;
    std::unordered_map<std::int64_t, bool> checked_names;

    bool fits(std::int64_t offset, std::int64_t length) const
    {
        return offset >= 0 && length >= 0 && static_cast<std::uint64_t>(offset + length) <= size;
    }

    // Names are shared by many records; each is scanned once.
    bool terminated(std::int64_t offset)
    {
        auto [it, fresh] = checked_names.emplace(offset, false);
        if (fresh)
            for (std::int64_t at = offset; fits(at, 2); at += 2)
                if (read_u16(data + at) == 0) {
                    it->second = true;
                    break;
                }
        return it->second;
    }

    bool node(std::int64_t offset, int depth)
    {
        if (depth > max_depth || budget == 0 || !fits(offset, fmt::node_header_size))
            return false;
        --budget;
        const std::uint8_t* at = data + offset;
        std::size_t children = read_u16(at + 14);
        if (!fits(
                offset, static_cast<std::int64_t>(fmt::node_header_size + fmt::child_offset_size * children)))
            return false;
        for (int t = 0; t < fmt::table_count; ++t)
            if (!table(offset, t))
                return false;
        nodes.push_back(static_cast<std::int32_t>(offset));
        for (std::size_t i = 0; i < children; ++i)
            if (!node(read_i32(at + fmt::node_header_size + fmt::child_offset_size * i), depth + 1))
                return false;
        return true;
    }

    bool table(std::int64_t node, int t)
    {
        std::size_t start = read_u16(data + node + 2 * t);
        std::size_t end = read_u16(data + node + 2 * t + 2);
        if (end < start
            || !fits(node + static_cast<std::int64_t>(start), static_cast<std::int64_t>(end - start)))
            return false;
        std::size_t record = fmt::record_size[t];
        for (std::size_t r = start; r + record <= end; r += record)
            if (!attribute(data + node + r, static_cast<fmt::Table>(t)))
                return false;
        return true;
    }

    bool attribute(const std::uint8_t* at, fmt::Table t)
    {
        if (!terminated(read_u16(at)))
            return false;
        switch (t) {
        case fmt::Table::font:
            return read_i32(at + 4) >= 0 && static_cast<std::size_t>(read_i32(at + 4)) < fonts;
        case fmt::Table::string:
            return read_u16(at + 2) < strings;
        case fmt::Table::picture:
            return at[18] < pictures;
        default:
            return true;
        }
    }

    bool tree(std::int64_t root)
    {
        std::vector<std::int64_t> pending;
        if (root != -1)
            pending.push_back(root);
        while (!pending.empty()) {
            std::int64_t entry = pending.back();
            pending.pop_back();
            if (!fits(entry, fmt::tree_entry_size) || !terminated(read_i32(data + entry + 8)))
                return false;
            if (!node(entry + static_cast<std::int64_t>(fmt::tree_entry_size), 0))
                return false;
            for (int side = 0; side < 2; ++side) {
                std::int32_t next = read_i32(data + entry + 4 * side);
                if (next != -1)
                    pending.push_back(next);
            }
        }
        return true;
    }
};

bool SkinImage::open(const std::uint8_t* bytes, std::size_t length)
{
    close();
    if (bytes == nullptr || length < fmt::header_size
        || std::memcmp(bytes, fmt::magic, sizeof fmt::magic) != 0)
        return false;
    std::int32_t counts[3] = {read_i32(bytes + fmt::picture_count_at), read_i32(bytes + fmt::font_count_at),
        read_i32(bytes + fmt::string_count_at)};
    std::int32_t block = read_i32(bytes + fmt::string_block_at);
    if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0 || block < 0
        || static_cast<std::size_t>(block) > length)
        return false;
    // Every string takes at least its terminator.
    std::uint64_t total = static_cast<std::uint64_t>(counts[0]) + counts[1] + counts[2];
    if (total > (length - static_cast<std::size_t>(block)) / 2)
        return false;

    std::vector<std::u16string> groups[3];
    std::size_t at = static_cast<std::size_t>(block);
    for (int g = 0; g < 3; ++g) {
        groups[g].reserve(static_cast<std::size_t>(counts[g]));
        for (std::int32_t i = 0; i < counts[g]; ++i) {
            std::u16string text;
            while (true) {
                if (at + 2 > length)
                    return false;
                char16_t c = static_cast<char16_t>(read_u16(bytes + at));
                at += 2;
                if (c == 0)
                    break;
                text += c;
            }
            groups[g].push_back(std::move(text));
        }
    }

    Checker checker {bytes, length, groups[0].size(), groups[1].size(), groups[2].size(),
        length / fmt::node_header_size + 1, {}, {}};
    std::int32_t root_offset = read_i32(bytes + fmt::root_offset_at);
    if (!checker.tree(root_offset))
        return false;

    data = bytes;
    size = length;
    root = root_offset;
    pictures = std::move(groups[0]);
    fonts = std::move(groups[1]);
    texts = std::move(groups[2]);
    node_offsets = std::move(checker.nodes);
    std::sort(node_offsets.begin(), node_offsets.end());
    return true;
}

void SkinImage::close()
{
    data = nullptr;
    size = 0;
    root = -1;
    pictures.clear();
    fonts.clear();
    texts.clear();
    node_offsets.clear();
}

int SkinImage::compare_name(std::size_t offset, std::u16string_view name) const
{
    for (std::size_t i = 0;; ++i, offset += 2) {
        char16_t c = static_cast<char16_t>(read_u16(data + offset));
        if (i == name.size())
            return c == 0 ? 0 : 1;
        if (c == 0)
            return -1;
        if (c != name[i])
            return c < name[i] ? -1 : 1;
    }
}

const SkinNode* SkinImage::find_node(std::u16string_view name) const
{
    if (data == nullptr)
        return nullptr;
    std::int32_t entry = root;
    // The tree was walked while opening, so it ends; the guard only keeps a broken invariant
    // from looping.
    for (std::size_t steps = 0; entry != -1 && steps <= node_offsets.size(); ++steps) {
        const std::uint8_t* at = data + entry;
        int order = compare_name(static_cast<std::size_t>(read_i32(at + 8)), name);
        if (order == 0)
            return reinterpret_cast<const SkinNode*>(at + fmt::tree_entry_size);
        // The entry's name sorts after the wanted one: go left.
        entry = read_i32(at + (order > 0 ? 0 : 4));
    }
    return nullptr;
}

const SkinNode* SkinImage::node_address(std::int32_t offset) const
{
    if (!std::binary_search(node_offsets.begin(), node_offsets.end(), offset))
        return nullptr;
    return reinterpret_cast<const SkinNode*>(data + offset);
}

int SkinImage::child_count(const SkinNode* node) const
{
    return node == nullptr ? 0 : read_u16(address(node) + 14);
}

const SkinNode* SkinImage::child(const SkinNode* node, int index) const
{
    if (index < 0 || index >= child_count(node))
        return nullptr;
    const std::uint8_t* at
        = address(node) + fmt::node_header_size + fmt::child_offset_size * static_cast<std::size_t>(index);
    return reinterpret_cast<const SkinNode*>(data + read_i32(at));
}

std::size_t SkinImage::bound(const SkinNode* node, int index) const
{
    return read_u16(address(node) + 2 * index);
}

int SkinImage::record_count(const SkinNode* node, Table table) const
{
    if (node == nullptr)
        return 0;
    int t = static_cast<int>(table);
    return static_cast<int>((bound(node, t + 1) - bound(node, t)) / fmt::record_size[t]);
}

const std::uint8_t* SkinImage::find_record(const SkinNode* node, Table table, std::u16string_view name) const
{
    int t = static_cast<int>(table);
    int lo = 0;
    int hi = record_count(node, table);
    if (hi == 0)
        return nullptr;
    const std::uint8_t* base = address(node) + bound(node, t);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const std::uint8_t* record = base + fmt::record_size[t] * static_cast<std::size_t>(mid);
        int order = compare_name(read_u16(record), name);
        if (order == 0)
            return record;
        if (order > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

} // namespace gui
