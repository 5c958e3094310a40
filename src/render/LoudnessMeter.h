#pragma once

#include <memory>
#include <vector>

namespace cdvrender
{

// What a loudness measurement says about a whole signal. Silence has no loudness: its
// integrated figure and true peak are minus infinity. A measurement the library could not
// make (or complete) reads NaN throughout rather than a figure that looks real.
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
    // What is measured: the integrated loudness alone costs a fraction of the range and the
    // oversampled true peak, whose figures then read NaN.
    enum class Measures
    {
        everything,
        integratedOnly,
    };

    LoudnessMeter(int channels, double sampleRate, Measures measures = Measures::everything);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const float* const* channelData, int numSamples);

    LoudnessFigures figures() const;

private:
    // Holds the library's state. Its type is an unnamed struct behind a typedef, which cannot
    // be declared ahead here, so it is wrapped in a type of our own.
    struct Library;
    struct Release
    {
        void operator()(Library* library) const;
    };

    int numChannels;
    Measures measures;
    std::unique_ptr<Library, Release> state; // null when the library failed
    std::vector<float> interleaved;
};

} // namespace cdvrender
