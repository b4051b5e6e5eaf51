#pragma once

// The gate's transcendental functions with the same bits on every platform. The C
// libraries' expf and log10f differ in the last bit between glibc and MinGW, and
// one bit of a coefficient or a level is enough to change a sample. These use
// only +, -, *, / and exact scalings by powers of two in double precision, which
// IEEE 754 rounds alike everywhere, and round to float once.
namespace portable_math
{
/** e to the power x; within one unit in the last place of float for |x| < 80. */
float exp (float x);

/** The base-10 logarithm of x; within one unit in the last place of float for
    positive finite x, minus infinity for 0 and NaN below it. */
float log10 (float x);
} // namespace portable_math
