#include "platform/gdi/font_engine.h"

#include "platform/gdi/font_cell.h"
#include "platform/gdi/glyph_ink.h"
#include "platform/utf16.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

namespace platform {

namespace {

// The Tahoma-compatible faces of Debian's fonts-wine live where fontconfig does not look.
constexpr const char* wine_font_dir = "/usr/share/wine/fonts";
constexpr const char* fallback_family = "DejaVu Sans";

// A resolved font. Family and styles describe what was found, which may differ from what was asked
// for; open compares the two to decide which styles to synthesise.
struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
    bool bold = false;
    bool italic = false;
};

// Stops at the first zero or after LF_FACESIZE units, so an unterminated name is not read past its
// array. Each non-ASCII unit becomes '?', which makes two for a surrogate pair.
std::string narrow_face(const LOGFONTW& font)
{
    std::string face;
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) {
        const char16_t unit = font.lfFaceName[i];
        face.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return face;
}

// fontconfig answers with its nearest font even when the family is absent, so find compares names
// to notice a substitution. Case is ignored.
bool same_family(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Owns the FreeType library, the fontconfig configuration and the caches. Its methods do not lock;
// the caller must hold the lock, as open does.
class Fonts {
public:
    Fonts()
    {
        FT_Init_FreeType(&library);
        config = FcInitLoadConfigAndFonts();
        if (config)
            FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(wine_font_dir));
    }
    ~Fonts()
    {
        // FreeType frees every face and size with the library; a font still held elsewhere
        // must not free its own again.
        for (auto& [key, instance] : instances)
            instance->forget_freetype();
        // The lock must not be held here: an instance that loses its last reference takes it in
        // its own destructor.
        instances.clear();
        if (config)
            FcConfigDestroy(config);
        FT_Done_FreeType(library);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Asks fontconfig for the nearest scalable font. Writes to out only on success.
    bool match(const std::string& family, bool bold, bool italic, FontFile& out)
    {
        if (!config)
            return false;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // FcFontMatch expects both substitutions to have been applied to the pattern; without them
        // the match can be wrong.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found)
            return false;
        FcChar8* file = nullptr;
        FcChar8* found_family = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch
            && FcPatternGetString(found, FC_FAMILY, 0, &found_family) == FcResultMatch;
        if (ok) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(found, FC_SLANT, 0, &slant);
            // file and found_family point into the pattern, so they are copied into strings before
            // it is destroyed. Semibold and heavier count as bold, and any slant as italic.
            out = {reinterpret_cast<const char*>(file), index, reinterpret_cast<const char*>(found_family),
                weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN};
        }
        FcPatternDestroy(found);
        return ok;
    }

    // The file for a face name; faces the machine does not have fall back to DejaVu Sans.
    bool find(const std::string& family, bool bold, bool italic, FontFile& out)
    {
        // The key is the requested name, so a missing family leads straight to its fallback the
        // second time. Spellings that differ in case get separate entries, and failures are not
        // remembered.
        auto key = std::make_tuple(family, bold, italic);
        if (auto it = files.find(key); it != files.end()) {
            out = it->second;
            return true;
        }
        bool ok = match(family, bold, italic, out) && same_family(out.family, family);
        if (!ok)
            ok = match(fallback_family, bold, italic, out);
        if (ok)
            files.emplace(key, out);
        return ok;
    }

    // The face of a font file, opened on first use and then shared by every size and style
    // made from it; null when the file cannot be opened.
    FT_Face face(const FontFile& file)
    {
        auto key = std::make_pair(file.path, file.index);
        if (auto it = faces.find(key); it != faces.end())
            return it->second;
        FT_Face opened = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &opened) != 0)
            return nullptr;
        faces.emplace(std::move(key), opened);
        return opened;
    }

    // Guards everything below and also the state of the shared faces, such as the active size and
    // the glyph slot, which each load overwrites.
    std::mutex lock;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::tuple<std::string, bool, bool>, FontFile> files;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    // Instances live as long as the process: a skin reload makes the same fonts again, and
    // finds them here with their glyphs already drawn.
    std::map<std::tuple<std::string, int, int, bool, bool, bool>, std::shared_ptr<FaceInstance>> instances;
};

