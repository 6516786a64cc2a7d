// The module's own elementary functions. The C runtimes differ: mingw-w64's sin and cos (and
// the sincos GCC folds them into) use the x87 fsincos instruction, whose reduction by an
// approximate pi is off by hundreds of ulps near multiples of pi/2, and the system msvcrt's
// acos is whatever the installed Windows ships. Compiled into the module, with plain double
// arithmetic (no fused multiply-add), these give the same bits in orbtools.so and orbtools.dll,
// each within one ulp of the correctly rounded result. sqrt needs nothing of its own: the
// module is built without errno for math, so it is the processor's correctly rounded square
// root on every platform.
#pragma once

// Arc cosine in radians, in [0, pi]; not a number outside [-1, 1] and for a NaN.
double ModuleAcos(double x);

// Sine and cosine of x (radians) from one reduction of x. Defined for |x| below 2^20 * pi/2
// (about 1.6e6), far beyond the angles the module turns by (within +-pi); larger arguments,
// infinities and NaN give NaN for both.
void ModuleSinCos(double x, double *sine, double *cosine);

// Exact floor and round (halves away from zero) of any double; NaN stays NaN, infinities and
// values that are already whole stay as they are, a zero keeps its sign.
double ModuleFloor(double x);
double ModuleRound(double x);
