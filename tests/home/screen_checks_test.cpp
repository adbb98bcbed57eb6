/*
 * Runs the screen checks against one small form and compares the faults they report with exact
 * lists, so a missed fault and a false alarm both fail. The fixture loads the form from a test
 * skin, lays it out at 120 by 80 and paints it off screen. The test gathers the texts once, then
 * hands them to the checks with a plain paint and a recoloured one.
 */
#include "screen_checks.h"

#include "gui/elements/builtin_kinds.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::screens::Fault;

// Drops the detail and keeps the order, so a "text fit" fault at "wide" becomes "text fit wide".
std::vector<std::string> named(const std::vector<Fault>& faults)
{
    std::vector<std::string> names;
    for (const Fault& fault : faults)
        names.push_back(fault.check + " " + fault.where);
    return names;
}

// The checks must find what they look for, or the review passes screens it never judged.
class ScreenChecks : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        // In RGB565 0xF81F is full red and blue without green, the magenta that key_colour_pixels
        // counts.
        test::write_bmp16(device_root.host("Skins/key4.bmp"), 4, 4, 0xF81F);
        skin = std::make_unique<gui::PropertiesImpl>(test::install_skin(device_root, "screen_checks"), 96);
        ASSERT_TRUE(skin->has_skin());
        skin->parse_text(u"WIDE=A language text");
        ASSERT_TRUE(form.load_from_skin(*skin, u"Checked"));
        static_cast<gui::TextElement*>(form.find(u"name"))->set_text(u"Somebody Longname");
        form.place_x(0, 120);
        form.place_y(0, 80);
        form.layout_x();
        form.layout_y();
    }

    platform::Frame paint()
    {
        form.render(screen, {0, 0});
        const platform::Surface& view = *screen.view();
        return platform::Frame::from_rows(view.pixels(), view.pitch(), view.width(), view.height());
    }

    // Members are destroyed in reverse order, so the form goes before the skin and the kinds.
    gui::BuiltinKinds kinds;
    std::unique_ptr<gui::PropertiesImpl> skin;
    gui::Element form;
    gui::RenderSurface screen {{120, 80}};
};

TEST_F(ScreenChecks, find_the_key_colour_texts_that_do_not_fit_and_texts_too_faint_to_read)
{
    const platform::Frame shown = paint();
    EXPECT_EQ(test::screens::key_colour_pixels(shown), 64);

    const auto texts = test::screens::texts_of(test::screens::placed_elements(form));
    // A language text must fit; the phone's data may be cut where the skin gives an ellipsis.
    EXPECT_EQ(named(test::screens::text_fit_faults(texts, shown, *skin)),
        (std::vector<std::string> {"text fit wide", "text fit past"}));

    platform::Frame recoloured;
    {
        // The inner scope ends the swap before the next paint, which must show the old colours
        // again.
        test::screens::TextRecolouring swap(texts);
        recoloured = paint();
    }
    EXPECT_EQ(paint().pixels, shown.pixels);
    const auto none_disabled = [](const test::screens::Placed&) { return false; };
    const auto dim_disabled = [](const test::screens::Placed& text) { return text.path == "dim"; };
    // A text under an opaque colour drawn after it is not on the screen to be read.
    EXPECT_EQ(named(test::screens::contrast_faults(texts, shown, recoloured, none_disabled)),
        (std::vector<std::string> {"contrast pale", "contrast dim"}));
    // Disabled, "dim" needs 3.0 instead of 4.5 and passes; "pale" still needs 4.5.
    EXPECT_EQ(named(test::screens::contrast_faults(texts, shown, recoloured, dim_disabled)),
        (std::vector<std::string> {"contrast pale"}));
}

} // namespace
