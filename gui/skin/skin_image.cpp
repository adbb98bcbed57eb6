#include "gui/skin/skin_image.h"

#include "platform/little_endian.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace gui {

namespace fmt = skin_format;

std::uint16_t SkinImage::read_u16(const std::uint8_t* at)
{
    return platform::read_le16(at);
}

std::int16_t SkinImage::read_i16(const std::uint8_t* at)
{
    return platform::read_le16_signed(at);
}

std::int32_t SkinImage::read_i32(const std::uint8_t* at)
{
    return platform::read_le32_signed(at);
}

namespace {

// Offsets into the file, each with a value, in one open-addressed table: a load looks up each
// node and search-tree entry, and a node-based table would allocate every one of them.
template<typename Value> class OffsetTable {
public:
    // The value of the offset, and whether it was added now. The reference holds until the next
    // add.
    std::pair<Value&, bool> add(std::int64_t key)
    {
        if (2 * (count + 1) > slots.size())
            grow();
        Slot& slot = slot_of(key);
        const bool fresh = slot.key == empty;
        if (fresh) {
            slot.key = key;
            ++count;
        }
        return {slot.value, fresh};
    }
    Value& at(std::int64_t key) { return slot_of(key).value; }

    std::size_t size() const { return count; }
    template<typename Visit> void for_each(Visit visit) const
    {
        for (const Slot& slot : slots)
            if (slot.key != empty)
                visit(slot.key, slot.value);
    }

private:
    static constexpr std::int64_t empty = std::numeric_limits<std::int64_t>::min();
    struct Slot {
        std::int64_t key = empty;
        Value value {};
    };

    Slot& slot_of(std::int64_t key)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t i
            = static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15u) >> 32) & mask;
        while (slots[i].key != empty && slots[i].key != key)
            i = (i + 1) & mask;
        return slots[i];
    }
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots.size()));
        old.swap(slots);
        for (const Slot& slot : old)
            if (slot.key != empty)
                slot_of(slot.key) = slot;
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
};

} // namespace

// Walks everything reachable from the header in time linear in the size of the file, valid or
// not: a name is terminated when a 0 unit lies at or after it, which one pass over the file
// answers for every name; a node that many parents share is checked once; and records that the
// tables of several nodes overlap on are checked once.
struct SkinImage::Checker {
    // The records of one table of a node, as file offsets.
    struct Span {
        // Where the span's records fall within a record of its table, so that spans of one
        // table whose records line up sort together.
        std::int64_t phase = 0;
        std::int64_t start = 0;
        // Exclusive, and a whole number of records after start.
        std::int64_t end = 0;
    };

    // A node whose subtree is being checked is on the path; reaching it again is a cycle.
    struct Seen {
        // A new entry starts on the path and stays there until its whole subtree has passed.
        bool on_path = true;
        // Levels below this node: 0 for a leaf, otherwise one more than its highest child.
        int height = 0;
        // Starts at 1 for the node itself. A child used twice is counted twice, because each use
        // builds its own elements.
        std::uint32_t elements = 1;
    };

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pictures = 0;
    std::size_t fonts = 0;
    std::size_t strings = 0;
    // The offsets of the last 0 unit at an even and at an odd offset; -1 for none.
    std::int64_t last_zero[2] = {-1, -1};
    OffsetTable<Seen> nodes;
    // One list per table: the lists are in the order of the file already when its nodes lie in
    // the order they are reached.
    std::vector<Span> spans[fmt::table_count];

    Checker(const std::uint8_t* bytes, std::size_t length, std::size_t picture_count, std::size_t font_count,
        std::size_t string_count)
        : data(bytes)
        , size(length)
        , pictures(picture_count)
        , fonts(font_count)
        , strings(string_count)
    {
        find_last_zeros();
    }

    // Needs a size of at least 2, which open() ensures by its header check. In a file of 101 bytes
    // the even search starts at 98 and the odd one at 99, the last places where a whole unit fits.
    void find_last_zeros()
    {
        for (int parity = 0; parity < 2; ++parity) {
            std::int64_t at = static_cast<std::int64_t>(size) - 2;
            if ((at & 1) != parity)
                --at;
            for (; at >= 0; at -= 2)
                if (read_u16(data + at) == 0) {
                    last_zero[parity] = at;
                    break;
                }
        }
    }

