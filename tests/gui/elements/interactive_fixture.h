#pragma once

// A device root with the interactive fixture skin installed and the element kinds registered.

#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/node_registry.h"
#include "gui/elements/table_element.h"
#include "gui/elements/text_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

namespace test {

inline void register_interactive_kinds()
{
    static bool const done = [] {
        gui::register_node_type(u"node", gui::create_node_element);
        gui::register_node_type(u"text", gui::create_text_element);
        gui::register_node_type(u"button", gui::create_button_element);
        gui::register_node_type(u"multinode", gui::create_multinode_element);
        gui::register_node_type(u"htable", gui::create_htable_element);
        gui::register_node_type(u"vtable", gui::create_vtable_element);
        gui::register_node_type(u"vlist", gui::create_vlist_element);
        return true;
    }();
    (void)done;
}

class InteractiveSkinTest : public test_support::DeviceRootTest {
protected:
    InteractiveSkinTest() { register_interactive_kinds(); }

    // A form of the given size loaded from a top-level node and placed once.
    std::unique_ptr<gui::Element> load_form(std::u16string_view node, gui::Pair size = {240, 400})
    {
        auto form = std::make_unique<gui::Element>();
        EXPECT_TRUE(form->load_from_skin(skin, node));
        form->place_x(0, size.x);
        form->place_y(0, size.y);
        return form;
    }

    gui::PropertiesImpl skin {install_skin(device_root, "interactive"), 96};
};

} // namespace test
