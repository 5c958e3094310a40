/*
 * Each input runs against one processor that lives for the whole process inside a static Rig. The
 * state saved when Rig was built is reloaded first and the play head is reset; then the first two
 * bytes pick the bus layout and sample rate before prepareToPlay. The remaining bytes drive an
 * operation loop that stops when the bytes run out, after kMaxOpsPerInput operations, or when a
 * block would pass the sample budget. Each processed block is checked at once, and the parameters
 * are checked once more at the end.
 */
#include "FuzzHarness.h"
#include "FuzzOps.h"

#include <limits>

// Sequences of parameter values, tempos, block sizes, inputs, re-preparations and state round
// trips (the byte language is in FuzzOps.h). Whatever the sequence, every output sample is
// finite and within the bound, the meters are numbers, every parameter stays legal, and a
// state round trip returns every parameter exactly.
namespace
{
namespace ops = cdvfuzz::ops;

// Installed on the processor by Rig; kTempo changes mode and bpm between blocks.
struct FuzzPlayHead : juce::AudioPlayHead
{
    int mode = 0; // 0 no position, 1 position without tempo, 2 tempo
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Mode 0 returns an empty optional, meaning no position at all; mode 1 returns a position
        // with no bpm set.
        if (mode == 0)
            return {};
        PositionInfo info;
        if (mode == 2)
            info.setBpm(bpm);
        return info;
    }
};

void fillInput(juce::AudioBuffer<float>& buffer, int channels, int n, uint8_t kind,
               uint8_t levelByte, uint32_t& seed)
{
    // levelByte 64 gives 1.0, and 255 gives about 3.98, the +12 dBFS top.
    const float level = float(levelByte) / 64.0f; // up to about +12 dBFS
    switch (kind % ops::kInputKinds)
    {
    case ops::kSilence:
        for (int ch = 0; ch < channels; ++ch)
            buffer.clear(ch, 0, n);
        break;
    case ops::kNoise:
        cdvfuzz::fillNoise(buffer, channels, n, seed, level);
        break;
    case ops::kDc:
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), level - 2.0f, n);
        break;
    case ops::kImpulse:
        for (int ch = 0; ch < channels; ++ch)
        {
            buffer.clear(ch, 0, n);
            if (n > 0)
                buffer.setSample(ch, 0, level);
        }
        break;
    case ops::kNonFinite:
    {
        cdvfuzz::fillNoise(buffer, channels, n, seed, 0.3f);
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
        // Specials start at levelByte % 7, repeat every 1 + levelByte samples and are picked by
        // sample index modulo 5; with levelByte 3 they land at 3, 7 and 11 as 1e30, -infinity and
        // +infinity.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = levelByte % 7; i < n; i += 1 + levelByte)
                buffer.setSample(ch, i, specials[size_t(i) % 5]);
        break;
    }
    case ops::kSquare:
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample(ch, i, ((i / (1 + levelByte)) % 2) ? level : -level);
        break;
    default:
        break;
    }
}

struct Rig
{
    CindervaleAudioProcessor proc;
    juce::MemoryBlock defaults;
    // Two channels of kMaxBlock samples cover any layout and block size; kProcess wraps this
    // storage instead of allocating per block.
    juce::AudioBuffer<float> storage{2, ops::kMaxBlock};
    FuzzPlayHead head;

    Rig()
    {
        // Captured before the play head is set and before any input runs, so every input starts
        // from a freshly constructed processor's state.
        proc.getStateInformation(defaults);
        proc.setPlayHead(&head);
    }
};

