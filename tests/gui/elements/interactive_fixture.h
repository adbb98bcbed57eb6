#pragma once

// A device root with the interactive fixture skin installed and the built-in kinds registered.

#include "gui/elements/builtin_kinds.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/table_element.h"
#include "gui/elements/text_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

namespace test {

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

    // Registered for the life of a test, so that tests sharing a process do not clash.
    gui::BuiltinKinds kinds;
    gui::PropertiesImpl skin {install_skin(device_root, "interactive"), 96};
};

} // namespace test
