/*
 * Checks the angle that turns a direction onto an axis, and the rotation of a point by it. Angles
 * are compared as formatted text, so calculation and formatting are tested together. The rotation
 * test feeds a computed angle's cosine and sine into the pivot rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/rotate_kernel.h"

namespace {

std::string AngleText(int axis, double dU, double dV) {
    double theta = 0;
    if (!RotationAngle(axis, dU, dV, &theta)) return "undefined";
    char text[128];
    FormatRotationAngle(theta, text, sizeof text);
    return text;
}

TEST(RotationAngle, ShownTextForEachDirection) {
    struct Case {
        int axis;
        double dU, dV;
        const char *text;
    } cases[] = {
        {0, 1, 0, "0"},         {0, 1, 1, "-45"},         {0, 0, 1, "-90"},      {0, -1, 0, "180"},
        {0, 0, -1, "90"},       {1, 1, 0, "90"},          {1, 0, 1, "0"},        {1, -1, 0, "-90"},
        {1, 0, -1, "180"},      {1, 1, -1, "135"},        {0, 3, 4, "-53.1301"}, {1, 3, 4, "36.8699"},
        {0, 0, 0, "undefined"}, {1, NAN, 1, "undefined"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AngleText(c.axis, c.dU, c.dV), c.text) << c.axis << " (" << c.dU << ", " << c.dV << ")";
}

TEST(RotateAboutPivot, SecondPointLandsOnTheAxisAtItsDistance) {
    double theta = 0;
    // The offset (3, 4) has length 5, so turning it by about -53.13 degrees onto axis 0 must give
    // (5, 0).
    ASSERT_TRUE(RotationAngle(0, 3, 4, &theta));
    float out[2];
    ASSERT_TRUE(RotateAboutPivot(std::cos(theta), std::sin(theta), 0, 0, 3, 4, out));
    EXPECT_NEAR(out[0], 5.0f, 1e-6);
    EXPECT_NEAR(out[1], 0.0f, 1e-6);
}

TEST(RotateAboutPivot, RefusesNonFiniteResults) {
    // The preset 7 shows that a refused call leaves the first output as it was.
    float out[2] = {7, 7};
    EXPECT_FALSE(RotateAboutPivot(1, 0, 0, 0, INFINITY, 0, out));
    EXPECT_EQ(out[0], 7);
}

} // namespace
