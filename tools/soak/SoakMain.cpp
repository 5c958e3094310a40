#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// The framework's own step of its message loop (plug-in builds have no timed dispatch loop).
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// Soak: long stretches of audio through the processor, faster than real time, with random
// automation of every parameter, host tempo changes, voicing changes and state reloads.
// Fails when any output sample is non-finite or reaches the bound of 4, or when the cost per
// sample or the memory in use grows from the early part of the run to the late part.
//
//   cindervale_soak [--seconds N] [--seed S]      (default 600 s of 48 kHz audio, random seed)
namespace
{
constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 1024;
constexpr int kSegments = 10;
constexpr float kBound = 4.0f;
// Late cost per sample may exceed early cost by this factor before it counts as growth.
constexpr double kCpuGrowthLimit = 1.5;
constexpr long kHeapGrowthLimit = 64 * 1024;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long heapInUse()
{
    return long(mallinfo2().uordblks);
}

struct SoakPlayHead : juce::AudioPlayHead
{
    int mode = 2; // 0 no position, 1 no tempo, 2 tempo
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (mode == 0)
            return {};
        PositionInfo info;
        if (mode == 2)
            info.setBpm(bpm);
        info.setIsPlaying(true);
        return info;
    }
};

// A guitar-ish source: plucked notes with a few partials, strums, silence, noise, hot peaks
// and, rarely, a burst of non-finite garbage.
class Source
{
public:
    explicit Source(std::mt19937& r) : rng(r) {}

    enum Kind
    {
        plucks,
        silence,
        noise,
        hot,
        garbage
    };

    void choose()
    {
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        const float x = u(rng);
        kind = x < 0.70f    ? plucks
               : x < 0.82f  ? silence
               : x < 0.92f  ? noise
               : x < 0.995f ? hot
                            : garbage;
        samplesLeft = kind == garbage ? 64 : long(kRate * (0.5 + 3.0 * u(rng)));
    }

    void fill(float* left, float* right, int n)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            if (samplesLeft-- <= 0)
                choose();
            float l = 0.0f, r = 0.0f;
            switch (kind)
            {
            case plucks:
            case hot:
                if (--untilNextNote <= 0)
                    strike(kind == hot ? 2.0f : 0.4f);
                for (int p = 0; p < 3; ++p)
                {
                    phase[p] += increment[p];
                    if (phase[p] > 1.0f)
                        phase[p] -= 1.0f;
                    l += amp[p] *
                         (phase[p] < 0.5f ? 4.0f * phase[p] - 1.0f : 3.0f - 4.0f * phase[p]);
                }
                for (float& a : amp)
                    a *= decay;
                r = 0.9f * l + 0.001f * u(rng);
                break;
            case noise:
                l = 0.2f * u(rng);
                r = 0.2f * u(rng);
                break;
            case garbage:
            {
                const float specials[] = {NAN, INFINITY, -INFINITY, 1e30f, 0.5f};
                l = specials[std::uniform_int_distribution<int>(0, 4)(rng)];
                r = specials[std::uniform_int_distribution<int>(0, 4)(rng)];
                break;
            }
            case silence:
                break;
            }
            left[i] = l;
            right[i] = r;
        }
    }

    Kind kind = plucks;

private:
    void strike(float level)
    {
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        const float f0 = 80.0f * std::pow(2.0f, 4.0f * u(rng));
        for (int p = 0; p < 3; ++p)
        {
            increment[p] = f0 * float(p + 1) / float(kRate);
            amp[p] = level * u(rng) / float(p + 1);
        }
        decay = std::exp(-1.0f / (float(kRate) * (0.2f + 1.5f * u(rng))));
        untilNextNote = long(kRate * (0.05 + 0.8 * u(rng)));
    }

    std::mt19937& rng;
    long samplesLeft = 0;
    long untilNextNote = 0;
    float phase[3] = {};
    float increment[3] = {};
    float amp[3] = {};
    float decay = 0.999f;
};

// Blocks cost very different amounts with the effects on or off and with the bypass engaged,
// and the random automation leaves each state in place for a while; cost is kept per state so
// the early and late parts of the run can be compared for the same mix of states.
constexpr int kStates = 8; // bit 0 reverb on, bit 1 delay on, bit 2 bypass on

struct Segment
{
    double cpuSeconds = 0.0;
    long samples = 0;
    double stateCpu[kStates] = {};
    long stateSamples[kStates] = {};
    long rss = 0;
    long heap = 0;
    double nsPerSample() const { return samples > 0 ? 1e9 * cpuSeconds / double(samples) : 0.0; }
};

