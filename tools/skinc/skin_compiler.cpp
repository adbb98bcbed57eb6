/*
 * Lays a parsed skin out as one binary image in memory: header, names, string block, then a search
 * tree of the top-level nodes with their data. compile_skin runs a Writer whose methods append to
 * one shared byte vector and fill in offsets once positions are known. Names and texts must be
 * collected before the tree is written, because its entries and records look up their offsets and
 * indexes. Exceeding a limit throws SourceError with the source line, so no partial image is
 * returned.
 */
#include "skin_compiler.h"

#include "gui/skin/skin_format.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <map>

namespace skinc {

namespace fmt = gui::skin_format;

namespace {

// Good for one write() only, and the Source must outlive it, since it is held by reference.
class Writer {
public:
    Writer(const Source& source, const std::string& file)
        : source(source)
        , file(file)
    {
    }

    std::vector<std::uint8_t> write()
    {
        // The header's room is taken first, so name offsets already count from the start of the
        // file; its fields are filled in at the end.
        bytes.assign(fmt::header_size, 0);
        std::copy(std::begin(fmt::magic), std::end(fmt::magic), bytes.begin());
        collect_names();
        write_string_block();
        std::vector<const SourceNode*> sorted;
        for (const auto& node : source.nodes)
            sorted.push_back(&node);
        // write_tree halves this list, so it must be in name order. Sorting pointers leaves the
        // source as it was.
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
        std::int32_t root = write_tree(sorted, 0, sorted.size());
        put32(fmt::root_offset_at, root);
        put32(fmt::picture_count_at, static_cast<std::int32_t>(pictures.size()));
        put32(fmt::font_count_at, static_cast<std::int32_t>(fonts.size()));
        put32(fmt::string_count_at, static_cast<std::int32_t>(strings.size()));
        // bytes is a member, so without the move it would be copied.
        return std::move(bytes);
    }

private:
    // Indexes of a group of the string block, in first-use order.
    struct Group {
        std::map<std::u16string, std::size_t> index;
        std::vector<std::u16string> order;

        // Returns the text's position and stores a repeated text once: adding a, b, a gives 0, 1,
        // 0.
        std::size_t add(const std::u16string& text)
        {
            auto [it, fresh] = index.emplace(text, order.size());
            if (fresh)
                order.push_back(text);
            return it->second;
        }
        std::size_t size() const { return order.size(); }
    };

    void visit(const SourceNode& node, const auto& fn)
    {
        fn(node);
        for (const auto& child : node.children)
            visit(child, fn);
    }

    // Attribute names first, so that they stay inside the reach of a 16-bit offset; node
    // names after them.
    void collect_names()
    {
        for (const auto& top : source.nodes)
            visit(top, [&](const SourceNode& node) {
                for (const auto& a : node.attributes) {
                    add_name(a.name);
                    // Tested after the name is appended, so its end lies within the limit as well
                    // as its start.
                    if (bytes.size() > fmt::name_limit)
                        fail(a.line, "attribute names do not fit in the first 64 KiB of the file");
                    collect_value(a);
                }
            });
        // Only top-level nodes get a stored name; children are reached by their position in the
        // parent.
        for (const auto& top : source.nodes)
            add_name(top.name);
    }

    // Integers, points and colours are absent here because their records hold the value itself.
    void collect_value(const Attribute& a)
    {
        if (a.kind == Kind::picture)
            pictures.add(a.text);
        else if (a.kind == Kind::font)
            fonts.add(a.text);
        else if (a.kind == Kind::string)
            strings.add(a.text);
        // Records keep a picture index in one byte and a string index in two, so 256 pictures use
        // 0 to 255. Font indexes take four bytes and need no such limit.
        if (pictures.size() > 256)
            fail(a.line, "more than 256 pictures");
        if (strings.size() > 65536)
            fail(a.line, "more than 65536 strings");
    }

    void add_name(const std::u16string& name)
    {
        if (names.count(name) == 0) {
            // The offset must be taken before put_text makes bytes grow.
            names[name] = bytes.size();
            put_text(name);
        }
    }

    void write_string_block()
    {
        put32(fmt::string_block_at, static_cast<std::int32_t>(bytes.size()));
        // Nothing separates the groups; the header counts tell where one ends. With 3 pictures and
        // 2 fonts, string 0 is the sixth text.
        for (const Group* group : {&pictures, &fonts, &strings})
            for (const auto& text : group->order)
                put_text(text);
    }

    // Writes the half-open range lo to hi as a balanced tree and returns its root's offset, or -1
    // for an empty range. For 0 to 5 the root is 2, with 0 to 2 on the left and 3 to 5 on the
    // right.
    std::int32_t write_tree(const std::vector<const SourceNode*>& sorted, std::size_t lo, std::size_t hi)
    {
        if (lo >= hi)
            return -1;
        std::size_t mid = lo + (hi - lo) / 2;
        std::size_t entry = bytes.size();
        bytes.resize(entry + fmt::tree_entry_size);
        put32(entry + 8, static_cast<std::int32_t>(names.at(sorted[mid]->name)));
        // The entry holds no offset to its node, so the node must follow it directly, before
        // either subtree.
        write_node(*sorted[mid]);
        put32(entry, write_tree(sorted, lo, mid));
        put32(entry + 4, write_tree(sorted, mid + 1, hi));
        return checked_offset(entry, sorted[mid]->line);
    }

