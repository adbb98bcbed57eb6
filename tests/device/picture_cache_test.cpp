/*
 * Checks the cache's byte limit, its order of dropping and its keys of contact number and size.
 * The expected totals follow from width x height x 2: a 10 x 10 picture takes 200 bytes, a 4 x 4
 * one 32.
 */
#include "device/picture_cache.h"

#include "platform/gdi/surface.h"

#include <gtest/gtest.h>

namespace {

// A picture of w x h pixels: 2 bytes each.
gui::Picture picture_of(int width, int height)
{
    return gui::Picture::from_surface(platform::create_memory_surface(width, height));
}

} // namespace

TEST(PictureCache, the_least_recently_used_pictures_go_first_when_the_bytes_run_out)
{
    // Room for exactly three 10 x 10 pictures, so the fourth has to push one out.
    device::PictureCache cache(3 * 200);
    cache.insert(1, {10, 10}, picture_of(10, 10));
    cache.insert(2, {10, 10}, picture_of(10, 10));
    cache.insert(3, {10, 10}, picture_of(10, 10));
    EXPECT_EQ(cache.bytes(), 600u);
    // This lookup also marks picture 1 as used, which leaves 2 as the oldest.
    ASSERT_TRUE(cache.find(1, {10, 10}));
    cache.insert(4, {10, 10}, picture_of(10, 10));
    EXPECT_TRUE(cache.find(1, {10, 10})) << "used last, so kept";
    EXPECT_FALSE(cache.find(2, {10, 10})) << "used least, so dropped";
    EXPECT_TRUE(cache.find(3, {10, 10}));
    EXPECT_TRUE(cache.find(4, {10, 10}));
    EXPECT_EQ(cache.bytes(), 600u);
}

TEST(PictureCache, sizes_are_kept_apart_and_a_contact_is_forgotten_at_every_size)
{
    device::PictureCache cache(1 << 20);
    const gui::Picture small = picture_of(4, 4);
    cache.insert(7, {4, 4}, small);
    cache.insert(7, {8, 8}, picture_of(8, 8));
    cache.insert(8, {4, 4}, picture_of(4, 4));
    // The same representation comes back, not a copy of the pixels.
    EXPECT_EQ(&cache.find(7, {4, 4})->rep(), &small.rep());
    EXPECT_FALSE(cache.find(7, {6, 6}));
    cache.forget(7);
    EXPECT_FALSE(cache.find(7, {4, 4}));
    EXPECT_FALSE(cache.find(7, {8, 8}));
    EXPECT_TRUE(cache.find(8, {4, 4}));
    EXPECT_EQ(cache.bytes(), 32u);
    cache.clear();
    EXPECT_FALSE(cache.find(8, {4, 4}));
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(PictureCache, a_picture_larger_than_the_whole_cache_is_not_kept)
{
    device::PictureCache cache(100);
    cache.insert(1, {4, 4}, picture_of(4, 4));
    cache.insert(2, {10, 10}, picture_of(10, 10));
    EXPECT_FALSE(cache.find(2, {10, 10}));
    // The 200-byte picture was turned away without dropping this one.
    EXPECT_TRUE(cache.find(1, {4, 4}));
}
