/*
 * Saved states come from fresh processors with at most one parameter changed, from XML text turned
 * into the framework's binary state form, and from byte edits of one good blob. Parameter
 * sequences are built with Sequence, whose methods append opcodes and arguments in the order the
 * fuzz target's loop reads them. main initialises the framework before any processor is built and
 * writes the two corpora into the state and params subfolders of the given folder, overwriting
 * files of the same name on each run.
 */
#include "FuzzOps.h"
#include "engine/ParameterTable.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes the fuzz targets' seed corpora: saved states of a fresh instance and of every
// voicing, hand-made states on the edges of what the loader accepts, and parameter sequences
// in the byte language of FuzzOps.h. Usage: cindervale_make_corpus <corpus folder>
namespace
{
namespace fs = std::filesystem;
namespace ops = cdvfuzz::ops;
using Bytes = std::vector<uint8_t>;

void writeFile(const fs::path& path, const void* data, size_t size)
{
    // Truncates any existing file, so a rerun replaces the corpus files of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

void writeBlob(const fs::path& path, const juce::MemoryBlock& blob)
{
    writeFile(path, blob.getData(), blob.getSize());
}

juce::MemoryBlock blobFromXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // Text the parser refuses yields an empty block, which is written as an empty file.
    if (const auto xml = juce::parseXML(xmlText))
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

// Each call builds its own processor, so every blob starts from the defaults and differs only in
// the one parameter; a null id saves the defaults untouched.
juce::MemoryBlock savedWith(const char* id, float realValue)
{
    CindervaleAudioProcessor proc;
    if (id != nullptr)
    {
        auto* param = proc.apvts.getParameter(id);
        // The real value is converted to 0..1 first, because setValueNotifyingHost takes
        // normalised values.
        param->setValueNotifyingHost(param->convertTo0to1(realValue));
    }
    juce::MemoryBlock blob;
    proc.getStateInformation(blob);
    return blob;
}

void writeStateCorpus(const fs::path& dir)
{
    fs::create_directories(dir);
    writeBlob(dir / "default.state", savedWith(nullptr, 0.0f));
    for (int v = 0; v < cdv::kNumPresets; ++v)
    {
        char name[32];
        std::snprintf(name, sizeof name, "voicing-%02d.state", v);
        // The preset is set by its real value v, so voicing-0v.state holds preset v.
        writeBlob(dir / name, savedWith(cdv::ids::preset, float(v)));
    }

    // Ten PARAM elements with no output element, which is the case missing-output.state covers.
    const juce::String all = "<PARAM id=\"aggression\" value=\"50.0\"/>"
                             "<PARAM id=\"bypass\" value=\"0.0\"/>"
                             "<PARAM id=\"delay_mix\" value=\"15.0\"/>"
                             "<PARAM id=\"delay_on\" value=\"1.0\"/>"
                             "<PARAM id=\"leveler\" value=\"40.0\"/>"
                             "<PARAM id=\"ns1\" value=\"0.0\"/>"
                             "<PARAM id=\"preset\" value=\"2.0\"/>"
                             "<PARAM id=\"quality\" value=\"25.0\"/>"
                             "<PARAM id=\"reverb_mix\" value=\"25.0\"/>"
                             "<PARAM id=\"reverb_on\" value=\"1.0\"/>";
    const std::pair<const char*, juce::String> documents[] = {
        {"root-other-case.state", "<cINDERVALE>" + all + "</cINDERVALE>"},
        {"missing-output.state", "<Cindervale>" + all + "</Cindervale>"},
        {"reverb-on-without-value.state",
         "<Cindervale><PARAM id=\"reverb_on\"/><PARAM id=\"ns1\" value=\"70\"/></Cindervale>"},
        {"unknown-id.state",
         "<Cindervale><PARAM id=\"sparkle\" value=\"3\"/><PARAM id=\"ns1\" value=\"20\"/>"
         "</Cindervale>"},
        {"out-of-range.state",
         "<Cindervale><PARAM id=\"preset\" value=\"15\"/><PARAM id=\"ns1\" value=\"250\"/>"
         "<PARAM id=\"output\" value=\"-100\"/><PARAM id=\"bypass\" value=\"-3\"/>"
         "</Cindervale>"},
        {"not-numbers.state",
         "<Cindervale><PARAM id=\"ns1\" value=\"nan\"/><PARAM id=\"quality\" value=\"inf\"/>"
         "<PARAM id=\"output\" value=\"-inf\"/><PARAM id=\"leveler\" value=\"1e39\"/>"
         "<PARAM id=\"preset\" value=\"seven\"/></Cindervale>"},
        {"duplicate-ids.state",
         "<Cindervale><PARAM id=\"ns1\" value=\"10\"/><PARAM id=\"ns1\" value=\"90\"/>"
         "</Cindervale>"},
        {"nested.state",
         "<Cindervale><PARAM id=\"ns1\" value=\"10\"><PARAM id=\"preset\" value=\"4\"/>"
         "</PARAM><OTHER id=\"output\" value=\"3\"/></Cindervale>"},
        {"other-root.state", "<Other><PARAM id=\"ns1\" value=\"5\"/></Other>"},
    };
    for (const auto& [name, text] : documents)
        writeBlob(dir / name, blobFromXml(text));

    // A real saved blob with NS1 at 77 is the base for the header edits below: its first four
    // bytes are the magic and the next four a little-endian length, as the state target reads
    // them.
    const auto good = savedWith(cdv::ids::ns1, 77.0f);
    const auto* g = static_cast<const uint8_t*>(good.getData());
    Bytes bytes(g, g + good.getSize());

    Bytes longer = bytes; // length field beyond the data
    // Setting the two low length bytes to 0xff makes the length at least 65535.
    longer[4] = 0xff;
    longer[5] = 0xff;
    writeFile(dir / "length-beyond-data.state", longer.data(), longer.size());
    Bytes negative = bytes;
    // 0x80 in the top length byte sets the sign bit, so the length reads as negative.
    negative[7] = 0x80;
    writeFile(dir / "negative-length.state", negative.data(), negative.size());
    Bytes magic = bytes;
    magic[0] = 'X';
    writeFile(dir / "wrong-magic.state", magic.data(), magic.size());
    // Only the magic and the length, with no text after them.
    writeFile(dir / "eight-bytes.state", bytes.data(), 8);
    // The first half of the blob, so the text stops partway while the length still counts all of
    // it.
    Bytes truncated(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    writeFile(dir / "truncated.state", truncated.data(), truncated.size());
}

// Builds one input of the parameter-sequence target.
struct Sequence
{
    // Bytes in the order the target reads them; the constructor writes layout and rate index
    // first.
    Bytes bytes;

    Sequence(int layout, int rateIndex)
    {
        bytes.push_back(uint8_t(layout));
        bytes.push_back(uint8_t(rateIndex));
    }
    Sequence& set(cdv::Parameter parameter, float normalised)
    {
        // Rounded to nearest: 0.5 gives 32768 and 1.0 gives 65535. Mode byte 0 selects the 16-bit
        // form, sent low byte first.
        const auto v = uint16_t(normalised * 65535.0f + 0.5f);
        // The enum value goes out as the index byte, which the target reduces modulo its parameter
        // count.
        bytes.insert(bytes.end(), {ops::kSetParameter, uint8_t(parameter), 0, uint8_t(v & 0xff),
                                   uint8_t(v >> 8)});
        return *this;
    }
    Sequence& setRaw(cdv::Parameter parameter, float value)
    {
        uint8_t b[4];
        // The float's raw bytes in host byte order, behind mode 0x80, so NaN and infinity can be
        // sent.
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(),
                     {ops::kSetParameter, uint8_t(parameter), 0x80, b[0], b[1], b[2], b[3]});
        return *this;
    }
    Sequence& process(int n, ops::Input kind, uint8_t level, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            bytes.insert(bytes.end(),
                         {ops::kProcess, uint8_t(n & 0xff), uint8_t(n >> 8), uint8_t(kind), level});
        return *this;
    }
    Sequence& tempo(double bpm)
    {
        // Mode 2 form: 96 bpm becomes 6291 after the + 0.5 and truncation, which the target
        // decodes as about 96.0; 1000 becomes 65535.
        const auto v = uint16_t(bpm / 1000.0 * 65535.0 + 0.5);
        bytes.insert(bytes.end(), {ops::kTempo, 2, uint8_t(v & 0xff), uint8_t(v >> 8)});
        return *this;
    }
    Sequence& noTempo()
    {
        // Mode 1: a position with no tempo.
        bytes.insert(bytes.end(), {ops::kTempo, 1});
        return *this;
    }
    Sequence& prepare(int rateIndex)
    {
        bytes.insert(bytes.end(), {ops::kPrepare, uint8_t(rateIndex)});
        return *this;
    }
    Sequence& roundTrip()
    {
        bytes.push_back(ops::kStateRoundTrip);
        return *this;
    }
};

void writeParameterCorpus(const fs::path& dir)
{
    fs::create_directories(dir);
    using P = cdv::Parameter;
    std::vector<std::pair<std::string, Sequence>> seeds;
    // The first three seeds are written once for each layout 0..2, named with a -layoutN suffix.
    for (int layout = 0; layout < 3; ++layout)
    {
        const std::string suffix = "-layout" + std::to_string(layout);
        Sequence voicings(layout, 1);
        for (int v = 0; v < cdv::kNumPresets; ++v)
            voicings.set(P::preset, float(v) / float(cdv::kNumPresets - 1))
                .process(512, ops::kNoise, 20, 3);
        seeds.emplace_back("voicings" + suffix, voicings);

        Sequence switches(layout, 0);
        // The three bits of combo drive reverb, delay and bypass, covering all eight switch
        // states. 8 × 4 × 1024 = 32768 samples, exactly the target's budget, which still runs
        // because only going past it stops the input.
        for (int combo = 0; combo < 8; ++combo)
            switches.set(P::reverbOn, float(combo & 1))
                .set(P::delayOn, float((combo >> 1) & 1))
                .set(P::bypass, float((combo >> 2) & 1))
                .process(1024, ops::kNoise, 30, 4);
        seeds.emplace_back("switches" + suffix, switches);

        Sequence odd(layout, 2);
        // Block sizes 0, 1, 7, 4096, 333 and 32, with the tempo set, removed and set again, at
        // rate index 2.
        odd.tempo(96.0).process(0, ops::kNoise, 20).process(1, ops::kImpulse, 64);
        odd.process(7, ops::kNoise, 20).process(4096, ops::kSquare, 100).noTempo();
        odd.process(333, ops::kDc, 160).tempo(400.0).process(32, ops::kNoise, 40, 8);
        seeds.emplace_back("odd-blocks" + suffix, odd);
    }

    Sequence macros(0, 1);
    // Eight steps sweep the number parameters in different directions and periods, with two
    // 256-sample blocks per step.
    for (int i = 0; i < 8; ++i)
        macros.set(P::ns1, float(i) / 7.0f)
            .set(P::quality, 1.0f - float(i) / 7.0f)
            .set(P::aggression, float(i % 3) / 2.0f)
            .set(P::leveler, float(i % 2))
            .set(P::output, float(i) / 7.0f)
            .set(P::reverbMix, 1.0f)
            .set(P::delayMix, float(i) / 7.0f)
            .process(256, ops::kNoise, 64, 2);
    seeds.emplace_back("macros", macros);

    Sequence bursts(0, 1);
    bursts.process(512, ops::kNoise, 20, 2)
        .process(512, ops::kNonFinite, 3)
        .process(512, ops::kNoise, 20, 2);
    // Non-finite bursts while bypassed, then bypass off and plain noise, so the output must
    // recover.
    bursts.set(P::bypass, 1.0f).process(512, ops::kNonFinite, 9, 12).set(P::bypass, 0.0f);
    bursts.process(512, ops::kNoise, 20, 4);
    seeds.emplace_back("non-finite-bursts", bursts);

    Sequence tempos(0, 1);
    // From 0 up to 1000, the top of the encoded range; 9 × 3 × 1024 = 27648 samples stays under
    // the budget.
    const double bpms[] = {20.0, 30.0, 60.0, 240.0, 300.0, 399.0, 400.0, 1000.0, 0.0};
    for (const double bpm : bpms)
        tempos.tempo(bpm).process(1024, ops::kImpulse, 64, 3);
    seeds.emplace_back("tempos", tempos);

    Sequence rates(2, 3);
    // Every sample rate is prepared in turn with a state round trip after each, in layout 2,
    // starting from rate index 3.
    for (int r = 0; r < ops::kRateCount; ++r)
        rates.prepare(r).process(256, ops::kNoise, 30, 2).roundTrip();
    seeds.emplace_back("rates-and-state", rates);

    Sequence garbage(0, 1);
    // Raw values outside 0..1, NaN and infinity as a host might send them, followed by a round
    // trip.
    garbage.setRaw(P::ns1, std::numeric_limits<float>::quiet_NaN())
        .setRaw(P::output, 7.5f)
        .setRaw(P::preset, -3.0f)
        .setRaw(P::delayMix, std::numeric_limits<float>::infinity())
        .process(512, ops::kNoise, 20, 4)
        .roundTrip()
        .process(512, ops::kNoise, 20, 2);
    seeds.emplace_back("host-garbage", garbage);

    // A damaged automation lane: NaN for the mixes and Studio Quality, then numbers again.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Sequence nanLane(0, 1);
    nanLane.process(512, ops::kNoise, 20, 2)
        .setRaw(P::reverbMix, nan)
        .setRaw(P::delayMix, nan)
        .setRaw(P::quality, nan)
        .process(512, ops::kNoise, 20, 4)
        .roundTrip()
        .set(P::reverbMix, 0.5f)
        .set(P::delayMix, 0.5f)
        .set(P::quality, 0.5f)
        .process(512, ops::kNoise, 20, 4);
    seeds.emplace_back("host-nan-lane", nanLane);

    for (const auto& [name, seq] : seeds)
        writeFile(dir / (name + ".ops"), seq.bytes.data(), seq.bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the corpus folder, is required; otherwise the exit code is 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Kept alive for the whole run so the framework is initialised while every processor is built
    // and saved.
    juce::ScopedJuceInitialiser_GUI framework;
    const fs::path root(argv[1]);
    writeStateCorpus(root / "state");
    writeParameterCorpus(root / "params");
    std::printf("corpora written to %s\n", root.string().c_str());
    return 0;
}
