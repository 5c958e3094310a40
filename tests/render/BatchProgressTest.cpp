/*
 * Tests the batch progress report and the worker pool used for batch renders. BatchProgress is
 * told when each file starts, how far it has got and when it finishes or fails. From that it
 * computes a fraction of the whole and writes to a file: plain lines for each start and end, or,
 * on a terminal, a status line of the running files between those lines. runOnWorkers calls a
 * function once for each index across a number of threads.
 */
#include "BatchProgress.h"
#include "WorkerPool.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace cdvrender;

namespace
{
// Builds a report over three files, runs the given calls and reads back what was written; the
// inner scope destroys the report first, so anything written on destruction is in the text.
std::string writtenBy(bool terminal, const std::function<void(BatchProgress&)>& steps)
{
    std::FILE* file = std::tmpfile();
    {
        BatchProgress progress({"a.wav", "b.wav", "c.wav"}, true, terminal, file);
        steps(progress);
    }
    return rendertest::readAndClose(file);
}
} // namespace

TEST(BatchProgress, OverallCountsFinishedFilesWholeAndRunningOnesByTheirPart)
{
    BatchProgress progress({"a", "b", "c", "d"}, false, false);
    EXPECT_DOUBLE_EQ(progress.overall(), 0.0);
    progress.started(0);
    progress.update(0, 0.5);
    progress.started(1);
    progress.update(1, 0.25);
    // Running files count by their part: 0.5 + 0.25 over four files.
    EXPECT_DOUBLE_EQ(progress.overall(), 0.75 / 4.0);
    progress.finished(0, "");
    progress.finished(2, "cannot read c"); // a failed file is finished too
    // Two whole files, one of them failed, plus 0.25 of the running one.
    EXPECT_DOUBLE_EQ(progress.overall(), 2.25 / 4.0);
    // A render that has reached its end still has its files to put in place.
    progress.update(1, 1.0);
    // A part of 1.0 is not a finished file: the total stays below 3 of 4 until finished is called.
    EXPECT_LT(progress.overall(), 3.0 / 4.0);
    progress.finished(1, "");
    EXPECT_DOUBLE_EQ(progress.overall(), 3.0 / 4.0);
}

// The percentage of a finished line is that of the files finished, whatever share of the
// running ones is done: "1 of 3 finished" is 33 %.
TEST(BatchProgress, PlainLinesSayWhenEachFileStartsAndEndsAndHowFarTheWholeIs)
{
    const auto text = writtenBy(false,
                                [](BatchProgress& p)
                                {
                                    p.started(0);
                                    p.update(0, 0.5); // no line for a part of a file
                                    p.started(1);
                                    p.finished(1, "");
                                    // The bracket gives the file's place in the list, not the
                                    // order in which files finish.
                                    p.finished(0, "");
                                    p.started(2);
                                    p.finished(2, "no such file");
                                });
    // 66 % shows the share is cut, not rounded: 2 of 3 is 66.7 %.
    EXPECT_EQ(text, "[1/3] a.wav: started\n"
                    "[2/3] b.wav: started\n"
                    "[2/3] b.wav: done (1 of 3 finished, 33 %)\n"
                    "[1/3] a.wav: done (2 of 3 finished, 66 %)\n"
                    "[3/3] c.wav: started\n"
                    "[3/3] c.wav: failed: no such file (3 of 3 finished, 100 %)\n");
}

TEST(BatchProgress, TerminalStatusLineShowsRunningFilesAndEndsWithANewLine)
{
    const auto text = writtenBy(true,
                                [](BatchProgress& p)
                                {
                                    p.started(0);
                                    p.started(1);
                                    p.update(1, 0.5);
                                    for (int i : {0, 1})
                                        p.finished(i, "");
                                    p.started(2);
                                    p.finished(2, "");
                                });
    // Running files share one status line, each with its part as a whole percentage.
    EXPECT_NE(text.find("a.wav 0%  b.wav 50%"), std::string::npos) << text;
    EXPECT_NE(text.find("b.wav: done (2 of 3 finished"), std::string::npos) << text;
    // The status line is redrawn in place: the first line ends only when a file ends.
    const std::string firstEnd = "a.wav: done (1 of 3 finished, 33 %)\n";
    const auto at = text.find(firstEnd);
    ASSERT_NE(at, std::string::npos) << text;
    // No newline may come before the end of the first finished line, so the status text before it
    // was never ended with one.
    EXPECT_EQ(text.find('\n'), at + firstEnd.size() - 1);
    ASSERT_FALSE(text.empty());
    // The report ends with a newline even after the last status.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.rfind("100 %"), std::string::npos);
}

TEST(WorkerPool, EveryIndexRunsExactlyOnceWhateverTheNumberOfWorkers)
{
    // 40 workers is more than the 23 indices.
    for (int workers : {1, 2, 5, 40})
    {
        std::vector<std::atomic<int>> runs(23);
        std::atomic<int> threadsSeen{0};
        const auto caller = std::this_thread::get_id();
        runOnWorkers(23, workers,
                     [&](int index)
                     {
                         ++runs[static_cast<size_t>(index)];
                         if (std::this_thread::get_id() != caller)
                             ++threadsSeen;
                     });
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1) << workers << " workers";
        if (workers == 1)
            EXPECT_EQ(threadsSeen.load(), 0); // one worker is this thread, in order
    }
    // With no indices the function is never called.
    runOnWorkers(0, 4, [](int) { FAIL() << "no work to do"; });
}
