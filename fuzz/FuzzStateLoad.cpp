#include "FuzzHarness.h"

#include <algorithm>
#include <limits>

// Arbitrary bytes as a saved state. A blob without a document the framework can parse, or
// with another root element, leaves every parameter as it was. Any other blob (which the
// loader may still refuse, as it does documents that are not well-formed in ways the parser
// lets through) leaves every parameter legal, and the state then saves and reloads to itself.
// Either way the audio that follows is finite and within the output bound.
namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

struct Rig
{
    CindervaleAudioProcessor proc;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> buffer{2, kBlock};

    Rig()
    {
        // Away from the defaults, so a load that silently falls back to them shows.
        const float values[cdv::ids::count] = {6.0f,  0.0f,  37.5f, 62.0f, 81.0f, 13.0f,
                                               -4.5f, 44.0f, 0.0f,  71.0f, 1.0f};
        for (int i = 0; i < cdv::ids::count; ++i)
        {
            auto* p = proc.apvts.getParameter(cdv::ids::all[i]);
            p->setValueNotifyingHost(p->convertTo0to1(values[i]));
        }
        proc.getStateInformation(baseline);
    }
};

// Whether the blob holds a document of ours at all: the magic number, a positive length, text
// that is valid UTF-8 (the framework's XML reader is only fed that) and a root element of our
// name.
bool parsesWithOurRoot(const uint8_t* data, size_t size)
{
    if (size < 9 || size > size_t(std::numeric_limits<int>::max()) ||
        std::memcmp(data, "VC2!", 4) != 0)
        return false;
    const auto length = int32_t(uint32_t(data[4]) | uint32_t(data[5]) << 8 |
                                uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24);
    if (length < 1)
        return false;
    const auto* text = reinterpret_cast<const char*>(data) + 8;
    const int bytes = std::min(int(length), int(size) - 8);
    if (!juce::CharPointer_UTF8::isValidString(text, bytes))
        return false;
    const auto xml = juce::parseXML(juce::String::fromUTF8(text, bytes));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase("Cindervale");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cdvfuzz::ensureFramework();
    static Rig rig;
    auto& proc = rig.proc;

    // Same starting point for every input, so a failure replays on its own.
    proc.setStateInformation(rig.baseline.getData(), int(rig.baseline.getSize()));
    proc.prepareToPlay(kRate, kBlock);
    const auto before = cdvfuzz::parameterValues(proc);

    const int clippedSize = int(std::min(size, size_t(1) << 20));
    proc.setStateInformation(data, clippedSize);

    if (!parsesWithOurRoot(data, size_t(clippedSize)))
    {
        cdvfuzz::expectSameValues(before, cdvfuzz::parameterValues(proc),
                                  "a blob the loader skips changed a parameter");
    }
    else
    {
        cdvfuzz::checkParametersLegal(proc);
        const auto loaded = cdvfuzz::parameterValues(proc);
        juce::MemoryBlock saved;
        proc.getStateInformation(saved);
        proc.setStateInformation(saved.getData(), int(saved.getSize()));
        cdvfuzz::expectSameValues(loaded, cdvfuzz::parameterValues(proc),
                                  "a loaded state did not survive its own save and reload");
        juce::MemoryBlock savedAgain;
        proc.getStateInformation(savedAgain);
        if (savedAgain != saved)
            cdvfuzz::fail("saving twice without changes gave different bytes");
    }

    uint32_t seed = 1u;
    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
    {
        cdvfuzz::fillNoise(rig.buffer, 2, kBlock, seed, 0.5f);
        proc.processBlock(rig.buffer, midi);
        cdvfuzz::checkOutput(rig.buffer, 2, kBlock);
        cdvfuzz::checkMeters(proc);
    }
    return 0;
}
