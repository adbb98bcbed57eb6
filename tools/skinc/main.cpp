// skinc: compiles a skin source into a compiled skin file.
//
//   skinc [--bitmaps DIR] SOURCE OUTPUT
//
// Pictures given without coordinates take the size of DIR/<name>.bmp (DIR defaults to the
// folder of SOURCE). On a fault the message names the file and line, and OUTPUT is not written.

#include "skin_compiler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: skinc [--bitmaps DIR] SOURCE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path bitmaps;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "--bitmaps") {
        bitmaps = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2)
        return usage();
    std::string input = argv[i];
    std::filesystem::path output = argv[i + 1];
    if (bitmaps.empty())
        bitmaps = std::filesystem::path(input).parent_path();

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        skinc::Source source = skinc::parse_source(text.str(), input, bitmaps);
        std::vector<std::uint8_t> bytes = skinc::compile_skin(source, input);
        std::filesystem::path partial = output;
        partial += ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(
                reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "%s: cannot be written\n", partial.c_str());
                return 1;
            }
        }
        std::filesystem::rename(partial, output);
    } catch (const skinc::SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
