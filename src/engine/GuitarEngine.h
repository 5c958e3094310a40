#pragma once

#include "Aggression.h"
#include "ControlContext.h"
#include "EngineMeters.h"
#include "EngineParams.h"
#include "LevelerCompressor.h"
#include "NoiseCleanup.h"
#include "PitchPeakTamer.h"
#include "SmoothedValues.h"
#include "SpatialReverb.h"
#include "StereoWidth.h"
#include "StudioQuality.h"
#include "SwellGlideModulation.h"
#include "TapeDelay.h"
#include "VoicingEq.h"
#include "Voicings.h"

#include <cstdint>

namespace cdv
{

// The whole signal chain: clean-up, tone, dynamics, enhancement, then reverb and delay
// side by side, mixed with the dry signal. One or two channels, in place, no latency.
class GuitarEngine
{
public:
    GuitarEngine();

    void prepare(double sampleRate, int maxBlockSize);
    void reset();
    void process(float* const* channelData, int numChannels, int numSamples,
                 const EngineParams& params, EngineMeters& meters);

    // Empties both channels' reverb lines.
    void clearReverb();

    // Read-only views for tests, tools and the benchmarks.
    float getSampleRate() const { return sampleRate; }
    const VoicingRow& getActiveVoicing() const { return activeVoicing; }
    const VoicingRow& getTargetVoicing() const { return targetVoicing; }
    bool isMorphing() const { return morphPending; }
    int getPresetIndex() const { return presetIndex; }
    const MixValues& getMixSmooth() const { return mixSmooth; }
    const Macros& getMacroSmooth() const { return macroSmooth; }
    bool isReverbActive() const { return reverbActive; }
    bool isDelayActive() const { return delayActive; }
    float getVoicingTrim() const { return voicingTrim; }
    int getControlCountdown() const { return controlCountdown; }
    const NoiseCleanup& getCleanup() const { return cleanup; }
    const SwellGlideModulation& getModulation() const { return modulation; }
    const SpatialReverb& getReverb() const { return reverb; }
    const TapeDelay& getTapeDelay() const { return tapeDelay; }

private:
    // Applies f to every stage, in signal order: the one list of the stages for the calls
    // that look alike on all of them.
    template <typename F> void forEachStage(F&& f)
    {
        f(cleanup);
        f(pitchPeak);
        f(voicingEq);
        f(modulation);
        f(aggression);
        f(leveler);
        f(studioQuality);
        f(stereoWidth);
        f(reverb);
        f(tapeDelay);
    }

    void setVoicing();
    void controlTick(int numChannels);
    void loadVoicing(int preset);
    // Runs the samples [offset, offset + length) of numChannels (1 or 2) channels that fall
    // between two control ticks.
    template <int numChannels> void processSlice(float* const* channelData, int offset, int length);

    float sampleRate = 48000.0f;

    VoicingRow currentVoicing{};
    VoicingRow targetVoicing{};
    VoicingRow activeVoicing{};
    bool voicingReady = false;
    bool morphPending = false;
    int32_t presetIndex = 0;
    float morphRate = 0.02f;
    float macroSmoothCoef = 0.0f;
    float voicingTrim = 1.0f;

    EngineParams lastParams;
    Macros macroSmooth;
    MixValues mixSmooth;
    MixValues mixTarget;
    float sampleSmoothCoef = 0.01f;
    int32_t controlCountdown = 0;
    bool wasBypassed = false;
    bool nonFiniteSeen = false;
    bool reverbActive = true;
    bool delayActive = true;
    bool reverbWasActive = false;
    bool delayWasActive = false;
    float inputEnergy = 0.0f;
    float outputEnergy = 0.0f;

    // Stages, in signal order.
    NoiseCleanup cleanup;
    PitchPeakTamer pitchPeak;
    VoicingEq voicingEq;
    SwellGlideModulation modulation;
    Aggression aggression;
    LevelerCompressor leveler;
    StudioQuality studioQuality;
    StereoWidth stereoWidth;
    SpatialReverb reverb;
    TapeDelay tapeDelay;
};

} // namespace cdv
