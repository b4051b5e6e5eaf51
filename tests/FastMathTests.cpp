#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (FastMath, Exp2IsExactAtZeroAndWholePowers)
{
    EXPECT_EQ (fast_math::exp2 (0.0f), 1.0f);
    for (const int n : { -20, -8, -1, 1, 4, 20 })
        EXPECT_EQ (fast_math::exp2 (static_cast<float> (n)), std::ldexp (1.0f, n)) << n;
}

TEST (FastMath, Exp2AndExp10StayWithinFourMillionthsOfTheLibrary)
{
    // Every gain the gate can ask for (0 to -48 dB, and a margin) in steps finer than its ulp near -1 dB.
    double worst = 0.0;
    for (float x = -20.0f; x <= 2.0f; x += 0.000731f)
        worst = std::max (worst, std::abs ((double) fast_math::exp2 (x) / std::exp2 ((double) x) - 1.0));
    EXPECT_LT (worst, 4.0e-6);

    for (const float db : { -100.0f, -48.0f, -47.99f, -20.0f, -6.02f, -0.001f, 0.0f })
    {
        const double expected = std::pow (10.0, db / 20.0);
        EXPECT_NEAR (fast_math::exp10 (db * 0.05f) / expected, 1.0, 4.0e-6) << db;
    }
}
} // namespace
