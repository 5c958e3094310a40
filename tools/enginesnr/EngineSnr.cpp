// Null test of the engine against a reference build: renders a fixed set of takes and either
// writes the output (--write DIR, from the reference build) or compares it with what another
// build wrote there (--against DIR) and prints the SNR of every take and the worst per voicing,
// width and rate. A change of arithmetic that only moves rounding stays far above 120 dB; a
// change of sound does not. tools/engine-snr.sh builds the reference and runs both sides.
//
// The takes: the built-in demo phrase on every voicing with the demo's settings, the plucked
// take on every voicing with every macro at full and both effects on, and the golden test's
// eight settings; each in mono and stereo at 44.1, 48 and 96 kHz (the golden settings at their
// own width and rate). Only the engine's public calls are used, so the source builds against
// any version of the engine.
#include "engine/DenormalMode.h"
#include "engine/GuitarEngine.h"
#include "engine/Voicings.h"
#include "render/DemoPhrase.h"
#include "signals/PluckedGuitar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Take
{
    std::string name;
    std::string group; // the table row it counts toward
    bool demo = false;
    int preset = 0;
    int numChannels = 2;
    float rate = 48000.0f;
    int block = 256;
    float ns1 = 0.0f, quality = 0.0f, aggression = 0.5f, leveler = 0.0f;
    int morphTo = -1;
    bool switchOffWets = false;
    float humHz = 0.0f;
};

std::vector<Take> takes()
{
    std::vector<Take> list;
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    for (int v = 0; v < cdv::kNumPresets; ++v)
        for (int channels = 1; channels <= 2; ++channels)
            for (float rate : rates)
            {
                const std::string where = std::string(channels == 1 ? "mono" : "stereo") + "_" +
                                          std::to_string(static_cast<int>(rate));
                const std::string group = "v" + std::to_string(v) + " " + where;
                Take demo;
                demo.name = "demo_v" + std::to_string(v) + "_" + where;
                demo.group = group;
                demo.demo = true;
                demo.preset = v;
                demo.numChannels = channels;
                demo.rate = rate;
                demo.ns1 = cdv::autoNs1Percent(v) / 100.0f;
                list.push_back(demo);
                Take heavy = demo;
                heavy.name = "heaviest_v" + std::to_string(v) + "_" + where;
                heavy.demo = false;
                heavy.ns1 = heavy.quality = heavy.aggression = heavy.leveler = 1.0f;
                list.push_back(heavy);
            }
    // The golden test's settings (name, voicing, width, rate, block, macros, morph, wets off,
    // hum).
    const Take golden[] = {
        {"golden_heaviest_v6_stereo_48k", "", false, 6, 2, 48000.0f, 256, 1.0f, 1.0f, 1.0f, 1.0f},
        {"golden_swell_v5_stereo_44k", "", false, 5, 2, 44100.0f, 256, 0.4f, 0.5f, 0.7f, 0.6f},
        {"golden_soft_v10_mono_48k", "", false, 10, 1, 48000.0f, 256, 0.6f, 0.3f, 0.1f, 0.5f},
        {"golden_morph_v0_to_v11_stereo_96k", "", false, 0, 2, 96000.0f, 512, 0.5f, 0.25f, 0.5f,
         0.4f, 11},
        {"golden_fadeout_v2_stereo_48k_block100", "", false, 2, 2, 48000.0f, 100, 0.8f, 0.0f, 0.9f,
         0.3f, -1, true},
        {"golden_hum60_v6_stereo_48k", "", false, 6, 2, 48000.0f, 256, 1.0f, 1.0f, 1.0f, 1.0f, -1,
         false, 60.0f},
        {"golden_hum50_v3_mono_44k_block100", "", false, 3, 1, 44100.0f, 100, 0.7f, 0.4f, 0.3f,
         0.5f, -1, false, 50.0f},
        {"golden_light_v8_mono_44k", "", false, 8, 1, 44100.0f, 64, 0.0f, 0.1f, 0.5f, 0.0f},
    };
    for (Take t : golden)
    {
        t.group = "golden";
        list.push_back(t);
    }
    return list;
}

// The take's input, left then right (right: a quieter copy 7 samples late).
void input(const Take& t, std::vector<float>& left, std::vector<float>& right)
{
    if (t.demo)
        left = cdvrender::generateDemoPhrase(t.rate);
    else
    {
        left = cdvsig::PluckedGuitar(t.rate).render(3.0f);
        if (t.humHz > 0.0f)
        {
            const size_t start = static_cast<size_t>(1.2f * t.rate);
            left.insert(left.begin(), start, 0.0f);
            left.resize(left.size() - start);
            for (size_t n = 0; n < left.size(); ++n)
            {
                const double ph = 6.283185307179586 * t.humHz * static_cast<double>(n) / t.rate;
                left[n] += static_cast<float>(0.003 * std::sin(ph) + 0.0015 * std::sin(2.0 * ph) +
                                              0.001 * std::sin(3.0 * ph + 0.5));
            }
        }
    }
    right.assign(left.size(), 0.0f);
    for (size_t n = 7; n < left.size(); ++n)
        right[n] = 0.8f * left[n - 7];
}

