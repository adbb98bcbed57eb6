#pragma once

// Compiled skin files built byte by byte, for shapes the compiler never writes: nodes that
// several parents share, cycles, overlapping tables and names.

#include "gui/skin/skin_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class SkinBytes {
public:
    // An empty skin: no pictures, fonts or strings, no top-level nodes.
    SkinBytes()
    {
        namespace fmt = gui::skin_format;
        bytes.assign(fmt::header_size, 0);
        for (std::size_t i = 0; i < sizeof fmt::magic; ++i)
            bytes[i] = fmt::magic[i];
        put32(fmt::root_offset_at, -1);
        put32(fmt::string_block_at, static_cast<std::int32_t>(fmt::header_size));
    }

    const std::vector<std::uint8_t>& data() const { return bytes; }
    std::size_t size() const { return bytes.size(); }

    // A 0-terminated UTF-16 text; returns its offset.
    std::size_t add_text(std::u16string_view text)
    {
        std::size_t at = bytes.size();
        for (char16_t c : text)
            append16(c);
        append16(0);
        return at;
    }

    // That many zero bytes, for records laid out by hand; returns their offset.
    std::size_t add_space(std::size_t count)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + count);
        return at;
    }

    // A node without attributes, with room for that many child offsets; returns its offset.
    std::size_t add_node(std::size_t children)
    {
        namespace fmt = gui::skin_format;
        std::size_t at = bytes.size();
        bytes.resize(at + fmt::node_header_size + fmt::child_offset_size * children);
        auto tables = static_cast<std::uint16_t>(bytes.size() - at);
        for (int b = 0; b <= fmt::table_count; ++b)
            put16(at + 2 * static_cast<std::size_t>(b), tables);
        put16(at + 14, static_cast<std::uint16_t>(children));
        return at;
    }

    void set_child(std::size_t node, std::size_t index, std::size_t child)
    {
        put32(node + gui::skin_format::node_header_size + gui::skin_format::child_offset_size * index,
            static_cast<std::int32_t>(child));
    }

    // Points the node's table at the bytes [start, end) of the file; its other tables are empty.
    void set_table(std::size_t node, gui::skin_format::Table table, std::size_t start, std::size_t end)
    {
        auto t = static_cast<int>(table);
        for (int b = 0; b <= gui::skin_format::table_count; ++b)
            put16(node + 2 * static_cast<std::size_t>(b),
                static_cast<std::uint16_t>((b <= t ? start : end) - node));
    }

    // A tree entry with no subtrees, named by the text at that offset, followed by its node;
    // returns the entry's offset (the node lies 12 bytes further).
    std::size_t add_entry(std::size_t name, std::size_t children)
    {
        std::size_t at = bytes.size();
        bytes.resize(at + gui::skin_format::tree_entry_size);
        put32(at, -1);
        put32(at + 4, -1);
        put32(at + 8, static_cast<std::int32_t>(name));
        add_node(children);
        return at;
    }

    void set_sides(std::size_t entry, std::int32_t left, std::int32_t right)
    {
        put32(entry, left);
        put32(entry + 4, right);
    }

    void set_root(std::int32_t entry) { put32(gui::skin_format::root_offset_at, entry); }

    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    void put32(std::size_t at, std::int32_t value)
    {
        auto v = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

private:
    void append16(char16_t c)
    {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }

    std::vector<std::uint8_t> bytes;
};

enum class NameLayout : std::uint8_t {
    // Every name is a suffix of one long run of non-zero units.
    one_run,
    // Every name has its own short run, in the same number of bytes.
    apart,
};

// A well-formed skin of `count` top-level nodes (at most 65536) in a balanced tree, their names
// in a block of `units` units after the tree.
inline std::vector<std::uint8_t> long_names_skin(std::size_t count, std::size_t units, NameLayout layout)
{
    SkinBytes skin;
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(skin.add_entry(0, 0));
    std::size_t block = skin.size();
    std::u16string text(units - 1, u'A');
    std::size_t stride = (units - 1) / count;
    if (layout == NameLayout::apart)
        for (std::size_t k = 0; k < count; ++k) {
            for (std::size_t digit = 0; digit < 4; ++digit)
                text[k * stride + digit] = static_cast<char16_t>(u'A' + ((k >> (12 - 4 * digit)) & 15));
            text[k * stride + stride - 1] = 0;
        }
    skin.add_text(text);
    // Entry i holds the i-th name in sorted order. In one run a shorter suffix, one that starts
    // further on, sorts first.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t k = layout == NameLayout::one_run ? count - 1 - i : i;
        std::size_t start = layout == NameLayout::apart ? k * stride : k;
        skin.put32(entries[i] + 8, static_cast<std::int32_t>(block + 2 * start));
    }
    auto link = [&](auto& self, std::size_t lo, std::size_t hi) -> std::int32_t {
        if (lo >= hi)
            return -1;
        std::size_t mid = lo + (hi - lo) / 2;
        skin.set_sides(entries[mid], self(self, lo, mid), self(self, mid + 1, hi));
        return static_cast<std::int32_t>(entries[mid]);
    };
    skin.set_root(link(link, 0, count));
    return skin.data();
}

} // namespace test
