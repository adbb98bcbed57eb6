#include "gui/skin/skin_fixture.h"
#include "gui/skin/skin_image.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int status = -1;
    std::string message;
};

class Skinc : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("skinc_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Result compile(const std::string& source)
    {
        std::ofstream(dir / "in.skinsrc") << source;
        std::string command = (test::binary_dir() / "tools" / "skinc" / "skinc").string() + " "
            + (dir / "in.skinsrc").string() + " " + (dir / "out.skin").string() + " 2>&1";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            result.message += buffer;
        result.status = pipe != nullptr ? WEXITSTATUS(::pclose(pipe)) : -1;
        return result;
    }

    std::filesystem::path dir;
};

TEST_F(Skinc, faults_in_a_source_are_reported_with_their_line)
{
    struct Case {
        const char* source;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        Result result = compile(c.source);
        EXPECT_EQ(result.status, 1) << c.source;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.source << "\n" << result.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.skin"));
    }
}

TEST_F(Skinc, a_picture_without_pairs_takes_the_size_of_its_bitmap)
{
    test::write_bmp16(dir / "wide.bmp", 6, 3, 0);
    ASSERT_EQ(compile("node A { picture p = \"wide\" flag 7 }").status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    const std::uint8_t* record
        = image.find_record(image.find_node(u"A"), gui::skin_format::Table::picture, u"p");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(gui::SkinImage::read_u16(record + 10), 6);
    EXPECT_EQ(gui::SkinImage::read_u16(record + 16), 3);
    EXPECT_EQ(record[19], 7);
}

TEST_F(Skinc, many_nodes_and_attributes_stay_sorted_for_the_searches)
{
    std::string source;
    for (int n = 0; n < 40; ++n) {
        source += "node \"n" + std::to_string((n * 17) % 40) + "\" {\n";
        for (int a = 0; a < 30; ++a)
            source += "  int a" + std::to_string((a * 7) % 30) + " = " + std::to_string(a) + "\n";
        source += "}\n";
    }
    ASSERT_EQ(compile(source).status, 0);
    std::vector<std::uint8_t> bytes = test::read_bytes(dir / "out.skin");
    gui::SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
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

} // namespace