    // The sum is made in 64 bits, so a 32-bit offset near its maximum cannot wrap round. A range
    // that ends exactly at the size fits.
    bool fits(std::int64_t offset, std::int64_t length) const
    {
        return offset >= 0 && length >= 0 && static_cast<std::uint64_t>(offset + length) <= size;
    }

    // A name is read two bytes at a time, so only a 0 unit of the same parity can end it. If the
    // last even one is at 40, a name at 38 ends but one at 42 does not.
    bool terminated(std::int64_t offset) const { return offset >= 0 && offset <= last_zero[offset & 1]; }

    // Nothing when the node, or anything beneath it, is malformed, lies too deep, leads back to
    // itself or builds too many elements.
    std::optional<Seen> node(std::int64_t offset, int depth)
    {
        if (depth > fmt::max_depth || !fits(offset, fmt::node_header_size))
            return std::nullopt;
        auto [known, fresh] = nodes.add(offset);
        if (!fresh) {
            if (known.on_path || depth + known.height > fmt::max_depth)
                return std::nullopt;
            return known;
        }
        const std::uint8_t* at = data + offset;
        std::size_t children = read_u16(at + 14);
        if (!fits(
                offset, static_cast<std::int64_t>(fmt::node_header_size + fmt::child_offset_size * children)))
            return std::nullopt;
        for (int t = 0; t < fmt::table_count; ++t)
            if (!table(offset, t))
                return std::nullopt;
        Seen seen;
        for (std::size_t i = 0; i < children; ++i) {
            const auto child
                = node(read_i32(at + fmt::node_header_size + fmt::child_offset_size * i), depth + 1);
            if (!child)
                return std::nullopt;
            seen.height = std::max(seen.height, child->height + 1);
            seen.elements += child->elements;
            if (seen.elements > fmt::max_elements)
                return std::nullopt;
        }
        seen.on_path = false;
        // The children's adds may have moved the node's entry.
        nodes.at(offset) = seen;
        return seen;
    }

    bool table(std::int64_t node, int t)
    {
        std::size_t start = read_u16(data + node + 2 * t);
        std::size_t end = read_u16(data + node + 2 * t + 2);
        if (end < start
            || !fits(node + static_cast<std::int64_t>(start), static_cast<std::int64_t>(end - start)))
            return false;
        std::size_t whole = (end - start) / fmt::record_size[t] * fmt::record_size[t];
        if (whole > 0) {
            const std::int64_t from = node + static_cast<std::int64_t>(start);
            spans[t].push_back({from % static_cast<std::int64_t>(fmt::record_size[t]), from,
                from + static_cast<std::int64_t>(whole)});
        }
        return true;
    }

