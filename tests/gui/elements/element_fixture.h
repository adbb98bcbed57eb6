#pragma once

// A device root with the elements fixture skin installed and the simple kinds registered.

#include "gui/elements/clip_element.h"
#include "gui/elements/color_element.h"
#include "gui/elements/element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/node_registry.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"

#include <gtest/gtest.h>

namespace test {

inline const std::pair<const char16_t*, gui::ElementCreator> simple_kinds[] = {
    {u"node", gui::create_node_element},
    {u"text", gui::create_text_element},
    {u"color", gui::create_color_element},
    {u"image", gui::create_image_element},
    {u"progress", gui::create_progress_element},
    {u"clip", gui::create_clip_element},
};

class ElementSkinTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        for (const auto& [name, creator] : simple_kinds)
            gui::register_node_type(name, creator);
        write_bmp16(device_root.host("Skins/src4.bmp"), 4, 4, 0x1111);
        write_bmp16(device_root.host("Skins/mask4.bmp"), 4, 4, 0x001F);
        write_bmp16(device_root.host("Skins/mask8.bmp"), 8, 8, 0x001F);
        skin = std::make_unique<gui::PropertiesImpl>(install_skin(device_root, "elements"), 96);
        ASSERT_TRUE(skin->has_skin());
        skin->parse_text(u"SLIDE_TO_UNLOCK=Slide to unlock");
    }

    void TearDown() override
    {
        for (const auto& [name, creator] : simple_kinds)
            gui::unregister_node_type(name);
    }

    template<typename T = gui::Element> T& part(gui::Element& root, std::u16string_view id)
    {
        auto* found = dynamic_cast<T*>(root.find(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }

    std::unique_ptr<gui::PropertiesImpl> skin;
};

} // namespace test
