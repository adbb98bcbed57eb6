#include "element_fixture.h"

namespace gui {
namespace {

// The root holds the default skin as installed: every fresh root is seeded with it.
class DefaultSkin : public test_support::DeviceRootTest {
protected:
    BuiltinKinds kinds;
};

TEST_F(DefaultSkin, every_node_of_the_default_skin_loads_lays_out_and_paints)
{
    PropertiesImpl skin(u"%app_path%/skins/bin/default.skin", 96);
    ASSERT_TRUE(skin.has_skin());
    for (const char16_t* name :
        {u"FormFrame", u"TitleBar", u"TextBlock", u"ProgressBar", u"Panel", u"SampleForm"}) {
        Element form;
        ASSERT_TRUE(form.load_from_skin(skin, name)) << std::u16string(name).size();
        form.place_x(0, 240);
        form.place_y(0, 320);
        RenderSurface screen({240, 320});
        form.render(screen, {0, 0});
        EXPECT_FALSE(form.dirty());
    }
}

} // namespace
} // namespace gui
