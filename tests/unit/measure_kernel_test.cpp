// UV_GetLength and UV_GetAngle: the gathering callbacks, the measured values as shown, and the
// text of values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/measure_kernel.h"

namespace {

std::string Text(double value) {
    char text[kMeasureTextSize];
    FormatMeasuredValue(value, text, sizeof text);
    return text;
}

std::string LengthText(std::vector<UVPair> uvs) {
    return Text(PolylineLength(uvs.data(), static_cast<int32_t>(uvs.size())));
}

std::string AngleText(std::vector<UVPair> uvs) {
    return Text(MeasuredAngle(uvs.data(), static_cast<int32_t>(uvs.size())));
}

TEST(MeasureLength, FollowsTheOrderGiven) {
    EXPECT_EQ(LengthText({{0, 0}, {3, 4}}), "5");
    EXPECT_EQ(LengthText({{0, 0}, {1, 0}, {1, 1}}), "2");
    EXPECT_EQ(LengthText({{0, 0}, {1, 1}, {1, 0}}), "2.4142136");
    EXPECT_EQ(LengthText({{0.5f, 0.5f}, {0.5f, 0.5f}}), "0");
}

// The length takes its square roots two segments at a time; it must give the one-segment-at-a-
// time sum bit for bit, for odd and even counts, and for values that are infinite, subnormal or
// -0. A sum that is not a number only has to be one: which NaN comes out depends on which operand
// the compiler puts first in each commutative step, even in the scalar loop, and every NaN is
// shown as "nan".
TEST(MeasureLength, IsTheSegmentBySegmentSumBitForBit) {
    const float special[] = {0.0f, -0.0f, 1e-40f, -1e-40f, INFINITY, -INFINITY, NAN, 1e30f, 0.25f, -3.5f};
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> any(-4.0f, 4.0f);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<UVPair> uvs(size_t(rng() % 12));
        for (UVPair &p : uvs) {
            p.u = rng() % 4 == 0 ? special[rng() % std::size(special)] : any(rng);
            p.v = rng() % 4 == 0 ? special[rng() % std::size(special)] : any(rng);
        }
        double expected = 0.0;
        for (size_t i = 0; i + 1 < uvs.size(); ++i) {
            double du = double(uvs[i + 1].u) - double(uvs[i].u), dv = double(uvs[i + 1].v) - double(uvs[i].v);
            expected = expected + std::sqrt(du * du + dv * dv);
        }
        const double got = PolylineLength(uvs.data(), static_cast<int32_t>(uvs.size()));
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << "trial " << trial << ", " << uvs.size() << " pairs";
            continue;
        }
        uint64_t a, b;
        std::memcpy(&a, &expected, 8);
        std::memcpy(&b, &got, 8);
        EXPECT_EQ(a, b) << "trial " << trial << ", " << uvs.size() << " pairs";
    }
}

TEST(MeasureAngle, TwoPointsGiveTheUnsignedAngleToU) {
    EXPECT_EQ(AngleText({{0, 0}, {1, 0}}), "0");
    EXPECT_EQ(AngleText({{0, 0}, {-1, 0}}), "180");
    EXPECT_EQ(AngleText({{0, 1}, {0, 0}}), "90"); // straight below
    EXPECT_EQ(AngleText({{0, 0}, {0, 2}}), "90");
    EXPECT_EQ(AngleText({{0, 0}, {1, 1}}), "45");
    EXPECT_EQ(AngleText({{0.3f, 0.3f}, {0.3f, 0.3f}}), "nan"); // 0 / 0
}

TEST(MeasureAngle, ThreePointsGiveTheAngleAtTheSecond) {
    EXPECT_EQ(AngleText({{1, 0}, {0, 0}, {0, 1}}), "90");
    EXPECT_EQ(AngleText({{0, 0}, {1, 0}, {2, 0}}), "180");
    EXPECT_EQ(AngleText({{1, 0}, {0, 0}, {1, 1}}), "45");
    EXPECT_EQ(AngleText({{0.2f, 0.2f}, {0.2f, 0.2f}, {1, 0}}), "90"); // a zero vector stays zero
    EXPECT_EQ(AngleText({{0, 0}, {1, 0}, {1, 0}}), "90");
}

TEST(NormalizeVector3, UnitLengthOrNothingWritten) {
    double v[3] = {3, 4, 0};
    EXPECT_EQ(NormalizeVector3(v, v), 0);
    EXPECT_EQ(v[0], 3 * (1 / 5.0));
    EXPECT_EQ(v[1], 4 * (1 / 5.0));
    EXPECT_EQ(v[2], 0.0);

    const double zero[3] = {0, 0, 0}, nan3[3] = {NAN, 0, 0};
    double out[3] = {7, 7, 7};
    EXPECT_EQ(NormalizeVector3(out, zero), 1);
    EXPECT_EQ(NormalizeVector3(out, nan3), 1);
    EXPECT_EQ(out[0], 7.0);
}

TEST(MeasureText, EightSignificantDigitsAndOneSpellingOfNaN) {
    EXPECT_EQ(Text(1.0 + std::sqrt(2.0)), "2.4142136");
    EXPECT_EQ(Text(0.00001), "1e-05");
    EXPECT_EQ(Text(123456789.0), "1.2345679e+08");
    EXPECT_EQ(Text(INFINITY), "inf");
    EXPECT_EQ(Text(NAN), "nan");
    EXPECT_EQ(Text(-NAN), "nan");
    EXPECT_EQ(Text(std::acos(2.0)), "nan");
    EXPECT_EQ(Text(-1.7976931348623157e308).size(), 15u); // the longest "%.8g" text fits
}

struct Scan {
    std::vector<EDPointInfo> infos;
    std::vector<std::vector<float>> values;

    void Add(int flags, const float *uv) {
        EDPointInfo info{};
        info.flags = flags;
        values.push_back(uv ? std::vector<float>{uv[0], uv[1]} : std::vector<float>{});
        infos.push_back(info);
    }
    // Plays the scan as the host does: stops at a nonzero result. Returns points visited.
    size_t Run(EDPointScanFunc *callback, UVCollector *collector) {
        size_t visited = 0;
        for (size_t i = 0; i < infos.size(); ++i) {
            infos[i].vmapVec = values[i].empty() ? nullptr : values[i].data();
            ++visited;
            if (callback(collector, &infos[i]) != 0) break;
        }
        return visited;
    }
};

TEST(MeasureScan, SkipsUnselectedAndValuelessPointsAndStopsAfterThree) {
    const float a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6}, d[2] = {7, 8};
    Scan scan;
    scan.Add(EDDF_SELECT, a);
    scan.Add(0, b);                 // not selected
    scan.Add(EDDF_SELECT, nullptr); // selected, no value: takes no entry
    scan.Add(EDDF_SELECT, c);
    scan.Add(EDDF_SELECT, d);
    scan.Add(EDDF_SELECT, a);

    UVPair three[3] = {};
    UVCollector angle = {three, 0, 3};
    EXPECT_EQ(scan.Run(AppendFirstThreeUV, &angle), 5u);
    EXPECT_EQ(angle.count, 3);
    EXPECT_EQ(three[1].u, 5.0f);
    EXPECT_EQ(three[2].v, 8.0f);

    UVPair two[2] = {};
    UVCollector length = {two, 0, 2}; // the host delivers more than it counted
    EXPECT_EQ(scan.Run(AppendSelectedUV, &length), 6u);
    EXPECT_EQ(length.count, 2);
    EXPECT_EQ(two[0].u, 1.0f);
    EXPECT_EQ(two[1].u, 5.0f);
}

} // namespace