Fonts& fonts()
{
    static Fonts instance;
    return instance;
}

} // namespace

struct FaceInstance::Impl {
    // Shared with every other instance of the same file; this instance's pixel size is its own.
    FT_Face face = nullptr;
    // Owned by this instance and freed with it, unlike the face, which belongs to the library.
    FT_Size size = nullptr;
    bool embolden = false;
    bool oblique = false;

    ~Impl()
    {
        if (size)
            FT_Done_Size(size);
    }
};

FaceInstance::FaceInstance(std::unique_ptr<Impl> impl)
    : freetype(std::move(impl))
    , low(low_count)
{
    static std::atomic<std::uint64_t> made {0};
    serial_number = ++made;
}

// With the size null, the destructor of Impl frees nothing. Glyphs cached earlier stay readable,
// but no new one can be rendered afterwards.
void FaceInstance::forget_freetype()
{
    freetype->size = nullptr;
    freetype->face = nullptr;
}

// Freeing a size changes the list of sizes held by the shared face, so it happens under the lock.
FaceInstance::~FaceInstance()
{
    std::lock_guard guard(fonts().lock);
    freetype.reset();
}

std::shared_ptr<FaceInstance> FaceInstance::open(const LOGFONTW& font)
{
    Fonts& all = fonts();
    std::lock_guard guard(all.lock);
    std::string family = narrow_face(font);
    if (family.empty())
        family = "Tahoma";
    const bool bold = font.lfWeight >= 600;
    const bool italic = font.lfItalic != 0;
    FontFile file;
    if (!all.find(family, bold, italic, file))
        return nullptr;

    auto key = std::make_tuple(
        file.path, file.index, static_cast<int>(font.lfHeight), bold, italic, font.lfUnderline != 0);
    if (auto it = all.instances.find(key); it != all.instances.end())
        return it->second;

    FT_Face face = all.face(file);
    if (!face)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->face = face;
    if (FT_New_Size(face, &impl->size) != 0) {
        impl->size = nullptr;
        return nullptr;
    }
    FT_Activate_Size(impl->size);
    FontCell cell = device_cell(face, font.lfHeight);
    const int em = cell.em;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    impl->embolden = bold && !file.bold;
    impl->oblique = italic && !file.italic;

    std::shared_ptr<FaceInstance> instance(new FaceInstance(std::move(impl)));
    instance->hold_ink(cell);
    const FT_Size_Metrics& metrics = face->size->metrics;
    instance->ascent_pixels = cell.ascent;
    instance->descent_pixels = cell.descent;
    instance->internal_leading_pixels = std::max(0, instance->height() - em);
    instance->max_width_pixels = static_cast<int>((metrics.max_advance + 63) >> 6);
    instance->font_weight = bold ? FW_BOLD : FW_NORMAL;
    instance->slanted = italic;
    instance->underlined = font.lfUnderline != 0;
    if (face->units_per_EM > 0) {
        instance->underline_offset_pixels = std::max(
            1, static_cast<int>(-static_cast<long>(face->underline_position) * em / face->units_per_EM));
        instance->underline_thickness_pixels = std::max(
            1, static_cast<int>(static_cast<long>(face->underline_thickness) * em / face->units_per_EM));
    }
    instance->family_name = file.family;
    instance->file_path = file.path;
    all.instances[key] = instance;
    return instance;
}

Glyph FaceInstance::render(char32_t code_point)
{
    std::lock_guard guard(fonts().lock);
    return draw(code_point);
}

