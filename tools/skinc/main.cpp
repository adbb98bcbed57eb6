// skinc: compiles a skin source into a compiled skin file.
//
//   skinc [--bitmaps DIR] SOURCE OUTPUT
//
// Pictures given without coordinates take the size of DIR/<name>.bmp (DIR defaults to the
// folder of SOURCE). On a fault the message names the file and line, and OUTPUT is not written.
// OUTPUT is written whole: a link is followed to its target, which must be a regular file or a
// new name in an existing folder, and never SOURCE.

#include "platform/base/output_target.h"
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
    const std::filesystem::path inputs[] {input};
    if (auto target = platform::resolve_output_target(output, inputs); !target.problem.empty())
        return fault(output.string() + ": " + target.problem);
    std::string text;
    if (!read_source(input, text))
        return fault(input + ": cannot be read");
    try {
        skinc::Source source = skinc::parse_source(text, input, bitmaps);
        std::vector<std::uint8_t> bytes = skinc::compile_skin(source, input);
        const std::string problem = platform::write_output_file(
            output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), inputs);
        if (!problem.empty())
            return fault(problem);
    } catch (const skinc::SourceError& e) {
        return fault(e.what());
    }
    return 0;
}
