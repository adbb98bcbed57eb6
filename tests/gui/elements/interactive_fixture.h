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

inline const std::pair<const char16_t*, gui::ElementCreator> interactive_kinds[] = {
    {u"node", gui::create_node_element},
    {u"text", gui::create_text_element},
    {u"button", gui::create_button_element},
    {u"multinode", gui::create_multinode_element},
    {u"htable", gui::create_htable_element},
    {u"vtable", gui::create_vtable_element},
    {u"vlist", gui::create_vlist_element},
};

// Registers the kinds for the life of a test, so that tests sharing a process do not clash.
class InteractiveKinds {
public:
    InteractiveKinds()
    {
        for (const auto& [name, creator] : interactive_kinds)
            gui::register_node_type(name, creator);
    }
    ~InteractiveKinds()
    {
        for (const auto& [name, creator] : interactive_kinds)
            gui::unregister_node_type(name);
    }
    InteractiveKinds(const InteractiveKinds&) = delete;
    InteractiveKinds& operator=(const InteractiveKinds&) = delete;
};

class InteractiveSkinTest : public test_support::DeviceRootTest {
protected:
    // A form of the given size loaded from a top-level node and placed once.
    std::unique_ptr<gui::Element> load_form(std::u16string_view node, gui::Pair size = {240, 400})
    {
        auto form = std::make_unique<gui::Element>();
        EXPECT_TRUE(form->load_from_skin(skin, node));
        form->place_x(0, size.x);
        form->place_y(0, size.y);
        return form;
    }

    InteractiveKinds kinds;
    gui::PropertiesImpl skin {install_skin(device_root, "interactive"), 96};
};

} // namespace test
