/*
 * Runs skinc as a child process on sources written to a temporary folder, and checks its exit
 * status, its message and the file it leaves. Sources that should compile are read back through
 * SkinImage, so the compiler is held to what the reader accepts and finds. Tests of refused
 * sources look for the fault's line or reason in the output, and many also check that no skin was
 * written. compile covers the usual pair of in.skinsrc and out.skin; tests about the paths
 * themselves call run directly.
 */
#include "gui/skin/skin_fixture.h"
#include "gui/skin/skin_image.h"
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct Result {
    int status = -1;
    std::string message;
};

// Sources and skins live in the test's own root; skinc is started directly, without a shell.
class Skinc : public test_support::DeviceRootTest {
protected:
    // A status of -1: skinc ended by a signal.
    static Result run(const std::vector<std::string>& arguments)
    {
        test_support::ChildResult child
            = test_support::run_child(test::binary_dir() / "tools" / "skinc" / "skinc", arguments);
        return {child.exit_code, child.output};
    }

    Result compile(const std::string& source)
    {
        // The unnamed stream closes at the end of the statement, so the source is fully written
        // before skinc starts.
        std::ofstream(dir / "in.skinsrc") << source;
        return run({(dir / "in.skinsrc").string(), (dir / "out.skin").string()});
    }

    const std::filesystem::path& dir = device_root.path();
};

TEST_F(Skinc, faults_in_a_source_are_reported_with_their_line)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // A fault counts at the place where it can be seen: an unclosed node at the line that opens
    // it, a duplicate at its second definition. Columns count bytes from 1: in the string case the
    // 0xFF follows 16 other bytes, hence column 17. That literal is split before the c, which
    // would otherwise be read as part of the hex escape. The bytes ED A0 80 encode a surrogate,
    // which UTF-8 does not allow.
    const Case cases[] = {
        {"node A {\n  float x = 1\n}", "in.skinsrc:2: unknown attribute type 'float'"},
        {"node A {\n\n  point p = (1, 40000)\n}", "in.skinsrc:3: a point coordinate 40000 is out of range"},
        {"node A {\n  string s = \"open\n}", "in.skinsrc:2: unterminated string"},
        {"node A {\n  int x = 1\n", "in.skinsrc:1: node is not closed"},
        {"node A { }\nnode A { }", "in.skinsrc:2: node 'A' is defined twice"},
        {"node A {\n picture p = \"x\" (0, 0) (5, 0) (4, 0) (6, 0)\n}",
            "in.skinsrc:2: picture coordinates must rise"},
        {"node A {\n picture p = \"nothing\"\n}",
            "in.skinsrc:2: picture without coordinates needs its bitmap"},
        {"child { }", "in.skinsrc:1: expected 'node'"},
        {"node A {\n  int cache = 1\n  int cache = 2\n}",
            "in.skinsrc:3: attribute 'cache' of type 'int' is given twice"},
        {"node A {\n  int x = 12abc\n}", "in.skinsrc:2: malformed number"},
        {"node A {\n  color c = #12345\n}", "in.skinsrc:2: a colour is written #RRGGBB"},
        // A byte that is not UTF-8 is reported where it stands in the line.
        {"node A {\n  string s = \"ab\xFF"
         "c\"\n}",
            "in.skinsrc:2: text is not valid UTF-8 at column 17"},
        {"node \"x\xED\xA0\x80\" { }", "in.skinsrc:1: text is not valid UTF-8 at column 8"},
        {"node A {\n  string s = \"\\uDC00\"\n}", "in.skinsrc:2: \\u of a surrogate is not a character"},
    };
    for (const Case& c : cases) {
        Result result = compile(c.source);
        EXPECT_EQ(result.status, 1) << c.source;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.source << "\n" << result.message;
        // The cases share one folder, so this holds for the whole series: an output left by one
        // case would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.skin"));
    }
}

