#pragma once

#include "Lv2Numbers.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <optional>

namespace cdv::lv2
{
// The tempo the host last gave in a time:Position event. Hosts that follow the LV2
// convention send a position only when the transport changes (starts, stops, jumps, changes
// tempo), so the tempo holds from one cycle to the next until the host gives another.
class HostTempo
{
public:
    explicit HostTempo(const LV2_URID_Map& map);

    // Takes the tempo of every position in the cycle's events; the last one wins.
    void read(const LV2_Atom_Sequence* events);

    std::optional<double> bpm() const { return lastBpm; }

private:
    NumberTypes numbers;
    LV2_URID atomObject = 0;
    LV2_URID atomBlank = 0;
    LV2_URID atomSequence = 0;
    LV2_URID timePosition = 0;
    LV2_URID timeBeatsPerMinute = 0;
    std::optional<double> lastBpm;
};
} // namespace cdv::lv2
