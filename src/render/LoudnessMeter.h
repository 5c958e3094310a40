#pragma once

#include <memory>
#include <vector>

struct ebur128_state;

namespace cdvrender
{

// What a loudness measurement says about a whole signal. Silence has no loudness: its
// integrated figure and true peak are minus infinity.
struct LoudnessFigures
{
    double integratedLufs; // gated programme loudness
    double rangeLu;        // loudness range
    double truePeakDb;     // highest inter-sample peak over all channels, dBTP
};

// Programme loudness, loudness range and true peak of a signal fed block by block, after
// ITU-R BS.1770 and EBU R128, measured by libebur128. A mono signal counts as played on
// both speakers (dual mono), so a mono take and its stereo render compare as heard.
class LoudnessMeter
{
public:
    LoudnessMeter(int channels, double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const float* const* channelData, int numSamples);

    LoudnessFigures figures() const;

private:
    struct Release
    {
        void operator()(ebur128_state* state) const;
    };

    int numChannels;
    std::unique_ptr<ebur128_state, Release> state;
    std::vector<float> interleaved;
};

} // namespace cdvrender
