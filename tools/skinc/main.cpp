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
#include <string>
#include <system_error>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: skinc [--bitmaps DIR] SOURCE OUTPUT\n");
    return 2;
}

int fault(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// A directory opens and reads as an empty text, which would compile into an empty skin.
bool read_source(const std::filesystem::path& input, std::string& text)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(input, error))
        return false;
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return false;
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// The bytes go to OUTPUT.partial first, so that OUTPUT is either the old file or the whole new
// one; the partial file never stays behind.
bool write_output(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::path partial = output;
    partial += ".partial";
    bool written = false;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        written = static_cast<bool>(out);
    }
    std::error_code error;
    if (written)
        std::filesystem::rename(partial, output, error);
    if (!written || error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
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

    std::error_code error;
    if (std::filesystem::is_directory(input, error))
        return fault(input + ": is a directory, not a skin source");
    if (output.filename().empty() || std::filesystem::is_directory(output, error))
        return fault(output.string() + ": names a directory; the compiled skin is written to a file");
    std::string text;
    if (!read_source(input, text))
        return fault(input + ": cannot be read");
    try {
        skinc::Source source = skinc::parse_source(text, input, bitmaps);
        std::vector<std::uint8_t> bytes = skinc::compile_skin(source, input);
        if (!write_output(output, bytes))
            return fault(output.string() + ": cannot be written");
    } catch (const skinc::SourceError& e) {
        return fault(e.what());
    }
    return 0;
}