void setNormalised(juce::AudioProcessorParameter* p, float v)
{
    p->beginChangeGesture();
    p->setValueNotifyingHost(v);
    p->endChangeGesture();
}
} // namespace

int main(int argc, char** argv)
{
    // The allocator's per-thread caches hold freed blocks that still count as in use, which
    // would read as slow growth; run without them so the heap figure is exact.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr)
    {
        std::string value = "glibc.malloc.tcache_count=0";
        if (tunables != nullptr && *tunables != '\0')
            value = std::string(tunables) + ":" + value;
        setenv("GLIBC_TUNABLES", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("soak: cannot restart itself");
        return 2;
    }

    double seconds = 600.0;
    unsigned seed = unsigned(std::random_device{}());
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else
        {
            std::fprintf(stderr, "usage: %s [--seconds N] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    std::printf("soak: %.0f s of audio at %.0f Hz, seed %u (replay with --seed %u)\n", seconds,
                kRate, seed, seed);
    std::fflush(stdout);

    juce::ScopedJuceInitialiser_GUI framework;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    CindervaleAudioProcessor proc;
    SoakPlayHead head;
    proc.setPlayHead(&head);
    proc.prepareToPlay(kRate, kMaxBlock);
    auto params = proc.getParameters();
    auto* presetParam = proc.apvts.getParameter(cdv::ids::preset);
    auto* bypassParam = proc.apvts.getParameter(cdv::ids::bypass);
    auto* reverbOnParam = proc.apvts.getParameter(cdv::ids::reverbOn);
    auto* delayOnParam = proc.apvts.getParameter(cdv::ids::delayOn);

    // Saved states to come back to, as a host reloading a project or a preset would.
    std::vector<juce::MemoryBlock> snapshots(1);
    proc.getStateInformation(snapshots[0]);

    Source source(rng);
    juce::AudioBuffer<float> buffer(2, kMaxBlock);
    juce::MidiBuffer midi;

    const long totalSamples = long(seconds * kRate);
    const long segmentSamples = std::max(1L, totalSamples / kSegments);
    std::vector<Segment> segments(kSegments);
    long done = 0, badSamples = 0, events = 0, presetChanges = 0, stateLoads = 0, tempoChanges = 0;
    long nextEvent = 0;
    double peak = 0.0;
    auto lastPump = std::chrono::steady_clock::now();
    const auto wallStart = lastPump;

    while (done < totalSamples)
    {
        // Automation lands between blocks; random block sizes put it at any sample.
        while (nextEvent <= done)
        {
            ++events;
            nextEvent += long(kRate * 0.1 * unit(rng)) + 1;
            const float what = unit(rng);
            if (what < 0.55f)
            {
                const int count = 1 + int(unit(rng) * 3.0f);
                for (int i = 0; i < count; ++i)
                    setNormalised(params[int(unit(rng) * float(params.size())) % params.size()],
                                  unit(rng));
            }
            else if (what < 0.65f)
                setNormalised(unit(rng) < 0.5f ? reverbOnParam : delayOnParam,
                              unit(rng) < 0.5f ? 0.0f : 1.0f);
            else if (what < 0.73f)
            {
                setNormalised(presetParam, float(int(unit(rng) * 12.0f) % 12) / 11.0f);
                ++presetChanges;
            }
            else if (what < 0.77f)
                setNormalised(bypassParam, bypassParam->getValue() > 0.5f ? 0.0f : 1.0f);
            else if (what < 0.87f)
            {
                const float t = unit(rng);
                head.mode = t < 0.05f ? 0 : t < 0.1f ? 1 : 2;
                head.bpm =
                    t < 0.85f ? 20.0 + 380.0 * double(unit(rng)) : 1000.0 * double(unit(rng));
                ++tempoChanges;
            }
            else if (what < 0.92f)
            {
                if (snapshots.size() >= 16)
                    snapshots.erase(snapshots.begin() + 1);
                snapshots.emplace_back();
                proc.getStateInformation(snapshots.back());
            }
            else if (what < 0.97f)
            {
                const auto& s =
                    snapshots[size_t(unit(rng) * float(snapshots.size())) % snapshots.size()];
                proc.setStateInformation(s.getData(), int(s.getSize()));
                ++stateLoads;
            }
        }

        const float pick = unit(rng);
        const int sizes[] = {256, 512, 1024};
        int n = pick < 0.7f ? sizes[int(unit(rng) * 3.0f) % 3]
                            : 1 + int(unit(rng) * kMaxBlock) % kMaxBlock;
        n = int(std::min<long>(n, totalSamples - done));
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n);
        source.fill(block.getWritePointer(0), block.getWritePointer(1), n);

        const double t0 = threadCpuSeconds();
        proc.processBlock(block, midi);
        const double t1 = threadCpuSeconds();

        const int state = (reverbOnParam->getValue() > 0.5f ? 1 : 0) +
                          (delayOnParam->getValue() > 0.5f ? 2 : 0) +
                          (bypassParam->getValue() > 0.5f ? 4 : 0);
        auto& seg = segments[size_t(std::min<long>(done / segmentSamples, kSegments - 1))];
        seg.cpuSeconds += t1 - t0;
        seg.samples += n;
        seg.stateCpu[state] += t1 - t0;
        seg.stateSamples[state] += n;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* y = block.getReadPointer(ch);
            for (int i = 0; i < n; ++i)
            {
                if (!std::isfinite(y[i]) || std::fabs(y[i]) >= kBound)
                {
                    if (badSamples < 5)
                        std::printf("bad output %g at %.3f s, channel %d\n", double(y[i]),
                                    double(done + i) / kRate, ch);
                    ++badSamples;
                }
                else
                    peak = std::max(peak, double(std::fabs(y[i])));
            }
        }

        const long before = done;
        done += n;
        if (done / segmentSamples != before / segmentSamples || done == totalSamples)
        {
            auto& ended = segments[size_t(std::min<long>(before / segmentSamples, kSegments - 1))];
            ended.rss = residentBytes();
            ended.heap = heapInUse();
        }

        // A host's message thread runs the framework's timers now and then.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump > std::chrono::milliseconds(100))
        {
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            lastPump = now;
        }
    }
    proc.setPlayHead(nullptr);

    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%ld samples (%.1f s of audio) in %.1f s: %.0fx real time\n", done,
                double(done) / kRate, wall, double(done) / kRate / std::max(wall, 1e-9));
    std::printf("%ld automation events, %ld preset changes, %ld tempo changes, %ld state loads\n",
                events, presetChanges, tempoChanges, stateLoads);
    std::printf("segment  ns/sample  rss KiB  heap KiB\n");
    for (int s = 0; s < kSegments; ++s)
        std::printf("%7d  %9.1f  %7ld  %8ld\n", s, segments[size_t(s)].nsPerSample(),
                    segments[size_t(s)].rss / 1024, segments[size_t(s)].heap / 1024);

    // Early: segments 1 to 3 (0 includes the first touches of every line); late: the last
    // three. Each state's cost per sample in either part, weighted by how much of the whole run
    // was spent in that state.
    auto weightedCost = [&](int first, int last)
    {
        double sum = 0.0;
        long weight = 0;
        for (int st = 0; st < kStates; ++st)
        {
            long runSamples = 0, early = 0, late = 0;
            for (int seg = 0; seg < kSegments; ++seg)
            {
                runSamples += segments[size_t(seg)].stateSamples[st];
                early += seg >= 1 && seg <= 3 ? segments[size_t(seg)].stateSamples[st] : 0;
                late += seg >= kSegments - 3 ? segments[size_t(seg)].stateSamples[st] : 0;
            }
            if (early == 0 || late == 0)
                continue; // a state seen only at one end cannot be compared
            double cpu = 0.0;
            long samples = 0;
            for (int seg = first; seg <= last; ++seg)
            {
                cpu += segments[size_t(seg)].stateCpu[st];
                samples += segments[size_t(seg)].stateSamples[st];
            }
            sum += double(runSamples) * 1e9 * cpu / double(samples);
            weight += runSamples;
        }
        return weight > 0 ? sum / double(weight) : 0.0;
    };
    const double early = weightedCost(1, 3);
    const double late = weightedCost(kSegments - 3, kSegments - 1);
    const long heapGrowth = segments[kSegments - 1].heap - segments[1].heap;
    const long rssGrowth = segments[kSegments - 1].rss - segments[1].rss;
    std::printf("cost early %.1f ns/sample, late %.1f (x%.2f, limit x%.2f)\n", early, late,
                late / early, kCpuGrowthLimit);
    std::printf("heap growth %ld bytes (limit %ld), resident growth %ld KiB, peak |y| %.7f\n",
                heapGrowth, kHeapGrowthLimit, rssGrowth / 1024, peak);

    int failures = 0;
    if (badSamples > 0)
    {
        std::printf("FAIL: %ld output samples non-finite or at/above %.1f\n", badSamples,
                    double(kBound));
        ++failures;
    }
    if (early <= 0.0 || late > early * kCpuGrowthLimit)
    {
        std::printf("FAIL: cost per sample grew\n");
        ++failures;
    }
    if (heapGrowth > kHeapGrowthLimit)
    {
        std::printf("FAIL: memory in use grew\n");
        ++failures;
    }
    std::printf("soak: %s\n", failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
