/*
 * Feeds TapTempo sequences of tap times in seconds and compares only the tempo returned for the
 * final tap. The cases cover a single tap, averaging over the last four intervals, a 3 s gap still
 * giving 20 bpm, and a longer pause or a clock going backwards starting over.
 */
#include "standalone/TapTempo.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(TapTempo, FollowsTheLastFewTapsAndStartsAfreshAfterAPause)
{
    struct Case
    {
        const char* what;
        std::vector<double> taps; // seconds
        std::optional<double> bpmAfterLast;
    };
    const Case cases[] = {
        {"one tap says nothing yet", {10.0}, std::nullopt},
        {"two taps half a second apart", {10.0, 10.5}, 120.0},
        {"steady taps", {0.0, 0.4, 0.8, 1.2, 1.6, 2.0}, 150.0},
        // Only the last four intervals count: 0.5, 0.5, 0.5 and 0.6 s, not the first 0.3.
        {"the mean of the last four intervals", {0.0, 0.3, 0.8, 1.3, 1.8, 2.4}, 60.0 / 0.525},
        {"a pause longer than the slowest beat starts again", {0.0, 0.5, 1.0, 4.5}, std::nullopt},
        {"after a pause only the new taps count", {0.0, 0.5, 1.0, 4.5, 5.5}, 60.0},
        {"the slowest beat still counts", {0.0, 3.0}, 20.0},
        {"a clock that goes back starts again", {5.0, 4.0}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        // A new TapTempo for each case, so no taps carry over from one case to the next.
        TapTempo taps;
        std::optional<double> bpm;
        for (const double t : c.taps)
            bpm = taps.tap(t);
        // ASSERT stops at a mismatch before an empty expected optional could be dereferenced
        // below.
        ASSERT_EQ(bpm.has_value(), c.bpmAfterLast.has_value()) << c.what;
        if (bpm)
            EXPECT_NEAR(*bpm, *c.bpmAfterLast, 1e-9) << c.what;
    }
}
