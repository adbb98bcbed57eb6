/*
 * Checks how a named child of a form is found, tested for its kind and tied to a listener. The
 * fixture loads a form from a skin and adds a child of a kind registered for the test. The
 * optional way of binding reports a miss by returning false, the required way by throwing.
 */
#include "gui/elements/bind_child.h"

#include "element_fixture.h"
#include "gui/elements/skin_element.h"
#include "probe.h"

namespace gui {
namespace {

// A kind with a typed listener, standing for buttons and multinodes.
class Tappable final : public Element {
public:
    // Keeps the typed pointer apart from the base pointer that listener() returns, so a test can
    // see that binding sets both.
    void bind_listener(ButtonListener* listener) { typed = listener; }
    ButtonListener* typed = nullptr;
};

struct Owner final : ButtonListener {
    void on_click(ButtonElement&, const ButtonEvent&) override { }
};

class BindChild : public test::ElementSkinTest {
protected:
    void SetUp() override
    {
        test::ElementSkinTest::SetUp();
        register_node_type(u"tappable", [] { return std::unique_ptr<Element>(new Tappable()); });
        ASSERT_TRUE(form.load_from_skin(*skin, u"Bound"));
        test::add(form, std::make_unique<Tappable>()).set_id(u"tap");
    }
    void TearDown() override
    {
        // The kind name must be given back, because the next test registers it again in SetUp.
        unregister_node_type(u"tappable");
        test::ElementSkinTest::TearDown();
    }

    SkinElement form;
    Owner owner;
};

TEST_F(BindChild, an_optional_child_is_bound_with_its_typed_listener)
{
    Tappable* tap = nullptr;
    ASSERT_TRUE(try_bind_child(tap, form, u"tap", &owner));
    EXPECT_EQ(tap->typed, &owner);
    EXPECT_EQ(tap->listener(), static_cast<ListenerBase*>(&owner));
    // The cast gives the null pointer a listener type. Binding null still succeeds and clears the
    // listener set before.
    ASSERT_TRUE(try_bind_child(tap, form, u"tap", static_cast<Owner*>(nullptr)));
    EXPECT_EQ(tap->listener(), nullptr);
}

// Guards the unchecked downcast: a child of the wrong kind counts as missing.
TEST_F(BindChild, a_missing_or_foreign_optional_child_leaves_the_out_pointer)
{
    // The address is no Tappable and must never be followed; it only serves to show that a failed
    // bind does not write to the pointer.
    auto* sentinel = reinterpret_cast<Tappable*>(&owner);
    Tappable* tap = sentinel;
    EXPECT_FALSE(try_bind_child(tap, form, u"gone", &owner));
    EXPECT_FALSE(try_bind_child(tap, form, u"swatch", &owner));
    EXPECT_EQ(tap, sentinel);
}

TEST_F(BindChild, a_required_child_that_is_missing_or_of_another_kind_raises_node_not_found)
{
    ColorElement* swatch = nullptr;
    bind_child(swatch, form, u"swatch");
    EXPECT_NE(swatch, nullptr);
    // The first name does not exist and the second belongs to another kind. Both must raise the
    // same exception, naming the parent and the child asked for.
    for (const char16_t* name : {u"gone", u"plain"}) {
        try {
            bind_child(swatch, form, name);
            FAIL() << "no exception";
        } catch (const pelkor::NodeNotFound& e) {
            EXPECT_EQ(e.parent_id, u"form");
            EXPECT_EQ(e.child_name, name);
        }
    }
}

TEST_F(BindChild, a_skin_element_keeps_its_outside_colour)
{
    EXPECT_EQ(form.outside_color(), (Colour {1, 2, 3, 255}));
    EXPECT_EQ(SkinElement().outside_color(), (Colour {0, 0, 0, 255}));
    EXPECT_EQ(ItemElement().index, -1);
}

} // namespace
} // namespace gui
