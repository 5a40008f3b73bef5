// The grid's units: client pixels to grid units and back, one the inverse of
// the other over the whole window.
#include "app/common/grid_units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qp;

TEST(GridUnits, PixelsOfThePictureMapToMinusOneToOneYUpward) {
    const struct { int x, y; double gx, gy; } cases[] = {
        {933, 261, 0.0, 0.0}, {683, 511, -1.0, -1.0}, {1183, 11, 1.0, 1.0},
        {1058, 136, 0.5, 0.5}, {934, 260, 0.004, 0.004}, {0, 0, -3.732, 1.044},  // outside: beyond -1..1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridX(c.x), c.gx) << c.x;
        EXPECT_EQ(GridY(c.y), c.gy) << c.y;
    }
}

// Device pixels at a scale: the same logical point gives the same value at
// every scale, and the device pixels between logical ones give the values
// between.
TEST(GridUnits, DevicePixelsAtAScaleMapThroughTheirLogicalPoint) {
    const struct { int x, y, scale; double gx, gy; } cases[] = {
        {1866, 522, 2, 0.0, -0.0},   {2116, 272, 2, 0.5, 0.5},   {1616, 772, 2, -0.5, -0.5},
        {2117, 271, 2, 0.502, 0.502}, {1867, 523, 2, 0.002, -0.002},  // half a logical pixel
        {3174, 408, 3, 0.5, 0.5},
        {3732, 1044, 4, 0.0, -0.0},  {3733, 1043, 4, 0.001, 0.001}, {0, 0, 2, -3.732, 1.044},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridX(c.x, c.scale), c.gx) << c.x << " at scale " << c.scale;
        EXPECT_EQ(GridY(c.y, c.scale), c.gy) << c.y << " at scale " << c.scale;
    }
    EXPECT_TRUE(std::signbit(GridY(261))) << "the centre row is -0.0, as the samples always had it";
    EXPECT_TRUE(std::signbit(GridY(522, 2)));
    const struct { int device, scale, logical; } down[] = {
        {0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {8, 3, 2}, {-7, 4, -2}, {5, 1, 5},
    };
    for (const auto& d : down)
        EXPECT_EQ(qp::LogicalPixel(d.device, d.scale), d.logical) << d.device << " at scale " << d.scale;
}

TEST(GridUnits, GridToClientIsTheInverseOfTheSamplesMapping) {
    struct Case {
        SamplePoint grid;
        ClientPixel pixel;
    } cases[] = {
        {{0.0, -0.0}, {933, 261}},  {{0.8, 0.8}, {1133, 61}},  {{1.0, 1.0}, {1183, 11}},
        {{-1.0, -1.0}, {683, 511}}, {{0.004, 0.004}, {934, 260}}, {{-3.732, 1.044}, {0, 0}},
        {{0.0019, 0.0021}, {933, 260}},  // rounded to the nearest pixel
        {{1e300, -1e300}, {933 + 250'000'000, 261 + 250'000'000}},  // held far off, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridToClient(c.grid), c.pixel) << c.grid.x << ", " << c.grid.y;
    // Every pixel of the window comes back from its grid units.
    for (int y = -50; y < 600; y += 7)
        for (int x = -50; x < 1300; x += 3)
            ASSERT_EQ(GridToClient({GridX(x), GridY(y)}), (ClientPixel{x, y})) << x << ", " << y;
}

}  // namespace