juce::AudioProcessor::BusesLayout layoutFor(uint8_t byte)
{
    juce::AudioProcessor::BusesLayout layout;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // 0 gives stereo in and out, 1 mono in and out, 2 mono in with stereo out.
    const int kind = byte % 3;
    layout.inputBuses.add(kind == 0 ? stereo : mono);
    layout.outputBuses.add(kind == 1 ? mono : stereo);
    return layout;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cdvfuzz::ensureFramework();
    // Built on the first call and reused, so each input must first undo the previous input's
    // changes, which the next lines do.
    static Rig rig;
    auto& proc = rig.proc;
    cdvfuzz::ByteReader in(data, size);

    // Same starting point for every input.
    proc.setStateInformation(rig.defaults.getData(), int(rig.defaults.getSize()));
    rig.head.mode = 0;
    const auto layout = layoutFor(in.u8());
    if (!proc.setBusesLayout(layout))
        cdvfuzz::fail("a supported layout was refused");
    const int ins = layout.getMainInputChannels();
    // The buffer needs as many channels as the wider bus, but fillInput writes only the input
    // channels.
    const int channels = std::max(ins, layout.getMainOutputChannels());
    proc.prepareToPlay(ops::kRates[in.u8() % ops::kRateCount], ops::kPreparedBlock);

    auto params = proc.getParameters();
    juce::MidiBuffer midi;
    uint32_t seed = 5u;
    long samples = 0;
    for (int op = 0; op < ops::kMaxOpsPerInput && !in.empty(); ++op)
    {
        switch (in.u8() % ops::kOpCount)
        {
        case ops::kSetParameter:
        {
            // The index byte is reduced modulo the parameter count, so every byte names some
            // parameter.
            auto* param = params[in.u8() % params.size()];
            const uint8_t mode = in.u8();
            // Below 0x80 two bytes give 0..65535 scaled onto 0..1 (32768 gives about 0.50001);
            // otherwise four bytes are read as a raw float.
            const float value = mode < 0x80 ? float(in.u16()) / 65535.0f : in.f32();
            // Out-of-range, infinite and NaN values are all fair game: a damaged automation lane
            // sends them, and the plug-in must carry on and recover once numbers return.
            param->setValueNotifyingHost(value);
            break;
        }
        case ops::kProcess:
        {
            // n is 0..4096; a zero-length block is passed to processBlock as it is.
            const int n = in.u16() % (ops::kMaxBlock + 1);
            const uint8_t kind = in.u8();
            const uint8_t level = in.u8();
            // Checked after the arguments are read: a block that would take the total past
            // kMaxSamplesPerInput ends the input, still with the parameter check. Reaching the
            // budget exactly is allowed.
            if (samples + n > ops::kMaxSamplesPerInput)
            {
                cdvfuzz::checkParametersLegal(proc, true);
                return 0;
            }
            samples += n;
            // Wraps storage's first channels without copying, so n and the channel count can
            // change from one block to the next.
            juce::AudioBuffer<float> block(rig.storage.getArrayOfWritePointers(), channels, n);
            fillInput(block, ins, n, kind, level, seed);
            proc.processBlock(block, midi);
            // Only the output bus's channels are checked: one for layout 1, two otherwise.
            cdvfuzz::checkOutput(block, layout.getMainOutputChannels(), n);
            cdvfuzz::checkMeters(proc);
            break;
        }
        case ops::kTempo:
        {
            const uint8_t mode = in.u8() % 4;
            // Modes 2 and 3 both give a play head with tempo and differ only in how bpm is read;
            // mode 1 keeps the old bpm but never reports it.
            rig.head.mode = mode < 2 ? mode : 2;
            if (mode == 2)
                rig.head.bpm = double(in.u16()) * (1000.0 / 65535.0);
            else if (mode == 3)
                rig.head.bpm = double(in.f32());
            break;
        }
        case ops::kPrepare:
            proc.prepareToPlay(ops::kRates[in.u8() % ops::kRateCount], ops::kPreparedBlock);
            break;
        case ops::kStateRoundTrip:
        {
            cdvfuzz::checkParametersLegal(proc, true);
            const auto before = cdvfuzz::parameterValues(proc);
            juce::MemoryBlock saved;
            proc.getStateInformation(saved);
            // Loading the defaults between save and reload makes a reload that changes nothing
            // show up as a mismatch.
            proc.setStateInformation(rig.defaults.getData(), int(rig.defaults.getSize()));
            proc.setStateInformation(saved.getData(), int(saved.getSize()));
            cdvfuzz::expectSameValues(cdvfuzz::savedForm(proc, before),
                                      cdvfuzz::parameterValues(proc),
                                      "a state round trip changed a parameter");
            break;
        }
        default:
            break;
        }
    }
    cdvfuzz::checkParametersLegal(proc, true);
    return 0;
}
