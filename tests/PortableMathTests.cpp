#include "dsp/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** a is b, or the float next to it: as close as float can hold the exact value. */
::testing::AssertionResult withinOneFloat (float a, float b)
{
    if (a == b || std::nextafter (a, b) == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not within one float of " << b;
}

TEST (PortableMath, ExpMatchesTheExactValueRoundedToFloat)
{
    // Every coefficient exponent -1 / samples lies in -1.25..0; the rest for the range.
    for (float x = -1.25f; x <= 0.0f; x += 0.0001f)
        EXPECT_TRUE (
            withinOneFloat (portable_math::exp (x), static_cast<float> (std::exp (static_cast<double> (x)))))
            << x;
    for (const float x : { -79.0f, -20.5f, -1.0e-7f, 0.0f, 1.0e-7f, 0.5f, 1.0f, 10.0f, 79.0f })
        EXPECT_TRUE (
            withinOneFloat (portable_math::exp (x), static_cast<float> (std::exp (static_cast<double> (x)))))
            << x;

    EXPECT_EQ (portable_math::exp (0.0f), 1.0f);
    EXPECT_EQ (portable_math::exp (-1000.0f), 0.0f);
    EXPECT_EQ (portable_math::exp (1000.0f), std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (portable_math::exp (std::numeric_limits<float>::quiet_NaN())));
}

TEST (PortableMath, Log10MatchesTheExactValueRoundedToFloat)
{
    // The detector's RMS runs from 1e-10 (silence) to enormous; walk it in steps of 1.7 %.
    for (float x = 1.0e-10f; x < 1.0e30f; x *= 1.017f)
        EXPECT_TRUE (withinOneFloat (portable_math::log10 (x),
                                     static_cast<float> (std::log10 (static_cast<double> (x)))))
            << x;

    for (const float x : { 1.0f, 10.0f, 100.0f, 1.0e-5f, 0.001f })
        EXPECT_EQ (portable_math::log10 (x), static_cast<float> (std::log10 (static_cast<double> (x)))) << x;

    EXPECT_EQ (portable_math::log10 (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (portable_math::log10 (-1.0f)));
    EXPECT_TRUE (std::isnan (portable_math::log10 (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (portable_math::log10 (std::numeric_limits<float>::infinity()),
               std::numeric_limits<float>::infinity());
}
} // namespace
