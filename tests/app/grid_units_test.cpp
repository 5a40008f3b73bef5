// The grid's units: client pixels to grid units and back, one the inverse of
// the other over the whole window.
#include "app/grid_units.h"

#include <gtest/gtest.h>

namespace {

using qp::ClientPixel;
using qp::GridToClient;
using qp::SamplePoint;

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
