#pragma once

// A compiled skin file read in place. Opening checks every offset, bound, index and string of
// the file against the buffer and the header's counts, so that lookups afterwards can trust
// what they read; a file that fails any check is no skin.

#include "gui/skin/skin_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// A node of the skin, addressed where it lies in the file. Only ever used through pointers.
struct SkinNode;

class SkinImage {
public:
    using Table = skin_format::Table;

    // Checks the bytes and keeps a view of them; the caller keeps them alive and unmoved.
    // False (and an empty image) when they are not a well-formed skin.
    bool open(const std::uint8_t* data, std::size_t size);
    void close();
    bool is_open() const { return data != nullptr; }

    const SkinNode* find_node(std::u16string_view name) const;
    // Null unless the offset is that of a node reached while opening.
    const SkinNode* node_address(std::int32_t offset) const;
    int child_count(const SkinNode* node) const;
    const SkinNode* child(const SkinNode* node, int index) const;

    int record_count(const SkinNode* node, Table table) const;
    // The attribute record of that name in the node's table of that type, or null.
    const std::uint8_t* find_record(const SkinNode* node, Table table, std::u16string_view name) const;

    const std::vector<std::u16string>& picture_names() const { return pictures; }
    const std::vector<std::u16string>& font_descriptions() const { return fonts; }
    const std::vector<std::u16string>& strings() const { return texts; }

    static std::uint16_t read_u16(const std::uint8_t* at);
    static std::int16_t read_i16(const std::uint8_t* at);
    static std::int32_t read_i32(const std::uint8_t* at);

private:
    struct Checker;

    const std::uint8_t* address(const SkinNode* node) const
    {
        return reinterpret_cast<const std::uint8_t*>(node);
    }
    std::size_t bound(const SkinNode* node, int index) const;
    int compare_name(std::size_t offset, std::u16string_view name) const;

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int32_t root = -1;
    std::vector<std::u16string> pictures;
    std::vector<std::u16string> fonts;
    std::vector<std::u16string> texts;
    std::vector<std::int32_t> node_offsets; // sorted
};

} // namespace gui
