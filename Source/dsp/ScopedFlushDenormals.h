#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define TORRIX_FLUSH_DENORMALS_SSE 1
#endif

/** While it lives, the floating-point unit treats tiny (denormal) numbers as zero,
    on input and on output, as JUCE's ScopedNoDenormals does: a decaying gain or a
    sum of near-silent powers never drops onto the slow denormal path, and every
    caller of the gate engine computes the same numbers. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(TORRIX_FLUSH_DENORMALS_SSE)
        saved = _mm_getcsr();
        _mm_setcsr (saved | flushToZeroAndDenormalsAreZero);
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | flushToZero));
#endif
    }

    ~ScopedFlushDenormals() noexcept
    {
#if defined(TORRIX_FLUSH_DENORMALS_SSE)
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(saved));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(TORRIX_FLUSH_DENORMALS_SSE)
    static constexpr unsigned int flushToZeroAndDenormalsAreZero = 0x8040;
    unsigned int saved = 0;
#elif defined(__aarch64__)
    static constexpr unsigned long long flushToZero = 1ull << 24;
    unsigned long long saved = 0;
#endif
};
