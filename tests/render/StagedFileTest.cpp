/*
 * Checks that StagedFile and StagedAudioWriter write into a hidden temporary file beside the
 * target and replace the target only on commit. Destroying either without a commit removes the
 * temporary and leaves any old target as it was, and commit refuses audio shorter than the frame
 * count it is given.
 */
#include "StagedFile.h"
#include "AudioFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace cdvrender;

TEST(StagedFile, TargetAppearsOnlyOnCommitAndNothingIsLeftWithout)
{
    rendertest::TempFolder folder;
    const auto target = folder.file("out.state");
    target.replaceWithText("old");
    {
        StagedFile staged(target);
        ASSERT_FALSE(staged.writeAll("new", 3).has_value());
        EXPECT_EQ(target.loadFileAsString(), "old"); // untouched until commit
    }
    // Leaving the scope without commit removed the temporary file, so only the old target remains.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.state"});
    EXPECT_EQ(target.loadFileAsString(), "old");

    StagedFile staged(target);
    ASSERT_FALSE(staged.writeAll("new", 3).has_value());
    ASSERT_FALSE(staged.commit().has_value());
    EXPECT_EQ(target.loadFileAsString(), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.state"});
}

TEST(StagedFile, AnAbandonedAudioWriterLeavesNoFile)
{
    rendertest::TempFolder folder;
    {
        auto created =
            StagedAudioWriter::create(folder.file("out.wav"), OutputFormat::wav, 24, 48000.0, 2);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<StagedAudioWriter>>(created));
        auto& writer = *std::get<std::unique_ptr<StagedAudioWriter>>(created);
        const auto audio = rendertest::guitarExcerpt(0.5, 2);
        ASSERT_TRUE(writer.writer().writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
        EXPECT_EQ(folder.entries().size(), 1u); // only the hidden temporary file
        EXPECT_EQ(folder.entries()[0][0], '.');
    }
    EXPECT_TRUE(folder.entries().empty());
}

TEST(StagedFile, CommitRefusesAFileShorterThanWhatWasRendered)
{
    rendertest::TempFolder folder;
    auto created =
        StagedAudioWriter::create(folder.file("out.flac"), OutputFormat::flac, 24, 44100.0, 1);
    auto& writer = *std::get<std::unique_ptr<StagedAudioWriter>>(created);
    const auto audio = rendertest::guitarExcerpt(0.25, 1, 44100.0);
    ASSERT_TRUE(writer.writer().writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
    // One more frame than was written is claimed, so commit must fail with exitFailed.
    const auto failure = writer.commit(audio.getNumSamples() + 1);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->exitCode, exitFailed);
}