// Every output sample of the take, block by block, the channels one after the other.
std::vector<float> render(const Take& t)
{
    const cdv::DenormalMode ftz(true);
    std::vector<float> left, right;
    input(t, left, right);
    cdv::GuitarEngine engine;
    engine.prepare(t.rate, t.block);
    cdv::EngineParams p;
    p.preset = t.preset;
    p.ns1 = t.ns1;
    p.quality = t.quality;
    p.aggression = t.aggression;
    p.leveler = t.leveler;
    if (t.demo)
        p.bpm = cdvrender::kDemoBpm;
    else
    {
        p.reverbOn = p.delayOn = true;
        p.reverbMix = 0.3f;
        p.delayMix = 0.25f;
    }
    std::vector<float> out;
    out.reserve(left.size() * static_cast<size_t>(t.numChannels));
    std::vector<float> l(static_cast<size_t>(t.block)), r(l.size());
    cdv::EngineMeters meters;
    for (size_t pos = 0; pos < left.size(); pos += static_cast<size_t>(t.block))
    {
        const float time = static_cast<float>(pos) / t.rate;
        if (t.morphTo >= 0 && time >= 1.0f)
            p.preset = t.morphTo;
        if (t.switchOffWets && time >= 2.0f)
            p.reverbOn = p.delayOn = false;
        const size_t n = std::min(static_cast<size_t>(t.block), left.size() - pos);
        std::copy_n(left.begin() + static_cast<long>(pos), n, l.begin());
        std::copy_n(right.begin() + static_cast<long>(pos), n, r.begin());
        float* ptrs[2] = {l.data(), r.data()};
        engine.process(ptrs, t.numChannels, static_cast<int>(n), p, meters);
        for (int c = 0; c < t.numChannels; ++c)
            out.insert(out.end(), ptrs[c], ptrs[c] + n);
    }
    return out;
}

std::string fileOf(const std::string& dir, const Take& t)
{
    return dir + "/" + t.name + ".f32";
}

bool write(const std::string& path, const std::vector<float>& v)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(float)));
    return static_cast<bool>(f);
}

bool read(const std::string& path, std::vector<float>& v)
{
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f)
        return false;
    v.resize(static_cast<size_t>(f.tellg()) / sizeof(float));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(v.data()),
           static_cast<std::streamsize>(v.size() * sizeof(float)));
    return static_cast<bool>(f);
}

struct Comparison
{
    double snrDb = 0.0; // +inf when bit for bit the same
    bool identical = false;
    bool finite = true;
};

Comparison compare(const std::vector<float>& ref, const std::vector<float>& now)
{
    Comparison c;
    if (ref.size() != now.size())
    {
        c.snrDb = -INFINITY;
        return c;
    }
    c.identical = std::memcmp(ref.data(), now.data(), ref.size() * sizeof(float)) == 0;
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < ref.size(); ++i)
    {
        if (!std::isfinite(now[i]))
            c.finite = false;
        signal += static_cast<double>(ref[i]) * ref[i];
        const double d = static_cast<double>(now[i]) - ref[i];
        noise += d * d;
    }
    c.snrDb = noise == 0.0 ? INFINITY : 10.0 * std::log10(signal / noise);
    return c;
}

void usage()
{
    std::fprintf(stderr, "usage: cindervale_engine_snr --write DIR | --against DIR [--limit DB]\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string writeDir, againstDir;
    double limitDb = 120.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--write" && i + 1 < argc)
            writeDir = argv[++i];
        else if (a == "--against" && i + 1 < argc)
            againstDir = argv[++i];
        else if (a == "--limit" && i + 1 < argc)
            limitDb = std::atof(argv[++i]);
        else
        {
            usage();
            return 2;
        }
    }
    if (writeDir.empty() == againstDir.empty())
    {
        usage();
        return 2;
    }

    const std::vector<Take> list = takes();
    if (!writeDir.empty())
    {
        for (const Take& t : list)
            if (!write(fileOf(writeDir, t), render(t)))
            {
                std::fprintf(stderr, "cannot write %s\n", fileOf(writeDir, t).c_str());
                return 1;
            }
        std::printf("wrote %zu takes to %s\n", list.size(), writeDir.c_str());
        return 0;
    }

    // Worst take per row, in the order the rows first appear.
    std::vector<std::string> rows;
    std::map<std::string, Comparison> worst;
    bool ok = true;
    for (const Take& t : list)
    {
        std::vector<float> ref;
        if (!read(fileOf(againstDir, t), ref))
        {
            std::fprintf(stderr, "cannot read %s\n", fileOf(againstDir, t).c_str());
            return 1;
        }
        const Comparison c = compare(ref, render(t));
        const std::string row = t.group == "golden" ? t.name : t.group;
        if (worst.count(row) == 0)
        {
            rows.push_back(row);
            worst[row] = c;
        }
        else
        {
            Comparison& w = worst[row];
            w.identical = w.identical && c.identical;
            w.finite = w.finite && c.finite;
            w.snrDb = std::min(w.snrDb, c.snrDb);
        }
        ok = ok && c.finite && c.snrDb >= limitDb;
    }
    std::printf("| take | SNR dB (worst) | bit-identical |\n|---|---|---|\n");
    for (const std::string& row : rows)
    {
        const Comparison& c = worst[row];
        char snr[32];
        if (std::isinf(c.snrDb) && c.snrDb > 0.0)
            std::snprintf(snr, sizeof snr, "inf");
        else
            std::snprintf(snr, sizeof snr, "%.1f", c.snrDb);
        std::printf("| %s | %s%s | %s |\n", row.c_str(), snr, c.finite ? "" : " (non-finite)",
                    c.identical ? "yes" : "no");
    }
    std::printf("%s: every take %s %.0f dB\n", ok ? "PASS" : "FAIL",
                ok ? "at or above" : "NOT at or above", limitDb);
    return ok ? 0 : 1;
}
