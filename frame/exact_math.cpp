#include "exact_math.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

// The classic polynomial and rational approximations of sine, cosine and arc cosine on a
// reduced range (minimax coefficients as published with the freely distributable fdlibm
// algorithms), with the argument reduced by pi/2 in three parts of at most 33 bits each, so
// that the reduced argument carries well over 53 correct bits near every multiple of pi/2.
namespace {

uint64_t Bits(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

double FromBits(uint64_t b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

uint32_t HighWord(double x) { return static_cast<uint32_t>(Bits(x) >> 32); }

double Abs(double x) { return FromBits(Bits(x) & 0x7FFFFFFFFFFFFFFFull); }

double WithSignOf(double magnitude, double sign) {
    return FromBits((Bits(magnitude) & 0x7FFFFFFFFFFFFFFFull) | (Bits(sign) & 0x8000000000000000ull));
}

double LowWordCleared(double x) { return FromBits(Bits(x) & 0xFFFFFFFF00000000ull); }

double NotANumber() { return FromBits(0x7FF8000000000000ull); }

// The whole part towards zero of |x| < 2^52.
double Truncated(double x) { return static_cast<double>(static_cast<int64_t>(x)); }

constexpr double kTwoTo52 = 4503599627370496.0;

// sin(x + y) on |x + y| <= pi/4, y the tail of a reduced argument (0 when there is none).
double KernelSin(double x, double y, bool hasTail) {
    constexpr double S1 = -1.66666666666666324348e-01;     // 0xBFC5555555555549
    constexpr double S2 = 8.33333333332248946124e-03;      // 0x3F8111111110F8A6
    constexpr double S3 = -1.98412698298579493134e-04;     // 0xBF2A01A019C161D5
    constexpr double S4 = 2.75573137070700676789e-06;      // 0x3EC71DE357B1FE7D
    constexpr double S5 = -2.50507602534068634195e-08;     // 0xBE5AE5E68A2B9CEB
    constexpr double S6 = 1.58969099521155010221e-10;      // 0x3DE5D93A5ACFD57C
    if ((HighWord(x) & 0x7FFFFFFF) < 0x3E400000) return x; // |x| < 2^-27: sin x rounds to x
    double z = x * x;
    double w = z * z;
    double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    double v = z * x;
    if (!hasTail) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) on |x + y| <= pi/4.
double KernelCos(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02;  // 0x3FA555555555554C
    constexpr double C2 = -1.38888888888741095749e-03; // 0xBF56C16C16C15177
    constexpr double C3 = 2.48015872894767294178e-05;  // 0x3EFA01A019CB1590
    constexpr double C4 = -2.75573143513906633035e-07; // 0xBE927E4F809C52AD
    constexpr double C5 = 2.08757232129817482790e-09;  // 0x3E21EE9EBDB4B1C4
    constexpr double C6 = -1.13596475577881948265e-11; // 0xBDA8FAE9BE8838D4
    double z = x * x;
    double w = z * z;
    double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n * pi/2 + (y[0] + y[1]) with |y[0] + y[1]| <= pi/4 (about), for |x| < 2^20 * pi/2.
// n * pio2_1 is exact (pio2_1 has 31 significant bits, n at most 21); the second and third
// parts come in only when the first difference cancels so much that the tail would matter.
int32_t ReduceByHalfPi(double x, double y[2]) {
    constexpr double kTwoOverPi = 6.36619772367581382433e-01; // 0x3FE45F306DC9C883
    constexpr double pio2_1 = 1.57079632673412561417e+00;     // 0x3FF921FB54400000
    constexpr double pio2_1t = 6.07710050650619224932e-11;    // 0x3DD0B4611A626331
    constexpr double pio2_2 = 6.07710050630396597660e-11;     // 0x3DD0B4611A600000
    constexpr double pio2_2t = 2.02226624879595063154e-21;    // 0x3BA3198A2E037073
    constexpr double pio2_3 = 2.02226624871116645580e-21;     // 0x3BA3198A2E000000
    constexpr double pio2_3t = 8.47842766036889956997e-32;    // 0x397B839A252049C1
    uint32_t high = HighWord(x);
    int32_t exponent = static_cast<int32_t>((high & 0x7FFFFFFF) >> 20);
    double t = Abs(x);
    int32_t n = static_cast<int32_t>(t * kTwoOverPi + 0.5);
    double fn = static_cast<double>(n);
    double r = t - fn * pio2_1;
    double w = fn * pio2_1t;
    y[0] = r - w;
    auto lost = [&] { return exponent - static_cast<int32_t>((HighWord(y[0]) >> 20) & 0x7FF); };
    if (lost() > 16) {
        t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y[0] = r - w;
        if (lost() > 49) {
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y[0] = r - w;
        }
    }
    y[1] = (r - y[0]) - w;
    if (high >> 31) {
        y[0] = -y[0];
        y[1] = -y[1];
        return -n;
    }
    return n;
}

// asin(t) = t + t * AsinRatio(t * t) for |t| <= 0.5, a rational function of z = t * t; the arc
// cosine uses it on each of its three ranges.
double AsinRatio(double z) {
    constexpr double pS0 = 1.66666666666666657415e-01;  // 0x3FC5555555555555
    constexpr double pS1 = -3.25565818622400915405e-01; // 0xBFD4D61203EB6F7D
    constexpr double pS2 = 2.01212532134862925881e-01;  // 0x3FC9C1550E884455
    constexpr double pS3 = -4.00555345006794114027e-02; // 0xBFA48228B5688F3B
    constexpr double pS4 = 7.91534994289814532176e-04;  // 0x3F49EFE07501B288
    constexpr double pS5 = 3.47933107596021167570e-05;  // 0x3F023DE10DFDF709
    constexpr double qS1 = -2.40339491173441421878e+00; // 0xC0033A271C8A2D4B
    constexpr double qS2 = 2.02094576023350569471e+00;  // 0x40002AE59C598AC8
    constexpr double qS3 = -6.88283971605453293030e-01; // 0xBFE6066C1B8D0159
    constexpr double qS4 = 7.70381505559019352791e-02;  // 0x3FB3B8C5B12E9282
    double p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
    double q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
    return p / q;
}

} // namespace

double ModuleAcos(double x) {
    constexpr double kPi = 3.14159265358979311600e+00;         // 0x400921FB54442D18
    constexpr double kHalfPiHigh = 1.57079632679489655800e+00; // 0x3FF921FB54442D18
    constexpr double kHalfPiLow = 6.12323399573676603587e-17;  // 0x3C91A62633145C07
    uint32_t high = HighWord(x);
    uint32_t magnitude = high & 0x7FFFFFFF;
    if (magnitude >= 0x3FF00000) { // |x| >= 1, infinities, NaN
        if (x == 1.0) return 0.0;
        if (x == -1.0) return kPi + 2.0 * kHalfPiLow;
        return NotANumber();
    }
    if (magnitude < 0x3FE00000) {                                     // |x| < 0.5
        if (magnitude <= 0x3C600000) return kHalfPiHigh + kHalfPiLow; // |x| <= 2^-57
        double r = AsinRatio(x * x);
        return kHalfPiHigh - (x - (kHalfPiLow - x * r));
    }
    if (high >> 31) { // -1 < x <= -0.5: pi - 2 asin(sqrt((1 + x) / 2))
        double z = (1.0 + x) * 0.5;
        double s = sqrt(z);
        double w = AsinRatio(z) * s - kHalfPiLow;
        return kPi - 2.0 * (s + w);
    }
    // 0.5 <= x < 1: 2 asin(sqrt((1 - x) / 2)), the root split into a short head and its tail.
    double z = (1.0 - x) * 0.5;
    double s = sqrt(z);
    double head = LowWordCleared(s);
    double tail = (z - head * head) / (s + head);
    double w = AsinRatio(z) * s + tail;
    return 2.0 * (head + w);
}

void ModuleSinCos(double x, double *sine, double *cosine) {
    uint32_t magnitude = HighWord(x) & 0x7FFFFFFF;
    if (magnitude <= 0x3FE921FB) { // |x| <= pi/4, about
        *sine = KernelSin(x, 0.0, false);
        *cosine = KernelCos(x, 0.0);
        return;
    }
    if (magnitude >= 0x413921FB) { // |x| >= 2^20 * pi/2, infinities, NaN
        *sine = NotANumber();
        *cosine = NotANumber();
        return;
    }
    double y[2];
    int32_t n = ReduceByHalfPi(x, y);
    double s = KernelSin(y[0], y[1], true);
    double c = KernelCos(y[0], y[1]);
    switch (n & 3) {
    case 0:
        *sine = s;
        *cosine = c;
        break;
    case 1:
        *sine = c;
        *cosine = -s;
        break;
    case 2:
        *sine = -s;
        *cosine = -c;
        break;
    default:
        *sine = -c;
        *cosine = s;
        break;
    }
}

double ModuleFloor(double x) {
    if (!(Abs(x) < kTwoTo52) || x == 0.0) return x; // NaN, infinities, whole values, zeros
    double t = Truncated(x);
    if (t > x) t -= 1.0;
    return WithSignOf(t, x);
}

double ModuleRound(double x) {
    if (!(Abs(x) < kTwoTo52) || x == 0.0) return x;
    double t = Truncated(x);
    double fraction = x - t; // exact: a multiple of x's ulp below 1
    if (fraction >= 0.5) t += 1.0;
    if (fraction <= -0.5) t -= 1.0;
    return WithSignOf(t, x);
}
