/*
 * Reads the host's tempo from each cycle's atom sequence. The constructor maps every URI it
 * compares against once. read then walks the events, picks out time:Position objects and keeps the
 * last finite beatsPerMinute, so bpm() stays empty until a host sends one.
 */
#include "Lv2HostTempo.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

namespace cdv::lv2
{
HostTempo::HostTempo(const LV2_URID_Map& map)
    : numbers(NumberTypes::map(map)), atomObject(map.map(map.handle, LV2_ATOM__Object)),
      atomBlank(map.map(map.handle, LV2_ATOM__Blank)),
      atomSequence(map.map(map.handle, LV2_ATOM__Sequence)),
      timePosition(map.map(map.handle, LV2_TIME__Position)),
      timeBeatsPerMinute(map.map(map.handle, LV2_TIME__beatsPerMinute))
{
}

void HostTempo::read(const LV2_Atom_Sequence* events)
{
    // An unconnected port or a buffer of another atom type is skipped, and the last tempo stays in
    // place.
    if (events == nullptr || events->atom.type != atomSequence)
        return;
    LV2_ATOM_SEQUENCE_FOREACH(events, event)
    {
        if (event->body.type != atomObject && event->body.type != atomBlank)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != timePosition)
            continue;
        const LV2_Atom* tempo = nullptr;
        lv2_atom_object_get(object, timeBeatsPerMinute, &tempo, 0);
        // A position without a tempo (or with one that is no number) leaves the last one.
        if (const auto value = readNumber(numbers, tempo); value && std::isfinite(*value))
            lastBpm = *value;
    }
}
} // namespace cdv::lv2