TEST_F(Skinc, a_picture_without_pairs_takes_the_size_of_its_bitmap)
{
    // Width and height differ, so a compiler that swapped them would be caught.
    test::write_bmp16(dir / "wide.bmp", 6, 3, 0);
    ASSERT_EQ(compile("node A { picture p = \"wide\" flag 7 }").status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    const std::uint8_t* record
        = image.find_record(image.find_node(u"A"), gui::skin_format::Table::picture, u"p");
    ASSERT_NE(record, nullptr);
    // With no pairs given, the last coordinates are the bitmap's own width, at byte 10, and
    // height, at byte 16. The flag is the single byte at 19.
    EXPECT_EQ(gui::SkinImage::read_u16(record + 10), 6);
    EXPECT_EQ(gui::SkinImage::read_u16(record + 16), 3);
    EXPECT_EQ(record[19], 7);
}

// The height of the lowest int32 used to be negated as it stood, which overflows; the check
// here is the sanitizer's as much as the message.
TEST_F(Skinc, a_bitmap_whose_height_cannot_be_negated_has_no_usable_size)
{
    test::write_bmp16(dir / "odd.bmp", 1, 1, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "odd.bmp");
    // Byte 22 is the height in a bitmap's header, where a negative value means rows stored
    // top-down. Changing this one field of a good bitmap leaves the height as the sole reason for
    // a refusal.
    test::put32(bytes, 22, std::numeric_limits<std::int32_t>::min());
    test::write_file(dir / "odd.bmp", bytes);
    Result result = compile("node A { picture p = \"odd\" }");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.message.find("odd.bmp has no usable size"), std::string::npos) << result.message;
}

