#pragma once

// A device root with the elements fixture skin installed and the built-in kinds registered.

#include "gui/elements/builtin_kinds.h"
#include "gui/elements/clip_element.h"
#include "gui/elements/color_element.h"
#include "gui/elements/element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"

#include <gtest/gtest.h>

namespace test {

class ElementSkinTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        write_bmp16(device_root.host("Skins/src4.bmp"), 4, 4, 0x1111);
        write_bmp16(device_root.host("Skins/mask4.bmp"), 4, 4, 0x001F);
        write_bmp16(device_root.host("Skins/mask8.bmp"), 8, 8, 0x001F);
        skin = std::make_unique<gui::PropertiesImpl>(install_skin(device_root, "elements"), 96);
        ASSERT_TRUE(skin->has_skin());
        skin->parse_text(u"SLIDE_TO_UNLOCK=Slide to unlock");
    }

    template<typename T = gui::Element> T& part(gui::Element& root, std::u16string_view id)
    {
        auto* found = dynamic_cast<T*>(root.find(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Registered for the life of a test, so that tests sharing a process do not clash.
    gui::BuiltinKinds kinds;
    std::unique_ptr<gui::PropertiesImpl> skin;
};

} // namespace test
