#pragma once

#include <cstdint>
#include <cstring>

// Cheap replacements for the standard library's transcendental functions where
// the gate's audio path needs speed more than the last bits of accuracy.
namespace fast_math
{
/** 2 to the power x, for x from -60 to 60; relative error below 4e-6 (0.00003 dB),
    and exactly 1 for x = 0. A fifth-degree Taylor polynomial of 2^f on |f| <= 0.5,
    scaled by 2^n written straight into the exponent bits. Free of branches, so
    loops over it vectorise. */
inline float exp2 (float x)
{
    // The nearest whole number (halves upwards): truncating a positive number floors it.
    constexpr int bias = 64;
    const int n = static_cast<int> (x + (static_cast<float> (bias) + 0.5f)) - bias;
    const float f = x - static_cast<float> (n);

    constexpr float c1 = 0.693147181f, c2 = 0.240226507f, c3 = 0.0555041087f, c4 = 0.00961812911f,
                    c5 = 0.00133335581f;
    const float p = 1.0f + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * c5))));

    const auto exponentBits = static_cast<std::uint32_t> (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &exponentBits, sizeof (scale));
    return p * scale;
}

/** 10 to the power x, for x from -18 to 18, with exp2's accuracy. */
inline float exp10 (float x)
{
    constexpr float log2Of10 = 3.32192809f;
    return exp2 (x * log2Of10);
}
} // namespace fast_math