    // Spans of one table whose records line up are sorted together, so that each record is
    // checked once however many spans hold it.
    bool records()
    {
        for (int t = 0; t < fmt::table_count; ++t) {
            std::vector<Span>& list = spans[t];
            const auto record = static_cast<std::int64_t>(fmt::record_size[t]);
            // A skin as compiled lays its tables one after the other: no record is in two of
            // them, and none needs sorting out.
            if (apart_in_file_order(list)) {
                for (const Span& span : list)
                    for (std::int64_t at = span.start; at < span.end; at += record)
                        if (!attribute(data + at, static_cast<fmt::Table>(t)))
                            return false;
                continue;
            }
            const auto order = [](const Span& a, const Span& b) {
                return std::tie(a.phase, a.start) < std::tie(b.phase, b.start);
            };
            std::sort(list.begin(), list.end(), order);
            std::int64_t checked_to = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const Span& span = list[i];
                if (i == 0 || list[i - 1].phase != span.phase)
                    checked_to = span.start;
                for (std::int64_t at = std::max(checked_to, span.start); at < span.end; at += record)
                    if (!attribute(data + at, static_cast<fmt::Table>(t)))
                        return false;
                checked_to = std::max(checked_to, span.end);
            }
        }
        return true;
    }

    static bool apart_in_file_order(const std::vector<Span>& list)
    {
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i].start < list[i - 1].end)
                return false;
        return true;
    }

    // Tests what the lookups later rely on: the name ends inside the file, and an index points at
    // an existing font, string or picture.
    bool attribute(const std::uint8_t* at, fmt::Table t) const
    {
        if (!terminated(read_u16(at)))
            return false;
        switch (t) {
        case fmt::Table::font:
            // The sign is tested first, as a negative index would turn into a huge one when
            // converted.
            return read_i32(at + 4) >= 0 && static_cast<std::size_t>(read_i32(at + 4)) < fonts;
        case fmt::Table::string:
            return read_u16(at + 2) < strings;
        case fmt::Table::picture:
            return at[18] < pictures;
        // Integers, points and colours are plain values, so no bit pattern is wrong.
        default:
            return true;
        }
    }

    // A search tree reaches each of its entries once. Their nodes are checked in the order of
    // the file, so that the tables come in the order of the file too when the nodes lie in the
    // order they are reached.
    bool tree(std::int64_t root)
    {
        OffsetTable<bool> entries;
        std::vector<std::int64_t> reached;
        std::vector<std::int64_t> pending;
        if (root != -1)
            pending.push_back(root);
        while (!pending.empty()) {
            std::int64_t entry = pending.back();
            pending.pop_back();
            if (!entries.add(entry).second || !fits(entry, fmt::tree_entry_size)
                || !terminated(read_i32(data + entry + 8)))
                return false;
            reached.push_back(entry);
            for (int side = 0; side < 2; ++side) {
                std::int32_t next = read_i32(data + entry + 4 * side);
                if (next != -1)
                    pending.push_back(next);
            }
        }
        std::sort(reached.begin(), reached.end());
        for (const std::int64_t entry : reached)
            if (!node(entry + static_cast<std::int64_t>(fmt::tree_entry_size), 0))
                return false;
        return records();
    }

    std::vector<std::int32_t> sorted_nodes() const
    {
        std::vector<std::int32_t> offsets;
        offsets.reserve(nodes.size());
        nodes.for_each(
            [&](std::int64_t offset, const Seen&) { offsets.push_back(static_cast<std::int32_t>(offset)); });
        std::sort(offsets.begin(), offsets.end());
        return offsets;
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
            std::size_t end = at;
            while (true) {
                if (end + 2 > length)
                    return false;
                if (read_u16(bytes + end) == 0)
                    break;
                end += 2;
            }
            std::u16string& text = groups[g].emplace_back((end - at) / 2, u'\0');
            for (std::size_t k = 0; k < text.size(); ++k)
                text[k] = static_cast<char16_t>(read_u16(bytes + at + 2 * k));
            at = end + 2;
        }
    }

    Checker checker(bytes, length, groups[0].size(), groups[1].size(), groups[2].size());
    std::int32_t root_offset = read_i32(bytes + fmt::root_offset_at);
    if (!checker.tree(root_offset))
        return false;

    data = bytes;
    size = length;
    root = root_offset;
    pictures = std::move(groups[0]);
    fonts = std::move(groups[1]);
    texts = std::move(groups[2]);
    node_offsets = checker.sorted_nodes();
    return true;
}

// The bytes belong to the caller and are not freed. With data null and the offsets gone, find_node
// and node_address answer null.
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

// Negative when the file's name sorts before the wanted one, positive when after. Units are
// compared by value, so case matters; "ab" in the file against "abc" gives -1, because the file's
// name ends first.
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

// An empty image has no offsets, so the search fails before data is used.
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
    // A null node has a child count of 0, so this test covers it too.
    if (index < 0 || index >= child_count(node))
        return nullptr;
    const std::uint8_t* at
        = address(node) + fmt::node_header_size + fmt::child_offset_size * static_cast<std::size_t>(index);
    return reinterpret_cast<const SkinNode*>(data + read_i32(at));
}

// Takes an index from 0 to 6; the last one is the end of the colour table.
std::size_t SkinImage::bound(const SkinNode* node, int index) const
{
    return read_u16(address(node) + 2 * index);
}

// Bounds of 16 and 40 with 8-byte records give 3. Opening made sure that the second bound is not
// below the first.
int SkinImage::record_count(const SkinNode* node, Table table) const
{
    if (node == nullptr)
        return 0;
    int t = static_cast<int>(table);
    return static_cast<int>((bound(node, t + 1) - bound(node, t)) / fmt::record_size[t]);
}

// Halves the range from lo up to but not including hi. The records must be sorted in the order of
// compare_name; in an unsorted table the search still stays inside the bounds but can miss a name.
const std::uint8_t* SkinImage::find_record(const SkinNode* node, Table table, std::u16string_view name) const
{
    int t = static_cast<int>(table);
    int lo = 0;
    int hi = record_count(node, table);
    // A null node leaves here, before its address is used.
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
