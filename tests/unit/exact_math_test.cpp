// The module's own elementary functions against the build machine's C library, whose results
// are within half an ulp or so of the exact ones: both within one ulp of each other on a large
// sample, densest where the reduction and the range splits can go wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/exact_math.h"

namespace {

// Doubles in an order where neighbours differ by one (both zeros are 0).
int64_t Ordered(double x) {
    int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? -(bits & 0x7FFFFFFFFFFFFFFF) : bits;
}

uint64_t UlpsApart(double a, double b) {
    int64_t d = Ordered(a) - Ordered(b);
    return static_cast<uint64_t>(d < 0 ? -d : d);
}

uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// `count` neighbours on each side of x.
void AddNeighbours(std::vector<double> &out, double x, int count) {
    double up = x, down = x;
    out.push_back(x);
    for (int i = 0; i < count; ++i) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        out.push_back(up);
        out.push_back(down);
    }
}

std::vector<double> AngleSample() {
    std::vector<double> xs;
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> turn(-M_PI, M_PI), wide(-1.6e6, 1.6e6);
    for (int i = 0; i < 1000000; ++i) xs.push_back(turn(rng));
    for (int i = 0; i < 200000; ++i) xs.push_back(wide(rng));
    // Every multiple of pi/2 up to 64 turns, where the reduction cancels, and pi/4, where the
    // kernels change hands; the angles the rotation commands meet most.
    for (int k = -256; k <= 256; ++k) AddNeighbours(xs, k * (M_PI / 2), 200);
    AddNeighbours(xs, M_PI / 4, 200);
    AddNeighbours(xs, -M_PI / 4, 200);
    std::uniform_int_distribution<int> exponent(-1074, -1);
    for (int i = 0; i < 20000; ++i) xs.push_back(std::ldexp(1.0, exponent(rng)) * (i % 2 ? 1 : -1));
    xs.push_back(0.0);
    xs.push_back(-0.0);
    return xs;
}

TEST(ModuleSinCos, WithinOneUlpOfTheCLibrary) {
    int shown = 0;
    for (double x : AngleSample()) {
        double s, c;
        ModuleSinCos(x, &s, &c);
        uint64_t ds = UlpsApart(s, std::sin(x)), dc = UlpsApart(c, std::cos(x));
        if ((ds > 1 || dc > 1) && shown++ < 10)
            ADD_FAILURE() << std::hexfloat << "x = " << x << ": sin " << std::dec << ds << ", cos " << dc
                          << " ulps apart";
    }
}

TEST(ModuleSinCos, ExactWhereTheRotationsNeedIt) {
    struct Case {
        double x, sine, cosine;
    } cases[] = {
        {0.0, 0.0, 1.0},
        {M_PI, 1.2246467991473532e-16, -1.0}, // mingw's x87 sincos gives 1.2246063538223773e-16
        {-M_PI, -1.2246467991473532e-16, -1.0},
        {M_PI / 2, 1.0, 6.123233995736766e-17},
        {-M_PI / 2, -1.0, 6.123233995736766e-17},
    };
    for (const Case &c : cases) {
        double s, k;
        ModuleSinCos(c.x, &s, &k);
        EXPECT_EQ(s, c.sine) << c.x;
        EXPECT_EQ(k, c.cosine) << c.x;
    }
    double s, k;
    ModuleSinCos(-0.0, &s, &k);
    EXPECT_TRUE(std::signbit(s));
}

TEST(ModuleSinCos, NotANumberOutsideItsRange) {
    for (double x : std::initializer_list<double>{INFINITY, -INFINITY, NAN, 1.7e6, -1.7e6, 1e300}) {
        double s = 0, c = 0;
        ModuleSinCos(x, &s, &c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
    }
}

TEST(ModuleAcos, WithinOneUlpOfTheCLibrary) {
    std::vector<double> xs;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 1000000; ++i) xs.push_back(unit(rng));
    // The ends, where the root form takes over, and the splits at +-0.5.
    for (double x : {1.0, -1.0, 0.5, -0.5, 0.0}) AddNeighbours(xs, x, 5000);
    std::uniform_int_distribution<int> exponent(-1074, -1);
    for (int i = 0; i < 20000; ++i) {
        double tiny = std::ldexp(1.0, exponent(rng));
        for (double x : {tiny, -tiny, 1.0 - tiny, tiny - 1.0}) xs.push_back(x);
    }
    int shown = 0;
    for (double x : xs) {
        if (std::fabs(x) > 1.0) continue;
        uint64_t d = UlpsApart(ModuleAcos(x), std::acos(x));
        if (d > 1 && shown++ < 10)
            ADD_FAILURE() << std::hexfloat << "x = " << x << ": " << std::dec << d << " ulps apart";
    }
    EXPECT_EQ(ModuleAcos(1.0), 0.0);
    EXPECT_EQ(ModuleAcos(-1.0), M_PI);
    for (double x :
         std::initializer_list<double>{1.0000000000000002, -1.0000000000000002, 2.0, INFINITY, -INFINITY, NAN})
        EXPECT_TRUE(std::isnan(ModuleAcos(x))) << x;
}

// Exact functions: the same bits as the C library's, the sign of a zero included.
TEST(ModuleFloorRound, SameBitsAsTheCLibrary) {
    std::vector<double> xs = {0.0,
                              -0.0,
                              0.5,
                              -0.5,
                              1.5,
                              -1.5,
                              2.5,
                              -2.5,
                              0.49999999999999994,
                              -0.49999999999999994,
                              4503599627370495.5,
                              -4503599627370495.5,
                              4503599627370496.0,
                              9007199254740993.0,
                              1e300,
                              -1e300,
                              5e-324,
                              -5e-324,
                              INFINITY,
                              -INFINITY};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-30, 60);
    for (int i = 0; i < 500000; ++i) xs.push_back(std::ldexp(mantissa(rng), exponent(rng)));
    for (int i = -64; i <= 64; ++i) AddNeighbours(xs, i * 0.5, 3);
    for (double x : xs) {
        ASSERT_EQ(Bits(ModuleFloor(x)), Bits(std::floor(x))) << "floor " << x;
        ASSERT_EQ(Bits(ModuleRound(x)), Bits(std::round(x))) << "round " << x;
    }
    EXPECT_TRUE(std::isnan(ModuleFloor(NAN)));
    EXPECT_TRUE(std::isnan(ModuleRound(NAN)));
}

} // namespace
