#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace cdv
{

// Sets, for the scope, whether denormal numbers are flushed to zero (and read as zero), and
// restores the caller's mode afterwards. The plug-in runs the engine with them flushed; the
// reference renders, the benchmarks and the profile program do the same to match it. Where
// the processor has no such mode the guard does nothing.
class DenormalMode
{
public:
    explicit DenormalMode(bool flush)
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr(flush ? (saved | kFlushBits) : (saved & ~kFlushBits));
#else
        (void)flush;
#endif
    }
    ~DenormalMode()
    {
#if defined(__SSE__)
        _mm_setcsr(saved);
#endif
    }
    DenormalMode(const DenormalMode&) = delete;
    DenormalMode& operator=(const DenormalMode&) = delete;

private:
    // Flush-to-zero and denormals-are-zero in the SSE control register.
    static constexpr unsigned kFlushBits = 0x8040u;
    unsigned saved = 0;
};

} // namespace cdv