TEST_F(Skinc, many_nodes_and_attributes_stay_sorted_for_the_searches)
{
    std::string source;
    for (int n = 0; n < 40; ++n) {
        // 17 shares no factor with 40, nor 7 with 30, so every number comes up exactly once but
        // out of order: nodes 0, 17, 34, 11 and so on. The compiler has to do the sorting itself,
        // by text, where n10 comes before n2.
        source += "node \"n" + std::to_string((n * 17) % 40) + "\" {\n";
        for (int a = 0; a < 30; ++a)
            source += "  int a" + std::to_string((a * 7) % 30) + " = " + std::to_string(a) + "\n";
        source += "}\n";
    }
    ASSERT_EQ(compile(source).status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    // In a table sorted wrongly a binary search still finds some names, so all 40 nodes and all 30
    // attributes of each are looked up.
    for (int n = 0; n < 40; ++n) {
        std::string name = "n" + std::to_string(n);
        const gui::SkinNode* node = image.find_node(std::u16string(name.begin(), name.end()));
        ASSERT_NE(node, nullptr) << name;
        for (int a = 0; a < 30; ++a) {
            std::string attribute = "a" + std::to_string(a);
            EXPECT_NE(image.find_record(node, gui::skin_format::Table::integer,
                          std::u16string(attribute.begin(), attribute.end())),
                nullptr);
        }
    }
}

// The README's example is the source indented under "## Source", taken as written.
TEST_F(Skinc, the_example_of_the_readme_compiles_as_written)
{
    std::ifstream readme(test::source_dir() / "tools" / "skinc" / "README.md");
    std::string source;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        // The prefix includes the space, so a "###" heading does not end the section. Indented
        // lines lose their four spaces, and blank lines count once the source has begun. The first
        // other line after it ends the loop.
        if (line.rfind("## ", 0) == 0)
            in_section = line == "## Source";
        else if (in_section && (line.rfind("    ", 0) == 0 || (line.empty() && !source.empty())))
            source += line.empty() ? "\n" : line.substr(4) + "\n";
        else if (!source.empty())
            break;
    }
    // A README that cannot be read, or has no such section, leaves the source empty and stops here
    // with a clear failure.
    ASSERT_NE(source.find("node FormFrame"), std::string::npos) << source;
    Result result = compile(source);
    ASSERT_EQ(result.status, 0) << result.message;
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    const gui::SkinNode* frame = image.find_node(u"FormFrame");
    ASSERT_EQ(image.child_count(frame), 2);
    const std::uint8_t* text
        = image.find_record(image.child(frame, 0), gui::skin_format::Table::string, u"text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(image.strings().at(gui::SkinImage::read_u16(text + 2)), u"SLIDE_TO_UNLOCK");
}

TEST_F(Skinc, nesting_deeper_than_the_reader_takes_is_refused_at_its_line)
{
    // 30,000 levels once overflowed the parser's stack.
    auto nested = [](int depth) {
        std::string source = "node A {\n";
        for (int i = 0; i < depth; ++i)
            source += "child {\n";
        // One brace more than depth, because node A has to be closed as well.
        return source + std::string(static_cast<std::size_t>(depth) + 1, '}') + "\n";
    };
    Result deep = compile(nested(30000));
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(deep.message.find("in.skinsrc:66: nodes nest deeper than 64 levels"), std::string::npos)
        << deep.message;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.skin"));

    // The deepest nesting skinc allows must also open in the reader, which shows that the
    // compiler's limit is not above the reader's.
    ASSERT_EQ(compile(nested(64)).status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    EXPECT_TRUE(image.open(bytes.data(), bytes.size()));
}

TEST_F(Skinc, more_nodes_under_one_top_level_node_than_the_reader_builds_are_refused)
{
    // 1 + 15 + 15 * 4368 = 65536 nodes under A, and one more in the last group.
    auto wide = [](int last_group) {
        std::string source = "node A {\n";
        for (int group = 0; group < 15; ++group) {
            source += "child {\n";
            // Only the last group varies in size; the other fourteen stay at 4368.
            for (int i = 0; i < (group == 14 ? last_group : 4368); ++i)
                source += "child { }\n";
            source += "}\n";
        }
        // Node B follows when A has already used up the full count, so a count carried over would
        // refuse it.
        return source + "}\nnode B { child { } }\n";
    };
    Result many = compile(wide(4369));
    EXPECT_EQ(many.status, 1);
    EXPECT_NE(
        many.message.find("in.skinsrc:65551: more than 65536 nodes in one top-level node"), std::string::npos)
        << many.message;

    // The count starts again at every top-level node.
    ASSERT_EQ(compile(wide(4368)).status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    EXPECT_EQ(image.child_count(image.child(image.find_node(u"A"), 14)), 4368);
}

TEST_F(Skinc, a_directory_as_source_or_output_is_refused_and_nothing_stays_behind)
{
    std::filesystem::create_directories(dir / "sources");
    Result source = run({(dir / "sources").string(), (dir / "out.skin").string()});
    EXPECT_EQ(source.status, 1);
    EXPECT_NE(source.message.find("sources: is a directory"), std::string::npos) << source.message;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.skin"));

    // The source is valid, so the refusals below can only be about the output path.
    std::ofstream(dir / "in.skinsrc") << "node A { int x = 1 }\n";
    std::filesystem::create_directories(dir / "out");
    // "out" exists as a folder, with or without the slash; "missing/" does not exist, but its
    // slash already names a folder, which skinc must not create.
    for (const char* output : {"out", "out/", "missing/"}) {
        Result result = run({(dir / "in.skinsrc").string(), (dir / output).string()});
        EXPECT_EQ(result.status, 1) << output;
        EXPECT_NE(result.message.find("folder, not a file"), std::string::npos) << result.message;
    }
    // This also catches a temporary file left inside the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(Skinc, an_output_that_cannot_be_written_is_reported_and_not_made)
{
    std::ofstream(dir / "in.skinsrc") << "node A { int x = 1 }\n";
    for (const char* sync : {"CORVANE_FAIL=fsync", "CORVANE_FAIL=fsync.folder"}) {
        // run takes no settings for the child, so run_child is called directly here. The source
        // compiles, which leaves the setting as the cause of the failure.
        test_support::ChildResult result
            = test_support::run_child(test::binary_dir() / "tools" / "skinc" / "skinc",
                {(dir / "in.skinsrc").string(), (dir / "out.skin").string()}, {sync});
        EXPECT_EQ(result.exit_code, 1) << sync;
        EXPECT_NE(result.output.find("out.skin: cannot be written"), std::string::npos) << result.output;
        // Comparing the start of the name also finds leftovers such as a temporary file called
        // out.skin with something appended.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_FALSE(entry.path().filename().string().starts_with("out.skin")) << entry.path();
    }
}

} // namespace