// Drawing every letter was most of the cost of a font. A letter can grow the cell only where its
// outline reaches past it: the rasteriser covers no pixel outside the outline's control box. So
// the letters are measured by their outlines first, and only those that still reach past the
// cell, the farthest first, are drawn.
void FaceInstance::hold_ink(FontCell& cell)
{
    struct Reach {
        char32_t letter = 0;
        long above = 0;
        long below = 0;
    };
    std::vector<Reach> reaches;
    reaches.reserve(western_letters().size());
    FT_Face face = freetype->face;
    for (const char32_t letter : western_letters()) {
        // A letter that does not load is drawn as no ink.
        if (FT_Get_Char_Index(face, letter) == 0 || !place(letter))
            continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            reaches.push_back({letter, std::numeric_limits<long>::max(), std::numeric_limits<long>::max()});
            continue;
        }
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        // Whole pixels, rounded outward: the rows the glyph can ink above and below the baseline.
        reaches.push_back(
            {letter, static_cast<long>((box.yMax + 63) >> 6), static_cast<long>(-(box.yMin >> 6))});
    }
    std::sort(reaches.begin(), reaches.end(), [](const Reach& a, const Reach& b) {
        return std::max(a.above, a.below) > std::max(b.above, b.below);
    });
    for (const Reach& reach : reaches)
        if (reach.above > cell.ascent || reach.below > cell.descent)
            cell.hold(draw(reach.letter));
}

bool FaceInstance::place(char32_t code_point, int* advance)
{
    FT_Face face = freetype->face;
    FT_Activate_Size(freetype->size);
    // The faces have no hinting instructions of their own, so a full hint would be FreeType's
    // auto-hinter snapping stems sideways and widening each advance to the snapped outline: at
    // 11 pixels "e" grows from 5.8 to 7 and words fall apart ("hom e"). Light hinting fits only
    // the heights and leaves the face's own horizontal spacing.
    if (FT_Load_Char(face, code_point, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (freetype->oblique)
        FT_GlyphSlot_Oblique(slot);
    const FT_Pos plain_advance = slot->advance.x;
    if (freetype->embolden)
        FT_GlyphSlot_Embolden(slot);
    // The face's advance in 26.6, widened by what emboldening added.
    const FT_Pos design = ((slot->linearHoriAdvance + 512) >> 10) + (slot->advance.x - plain_advance);
    const FT_Pos whole = (design + 32) & ~FT_Pos {63};
    if (advance)
        *advance = static_cast<int>(whole >> 6);
    // Rounding the advance to whole pixels moves the next glyph; half of it shifts this glyph
    // too, so that the rounding falls on both of its sides and no gap takes all of it.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Translate(&slot->outline, (whole - design) / 2, 0);
    return true;
}

Glyph FaceInstance::draw(char32_t code_point)
{
    Glyph glyph;
    if (!place(code_point, &glyph.advance))
        return glyph;
    FT_GlyphSlot slot = freetype->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pitch = (glyph.width + GlyphInk::block - 1) / GlyphInk::block * GlyphInk::block;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.pitch) * glyph.rows + GlyphInk::block);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::copy(
            row, row + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.pitch);
    }
    return glyph;
}

const Glyph& FaceInstance::glyph_drawn(char32_t code_point)
{
    if (code_point < low_count) {
        if (!low_ready[code_point]) {
            low[code_point] = render(code_point);
            low_ready[code_point] = true;
        }
        return low[code_point];
    }
    auto it = high.find(code_point);
    if (it == high.end())
        it = high.emplace(code_point, render(code_point)).first;
    return it->second;
}

char32_t code_point_at(const char16_t* text, int count, int i, int& units)
{
    // The view is bounded by count, so the text needs no terminating zero.
    const CodePoint decoded = decode_utf16_at(
        std::u16string_view(text, static_cast<std::size_t>(count)), static_cast<std::size_t>(i));
    units = static_cast<int>(decoded.units);
    return decoded.value;
}

} // namespace platform
