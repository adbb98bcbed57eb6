// Feeds bytes to the skin reader and walks whatever it accepts.
#include "gui/skin/skin_image.h"

#include <cstddef>
#include <cstdint>

namespace {

// Opens the input as a skin and, if the reader accepts it, looks up a few node names and descends
// depth first from each one found, asking every table for "type" and "id" records. The results are
// dropped, since the lookups themselves are what is exercised.
void walk(const gui::SkinImage& image, const gui::SkinNode* node)
{
    for (int t = 0; t < gui::skin_format::table_count; ++t) {
        auto table = static_cast<gui::skin_format::Table>(t);
        image.find_record(node, table, u"type");
        image.find_record(node, table, u"id");
    }
    for (int i = 0; i < image.child_count(node); ++i)
        walk(image, image.child(node, i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gui::SkinImage image;
    if (!image.open(data, size))
        return 0;
    for (const char16_t* name : {u"Panel", u"FormMain", u"Alpha", u"", u"Zeta"})
        if (const gui::SkinNode* node = image.find_node(name))
            walk(image, node);
    return 0;
}
