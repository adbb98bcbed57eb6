#pragma once

// Layout of a compiled skin file. The reader (SkinImage) and the compiler (skinc) share these
// facts so that the two cannot drift apart.

#include <cstddef>
#include <cstdint>

namespace gui::skin_format {

// "Скин" in UTF-16LE.
inline constexpr std::uint8_t magic[8] = {0x21, 0x04, 0x3A, 0x04, 0x38, 0x04, 0x3D, 0x04};

inline constexpr std::size_t header_size = 92;
inline constexpr std::size_t root_offset_at = 72;
inline constexpr std::size_t picture_count_at = 76;
inline constexpr std::size_t font_count_at = 80;
inline constexpr std::size_t string_block_at = 84;
inline constexpr std::size_t string_count_at = 88;

inline constexpr std::size_t tree_entry_size = 12;
inline constexpr std::size_t node_header_size = 16;
inline constexpr std::size_t child_offset_size = 4;

// The tables of a node, in the order their bounds appear.
enum class Table : std::uint8_t { integer = 0, font, point, string, picture, color };
inline constexpr int table_count = 6;

inline constexpr std::size_t record_size[table_count] = {8, 8, 8, 4, 20, 8};

// A top-level node lies at depth 0; deeper trees than this are refused, because element trees
// are built by recursion.
inline constexpr int max_depth = 64;

// Every use of a shared node builds elements of its own, so a file of a few hundred bytes that
// shares nodes level upon level could describe more elements than memory holds. No form comes
// near this many under one node.
inline constexpr std::uint32_t max_elements = 1 << 16;

// Attribute names are addressed by a 16-bit offset.
inline constexpr std::size_t name_limit = 65536;

} // namespace gui::skin_format
