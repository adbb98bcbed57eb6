/*
 * Checks that copying a loaded element tree gives what loading its skin node again would give.
 * copy_loaded builds a new tree and take_loaded_skin fills an existing element; expect_same_load
 * compares both with their source, property by property and child by child. The taken tree is then
 * drawn beside a freshly loaded one and the pixels are compared. The last test covers trees that
 * cannot be copied, where the refusal must change nothing.
 */
#include "element_fixture.h"
#include "gui/elements/skin_element.h"
#include "probe.h"

#include <typeinfo>

namespace gui {
namespace {

class LoadedCopy : public test::ElementSkinTest { };

// Everything a load sets, compared kind by kind down both trees.
void expect_same_load(const Element& copy, const Element& loaded)
{
    // The traces nest with the recursion, so a failure deep down shows the ids on the way to it.
    SCOPED_TRACE(std::string(loaded.id().begin(), loaded.id().end()));
    // Has to stop on a mismatch: the casts to a reference further down would throw if the copy
    // were of another kind. It leaves only this call, and the caller goes on with the next child.
    ASSERT_EQ(typeid(copy), typeid(loaded));
    EXPECT_EQ(copy.id(), loaded.id());
    EXPECT_EQ(copy.anchor_x(), loaded.anchor_x());
    EXPECT_EQ(copy.anchor_y(), loaded.anchor_y());
    EXPECT_EQ(copy.border_min(), loaded.border_min());
    EXPECT_EQ(copy.border_max(), loaded.border_max());
    EXPECT_EQ(copy.design_size(), loaded.design_size());
    EXPECT_EQ(copy.cache(), loaded.cache());
    // Either both have an op or neither has; past this line one null check serves for both.
    ASSERT_EQ(copy.cache_op() == nullptr, loaded.cache_op() == nullptr);
    if (loaded.cache_op() != nullptr) {
        EXPECT_EQ(typeid(*copy.cache_op()), typeid(*loaded.cache_op()));
        EXPECT_NE(copy.cache_op(), loaded.cache_op()) << "each copy owns its op";
    }
    if (const auto* colour = dynamic_cast<const ColorElement*>(&loaded)) {
        EXPECT_EQ(dynamic_cast<const ColorElement&>(copy).color(), colour->color());
    }
    if (const auto* image = dynamic_cast<const ImageElement*>(&loaded)) {
        const auto& other = dynamic_cast<const ImageElement&>(copy);
        // Addresses are compared, not pixels: the copy must share the picture data of its source,
        // unlike the cache op, which must be a separate object.
        EXPECT_EQ(&other.image().rep(), &image->image().rep());
        EXPECT_EQ(&other.mask().rep(), &image->mask().rep());
        EXPECT_EQ(other.grow(), image->grow());
        ASSERT_EQ(other.op() == nullptr, image->op() == nullptr);
        if (image->op() != nullptr) {
            EXPECT_EQ(typeid(*other.op()), typeid(*image->op()));
        }
    }
    if (const auto* text = dynamic_cast<const TextElement*>(&loaded)) {
        const auto& other = dynamic_cast<const TextElement&>(copy);
        EXPECT_EQ(other.text(), text->text());
        EXPECT_EQ(other.color(), text->color());
        EXPECT_EQ(other.halign(), text->halign());
        EXPECT_EQ(other.valign(), text->valign());
        EXPECT_EQ(other.grow(), text->grow());
        EXPECT_EQ(other.wrap(), text->wrap());
        EXPECT_EQ(other.ellipsis(), text->ellipsis());
        EXPECT_EQ(other.font().height(), text->font().height());
    }
    if (const auto* skinned = dynamic_cast<const SkinElement*>(&loaded)) {
        EXPECT_EQ(dynamic_cast<const SkinElement&>(copy).outside_color(), skinned->outside_color());
    }
    // Stops on unequal counts, so that the loop does not ask the copy for a child it lacks.
    ASSERT_EQ(copy.child_count(), loaded.child_count());
    for (std::size_t i = 0; i < loaded.child_count(); ++i) {
        // A copied child must point up into its own tree and not back into the source.
        EXPECT_EQ(copy.child(i)->parent(), &copy);
        expect_same_load(*copy.child(i), *loaded.child(i));
    }
}

std::vector<std::uint16_t> rendered(Element& root, Pair size)
{
    test::place(root, size);
    RenderSurface target(size);
    // A known background makes pixels that no element paints equal in both pictures, and shows
    // where one tree paints and the other does not.
    target.fill({0, 0}, size, SolidFillOp(0x1234));
    root.render(target, {0, 0});
    std::vector<std::uint16_t> pixels;
    // Taken row by row, top to bottom, with just size.x pixels from each: 40 by 30 gives 1200
    // values.
    for (int y = 0; y < size.y; ++y)
        pixels.insert(pixels.end(), target.view()->row(y), target.view()->row(y) + size.x);
    return pixels;
}

TEST_F(LoadedCopy, a_copy_of_a_loaded_tree_is_the_tree_a_load_makes_and_draws_the_same)
{
    for (const char16_t* node : {u"Tree", u"Images", u"Caches", u"Bound"}) {
        SCOPED_TRACE(std::string(node, node + std::char_traits<char16_t>::length(node)));
        SkinElement loaded;
        ASSERT_TRUE(loaded.load_from_skin(*skin, node));
        auto copied = loaded.copy_loaded();
        ASSERT_NE(copied, nullptr);
        SkinElement taken;
        ASSERT_TRUE(taken.take_loaded_skin(loaded));
        // Compared before anything is placed or drawn, so only what the load itself set is judged.
        expect_same_load(*copied, loaded);
        expect_same_load(taken, loaded);

        // Loaded from the skin again, so the drawing is measured against a tree that had no part
        // in the copying.
        SkinElement fresh;
        ASSERT_TRUE(fresh.load_from_skin(*skin, node));
        EXPECT_EQ(rendered(taken, {40, 30}), rendered(fresh, {40, 30}));
    }
}

// A kind that keeps loaded state of its own, or a visibility animation, is loaded instead.
TEST_F(LoadedCopy, kinds_it_does_not_know_and_animations_are_not_copied)
{
    for (const char16_t* node : {u"Progress", u"Animated"}) {
        Element loaded;
        ASSERT_TRUE(loaded.load_from_skin(*skin, node));
        EXPECT_EQ(loaded.copy_loaded(), nullptr);
        Element kept;
        // Gives the element a child beforehand; had the refused copy cleared or half filled it,
        // the count would no longer be 1.
        test::add(kept, std::make_unique<ColorElement>());
        EXPECT_FALSE(kept.take_loaded(loaded));
        EXPECT_EQ(kept.child_count(), 1u) << "a refused copy leaves the element as it was";
    }
}

} // namespace
} // namespace gui
