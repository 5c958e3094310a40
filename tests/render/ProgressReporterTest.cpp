/*
 * Tests the progress reporter by feeding it fractions and reading back what it wrote to a
 * temporary file: plain mode prints one line per ten percent crossed, even when updates jump,
 * terminal mode redraws a single bar with carriage returns, and a disabled reporter writes
 * nothing.
 */
#include "ProgressReporter.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace cdvrender;

namespace
{
std::string writtenBy(bool enabled, bool terminal, std::initializer_list<double> updates)
{
    std::FILE* file = std::tmpfile();
    {
        // The reporter lives in its own scope so that anything it writes on destruction reaches
        // the file before the file is read back.
        ProgressReporter progress("rendering x.wav", enabled, terminal, file);
        for (double u : updates)
            progress.update(u);
    }
    return rendertest::readAndClose(file);
}
} // namespace

TEST(ProgressReporter, PlainLinesEveryTenPercentEvenWhenUpdatesJump)
{
    std::string expected;
    for (int p = 10; p <= 100; p += 10)
        expected += "rendering x.wav: " + std::to_string(p) + " %\n";
    EXPECT_EQ(writtenBy(true, false, {0.0, 0.03, 0.55, 0.56, 0.99, 1.0}), expected);
}

TEST(ProgressReporter, TerminalBarRedrawsInPlaceAndEndsTheLine)
{
    const auto text = writtenBy(true, true, {0.0, 0.5, 0.5, 1.0});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3); // the repeated 50 % is not redrawn
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_NE(text.find(" 50 %"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(writtenBy(false, true, {0.5, 1.0}), "");
}
