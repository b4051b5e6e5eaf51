#include "PortableMath.h"

#include <cmath>
#include <limits>

// Out of line: the gate's loop asks for these only on the ramp, and keeps its own
// code small without them.
namespace portable_math
{
float exp (float x)
{
    if (! (std::abs (x) < 80.0f))
        return x > 0.0f ? std::numeric_limits<float>::infinity() : (x < 0.0f ? 0.0f : x);

    // x = k ln 2 + r with |r| <= ln 2 / 2, and e^r from its Taylor series.
    constexpr double ln2 = 0.69314718055994530942;
    const double scaled = static_cast<double> (x) / ln2;
    const int k = static_cast<int> (scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    const double r = static_cast<double> (x) - k * ln2;

    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n)
    {
        term *= r / n;
        sum += term;
    }
    return static_cast<float> (std::ldexp (sum, k));
}

float log10 (float x)
{
    if (! (x > 0.0f))
        return x == 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    if (x == std::numeric_limits<float>::infinity())
        return x;

    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh s, s = (m - 1) / (m + 1).
    int e = 0;
    double m = std::frexp (static_cast<double> (x), &e);
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 0.0;
    for (int n = 8; n >= 0; --n)
        series = 1.0 / (2 * n + 1) + s2 * series;

    constexpr double ln2 = 0.69314718055994530942, ln10 = 2.30258509299404568402;
    return static_cast<float> ((e * ln2 + 2.0 * s * series) / ln10);
}
} // namespace portable_math
