/*
 * Provokes failures in fonts, bitmaps and surfaces and checks the exact lines they leave in the
 * log. The fixture turns logging on through the registry before each test, and the log is read
 * back as text from the temporary device root. Tests therefore act first and read afterwards,
 * except where a child process does the writing.
 */
#include "foundation/log_text.h"
#include "foundation/registry.h"
#include "gui/graphics/bitmap_file.h"
#include "gui/graphics/font.h"
#include "gui/graphics/render_surface.h"
#include "platform/fail_switch.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <string>

using namespace gui;

namespace {

class GraphicsLog : public test_support::DeviceRootTest {
protected:
    void SetUp() override { foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1); }

    std::string text() const { return log_text(device_root.path()); }

    // Counts matches from left to right, restarting one character after each hit, so overlapping
    // matches count too. The part must not be empty.
    static int count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(GraphicsLog, fonts_log_their_making_and_their_failures)
{
    {
        const Font made(FontDesc(u"Tahoma", 12, 1));
    }
    {
        // The named call fails only while this object lives. The braces end it before the next
        // font is made, so one failure can't spill into another case.
        const platform::ScopedFailure no_font("CreateFontIndirect");
        const Font missing(FontDesc(u"Tahoma", 11, 1));
    }
    {
        const platform::ScopedFailure no_metrics("GetTextMetrics");
        const Font unmeasured(FontDesc(u"Verdana", 10, 1));
        EXPECT_EQ(unmeasured.height(), 0);
    }
    // A size of 0 makes no font and logs nothing.
    {
        const Font none(FontDesc(u"Nothing", 0, 1));
    }
    const std::string log = text();
    // Three fonts are announced: the good one, the one that failed to be created and the one that
    // couldn't be measured.
    EXPECT_EQ(count(log, "Creating font: {"), 3) << log;
    // Searching for both lines as one string also fixes their order: the error comes directly
    // before the line with the elapsed time.
    EXPECT_NE(log.find("ERROR: FontRep::FontRep() Failed to create font\nCreating font: {Tahoma} elapsed="),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("GetTextMetrics failed: {Verdana}\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Nothing"), std::string::npos) << log;
}

TEST_F(GraphicsLog, a_bitmap_that_cannot_be_used_is_named_in_the_log)
{
    EXPECT_TRUE(load_565(u"\\Skins\\missing").is_empty());
    EXPECT_NE(text().find("load_565 \\Skins\\missing is not 16bit bitmap\n"), std::string::npos) << text();
}

TEST_F(GraphicsLog, resizing_a_clipped_surface_logs_why_it_ends_the_process)
{
    // The log starts here, before the child writes to it, so that starting it does not empty it.
    EXPECT_EQ(text(), "");
    // The block runs in a child process, since recreate() is expected to end it while the clip is
    // active. Should the call return, the exit code would not match. The parent then finds the
    // reason in the log file, which outlives the child.
    EXPECT_EXIT(
        {
            RenderSurface surface({4, 4});
            ClipScope scope(surface, {0, 0}, {2, 2});
            surface.recreate({8, 8});
        },
        testing::ExitedWithCode(foundation::gluck_exit_code), "");
    EXPECT_NE(text().find("Clip is in effect, cannot resize @ RenderSurface::recreate\n"), std::string::npos)
        << text();
}
