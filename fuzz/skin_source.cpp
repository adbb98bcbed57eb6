// Feeds text to skinc's source parser and compiles whatever it accepts; the reader must then
// take every compiled skin.
#include "skin_source.h"

#include "gui/skin/skin_image.h"
#include "skin_compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> bytes;
    try {
        // No bitmaps lie there, so pictures without pairs are faults of the source.
        skinc::Source source = skinc::parse_source(text, "fuzz.skinsrc", "/nonexistent");
        bytes = skinc::compile_skin(source, "fuzz.skinsrc");
    } catch (const skinc::SourceError&) {
        return 0;
    }
    gui::SkinImage image;
    if (!image.open(bytes.data(), bytes.size()))
        std::abort();
    return 0;
}
