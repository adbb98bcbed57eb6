/*
 * Checks that the built-in element kinds are registered as long as their holder lives, and that a
 * failed registration leaves none of them behind. Registration is tested by trying to create an
 * element of the kind.
 */
#include "gui/elements/builtin_kinds.h"

#include "gui/elements/element.h"
#include "gui/skin/pelkor.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

bool registered(const char16_t* kind)
{
    try {
        return create_element_by_type(kind) != nullptr;
    } catch (const pelkor::NodeNotRegistered&) {
        return false;
    }
}

TEST(BuiltinKinds, every_kind_is_registered_for_the_life_of_the_holder)
{
    {
        BuiltinKinds kinds;
        for (const ElementKind& kind : builtin_element_kinds())
            EXPECT_TRUE(registered(kind.name));
    }
    for (const ElementKind& kind : builtin_element_kinds())
        EXPECT_FALSE(registered(kind.name));
}

TEST(BuiltinKinds, a_kind_already_taken_removes_those_registered_before_it)
{
    NodeKindRegistration taken(u"button", create_node_element);
    // A constructor that throws gets no destructor call, so the holder has to undo its earlier
    // registrations itself. The name taken beforehand must survive that.
    EXPECT_THROW(BuiltinKinds kinds, pelkor::NodeAlreadyRegistered);
    EXPECT_FALSE(registered(u"node"));
    EXPECT_FALSE(registered(u"vtable"));
    EXPECT_TRUE(registered(u"button"));
}

} // namespace
} // namespace gui
