/*
 * Iterative radix-2 decimation-in-time FFT. The constructor precomputes the twiddle factors
 * e^(-2πik/n) for k below n/2 and the bit-reversal permutation of every index. forward reorders
 * the data by that permutation, then runs the butterfly stages in place without scaling.
 */
#include "Fft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace cdvrender
{

Fft::Fft(int size) : n(size)
{
    assert(size >= 2 && (size & (size - 1)) == 0);
    twiddles.resize(static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * M_PI * k / n;
        twiddles[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)),
                                            static_cast<float>(std::sin(angle))};
    }
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    bitReversed.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Reverses the low bits of i: with n = 8, i = 1 (001) maps to 4 (100).
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[static_cast<size_t>(i)] = r;
    }
}

void Fft::forward(std::vector<std::complex<float>>& data) const
{
    assert(static_cast<int>(data.size()) == n);
    for (int i = 0; i < n; ++i)
        if (i < bitReversed[static_cast<size_t>(i)])
            std::swap(data[static_cast<size_t>(i)],
                      data[static_cast<size_t>(bitReversed[static_cast<size_t>(i)])]);

    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2;
        // A stage of length L needs e^(-2πik/L), which is twiddles[k·n/L]: with n = 8 and L = 4, k
        // = 1 reads twiddles[2].
        const int stride = n / length;
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < half; ++k)
            {
                auto& a = data[static_cast<size_t>(start + k)];
                auto& b = data[static_cast<size_t>(start + k + half)];
                const auto t = twiddles[static_cast<size_t>(k * stride)] * b;
                b = a - t;
                a += t;
            }
    }
}

} // namespace cdvrender
