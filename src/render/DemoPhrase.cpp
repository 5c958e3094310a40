#include "DemoPhrase.h"

#include "engine/FilterPrimitives.h"
#include "signals/Noise.h"
#include "signals/PluckedString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cdvrender
{
namespace
{

constexpr int kStrings = 6;
constexpr double kLength = 14.5;
constexpr double kBeat = 60.0 / kDemoBpm;
constexpr double kEighth = kBeat / 2.0;

// Open-string MIDI notes, low E to high E.
constexpr int kOpenStrings[kStrings] = {40, 45, 50, 55, 59, 64};

// The test signals' noise source: fixed, so the phrase never depends on the platform.
using cdvsig::Noise;
using cdvsig::PluckedString;

// The click of the pick on the string: a few milliseconds of band-limited noise.
class PickNoise
{
public:
    void trigger(float level) { amplitude = level; }

    float process(float fs, Noise& noise)
    {
        if (amplitude < 1e-5f)
            return 0.0f;
        if (!tuned)
        {
            band.tune(3200.0f, 1.1f, fs);
            decay = cdv::portable::exp(-1.0f / (0.0012f * fs));
            tuned = true;
        }
        band.process(noise.next() * amplitude);
        amplitude *= decay;
        return band.normBand();
    }

private:
    cdv::Svf band;
    float amplitude = 0.0f;
    float decay = 0.0f;
    bool tuned = false;
};

struct Event
{
    double time;
    enum Kind
    {
        pluck,
        mute,
    } kind;
    int string;
    int midi;
    float velocity;
};

// Frets of a chord per string, -1 for a string not played.
struct Chord
{
    int frets[kStrings];
};

void addNote(std::vector<Event>& events, double time, int string, int midi, float velocity)
{
    events.push_back({time, Event::pluck, string, midi, velocity});
}

void addMuteAll(std::vector<Event>& events, double time)
{
    for (int s = 0; s < kStrings; ++s)
        events.push_back({time, Event::mute, s, 0, 0.0f});
}

// A strum across the chord's strings, low to high going down, high to low coming up.
void addStrum(std::vector<Event>& events, double time, const Chord& chord, bool down,
              float velocity)
{
    int order[kStrings];
    for (int i = 0; i < kStrings; ++i)
        order[i] = down ? i : kStrings - 1 - i;
    const double spacing = down ? 0.011 : 0.008;
    int played = 0;
    for (int i = 0; i < kStrings; ++i)
    {
        const int s = order[i];
        if (chord.frets[s] < 0 || (!down && played >= 4))
            continue;
        const float v = velocity * (1.0f - 0.04f * static_cast<float>(played));
        addNote(events, time + spacing * played, s, kOpenStrings[s] + chord.frets[s], v);
        ++played;
    }
    if (down)
        for (int s = 0; s < kStrings; ++s)
            if (chord.frets[s] < 0)
                events.push_back({time, Event::mute, s, 0, 0.0f});
}

std::vector<Event> score()
{
    std::vector<Event> events;

    // Fingerpicked Am and Fmaj7, two bars of eighths.
    struct Picked
    {
        int string;
        int midi;
    };
    const Picked arpeggio[16] = {{1, 45}, {2, 52}, {3, 57}, {4, 60}, {5, 64}, {4, 60},
                                 {3, 57}, {2, 52}, {2, 53}, {3, 57}, {4, 60}, {5, 64},
                                 {4, 60}, {3, 57}, {2, 53}, {3, 57}};
    const double a = 0.4;
    for (int i = 0; i < 16; ++i)
    {
        const float accent = (i % 4 == 0) ? 0.9f : (i % 2 == 0 ? 0.7f : 0.6f);
        addNote(events, a + i * kEighth, arpeggio[i].string, arpeggio[i].midi, accent);
    }
    addMuteAll(events, 5.9);

    // Strummed Em, C, G, D: down, down-up, per two beats.
    const Chord em{{0, 2, 2, 0, 0, 0}};
    const Chord c{{-1, 3, 2, 0, 1, 0}};
    const Chord g{{3, 2, 0, 0, 0, 3}};
    const Chord d{{-1, -1, 0, 2, 3, 2}};
    const Chord* chords[4] = {&em, &c, &g, &d};
    const double b = 7.0;
    for (int i = 0; i < 4; ++i)
    {
        const double t = b + i * 2.0 * kBeat;
        addStrum(events, t, *chords[i], true, 0.95f);
        if (i < 3)
        {
            addStrum(events, t + kBeat, *chords[i], true, 0.75f);
            addStrum(events, t + kBeat + kEighth, *chords[i], false, 0.55f);
        }
    }
    addMuteAll(events, 11.6);

    // A short line on the top string, ending on a low E under the last note.
    const double m = 12.4;
    addNote(events, m, 5, 64, 0.8f);
    addNote(events, m + kEighth, 5, 67, 0.7f);
    addNote(events, m + 2 * kEighth, 5, 69, 0.75f);
    addNote(events, m + 3 * kEighth, 5, 71, 0.9f);
    addNote(events, 13.55, 0, 40, 0.8f);
    addNote(events, 13.56, 5, 64, 0.7f);
    addMuteAll(events, 14.15);

    std::stable_sort(events.begin(), events.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
    return events;
}

} // namespace

std::vector<DemoPause> demoPauses()
{
    // The mutes need a few tenths of a second to silence the strings.
    return {{6.2, 7.0}, {11.9, 12.4}};
}

std::vector<float> generateDemoPhrase(double sampleRate)
{
    const float fs = static_cast<float>(sampleRate);
    const auto total = static_cast<size_t>(std::llround(kLength * sampleRate));
    Noise noise(0x2545F491u);
    Noise hissNoise(0x9E3779B9u);
    PluckedString strings[kStrings];
    PickNoise picks[kStrings];

    const auto events = score();
    size_t next = 0;

    // The guitar through its pickup: strings and pick noise, band-limited like a DI.
    std::vector<float> guitar(total);
    cdv::Svf pickup;
    pickup.tune(5200.0f, 0.9f, fs);
    cdv::Svf lowCut;
    lowCut.tune(70.0f, 1.4142135f, fs);
    for (size_t n = 0; n < total; ++n)
    {
        const double t = static_cast<double>(n) / sampleRate;
        while (next < events.size() && events[next].time <= t)
        {
            const auto& e = events[next++];
            if (e.kind == Event::pluck)
            {
                strings[e.string].pluck(e.midi, e.velocity, fs, noise);
                picks[e.string].trigger(0.5f * e.velocity);
            }
            else
                strings[e.string].mute();
        }
        float x = 0.0f;
        for (int s = 0; s < kStrings; ++s)
            x += strings[s].process() + picks[s].process(fs, noise);
        pickup.process(x);
        lowCut.process(pickup.low);
        guitar[n] = lowCut.high;
    }

    // Peak at -10 dBFS, a DI recorded with headroom.
    float peak = 1e-9f;
    for (float v : guitar)
        peak = std::max(peak, std::fabs(v));
    const float scale = 0.31622777f / peak;

    // Mains hum with its odd-heavy harmonics, and a little bright hiss.
    const float humLevels[5] = {0.0018f, 0.0007f, 0.0011f, 0.0004f, 0.00025f};
    const float humHarmonics[5] = {1.0f, 2.0f, 3.0f, 5.0f, 7.0f};
    std::vector<float> phrase(total);
    float lastHiss = 0.0f;
    for (size_t n = 0; n < total; ++n)
    {
        const double t = static_cast<double>(n) / sampleRate;
        float hum = 0.0f;
        for (int h = 0; h < 5; ++h)
            hum += humLevels[h] * static_cast<float>(cdv::portable::sin(
                                      2.0 * 3.141592653589793 * 50.0 * humHarmonics[h] * t + h));
        const float white = hissNoise.next();
        const float hiss = 0.0005f * (white - 0.5f * lastHiss);
        lastHiss = white;
        phrase[n] = guitar[n] * scale + hum + hiss;
    }
    return phrase;
}

} // namespace cdvrender