    // Table offsets are 16 bits and count from the node's start; child offsets are 32 bits and
    // count from the file's start.
    std::int32_t write_node(const SourceNode& node)
    {
        std::size_t start = bytes.size();
        std::size_t n = node.children.size();
        if (n > 65535)
            fail(node.line, "more than 65535 children");
        bytes.resize(start + fmt::node_header_size + fmt::child_offset_size * n);
        std::size_t at = bytes.size();
        for (int t = 0; t < fmt::table_count; ++t) {
            // The number of a Kind is also its table's place, so reordering Kind changes the file.
            // An empty table gets the same offset as the next one.
            put16(start + 2 * static_cast<std::size_t>(t), static_cast<std::uint16_t>(at - start));
            write_table(node, static_cast<Kind>(t));
            at = bytes.size();
            // Checked before at is used again, so the casts to 16 bits lose nothing.
            if (at - start > 65535)
                fail(node.line, "node does not fit in 64 KiB");
        }
        put16(start + 12, static_cast<std::uint16_t>(at - start));
        put16(start + 14, static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            // Children come after all of this node's tables and so do not count toward its 64 KiB.
            std::int32_t child = write_node(node.children[i]);
            put32(start + fmt::node_header_size + fmt::child_offset_size * i, child);
        }
        return checked_offset(start, node.line);
    }

    void write_table(const SourceNode& node, Kind kind)
    {
        std::vector<const Attribute*> rows;
        for (const auto& a : node.attributes)
            if (a.kind == kind)
                rows.push_back(&a);
        // Rows are ordered by the name's text, not by its offset in the file.
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->name < b->name; });
        for (const Attribute* a : rows)
            write_record(*a);
    }

    void write_record(const Attribute& a)
    {
        std::size_t at = bytes.size();
        // resize fills with zeros, so bytes that a kind does not set are 0.
        bytes.resize(at + fmt::record_size[static_cast<int>(a.kind)]);
        put16(at, static_cast<std::uint16_t>(names.at(a.name)));
        switch (a.kind) {
        case Kind::integer:
            put32(at + 4, a.number);
            break;
        case Kind::font:
            put32(at + 4, static_cast<std::int32_t>(fonts.index.at(a.text)));
            break;
        case Kind::point:
            // Negative coordinates keep their low 16 bits: -1 is stored as FFFF.
            put16(at + 4, static_cast<std::uint16_t>(a.point.x));
            put16(at + 6, static_cast<std::uint16_t>(a.point.y));
            break;
        case Kind::string:
            put16(at + 2, static_cast<std::uint16_t>(strings.index.at(a.text)));
            break;
        case Kind::picture:
            // Four pairs of two 16-bit numbers fill bytes 2 to 17, which puts the picture index at
            // 18 and the flag at 19.
            for (int i = 0; i < 4; ++i) {
                put16(at + 2 + 4 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(a.pairs[i].x));
                put16(at + 4 + 4 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(a.pairs[i].y));
            }
            bytes[at + 18] = static_cast<std::uint8_t>(pictures.index.at(a.text));
            bytes[at + 19] = a.flag;
            break;
        case Kind::color:
            std::copy(std::begin(a.rgb), std::end(a.rgb), bytes.begin() + static_cast<long>(at + 4));
            break;
        }
    }

    // Keeps offsets within a positive 32-bit number, so none can be mistaken for the -1 of an
    // empty subtree.
    std::int32_t checked_offset(std::size_t offset, int line)
    {
        if (offset > 0x7FFFFFFF)
            fail(line, "skin larger than 2 GiB");
        return static_cast<std::int32_t>(offset);
    }

    // Appends UTF-16 with the low byte first and a zero unit as the end: "A" becomes 41 00 00 00.
    void put_text(const std::u16string& text)
    {
        for (char16_t c : text) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }

    // Overwrites bytes that must already exist; callers resize first.
    void put16(std::size_t at, std::uint16_t value) { platform::write_le16(&bytes[at], value); }

    void put32(std::size_t at, std::int32_t value)
    {
        platform::write_le32(&bytes[at], static_cast<std::uint32_t>(value));
    }

    [[noreturn]] void fail(int line, const std::string& message) { throw SourceError(file, line, message); }

    const Source& source;
    std::string file;
    std::vector<std::uint8_t> bytes;
    std::map<std::u16string, std::size_t> names;
    Group pictures;
    Group fonts;
    Group strings;
};

} // namespace

std::vector<std::uint8_t> compile_skin(const Source& source, const std::string& file_name)
{
    return Writer(source, file_name).write();
}

} // namespace skinc
