#pragma once

#include <complex>
#include <vector>

namespace cdvrender
{

// In-place radix-2 FFT of a power-of-two length, for the analysis in plots.
class Fft
{
public:
    explicit Fft(int size);

    int size() const { return n; }
    void forward(std::vector<std::complex<float>>& data) const;

private:
    int n;
    std::vector<std::complex<float>> twiddles;
    std::vector<int> bitReversed;
};

} // namespace cdvrender
