/*
 * Stages a file beside its target through a hidden juce::TemporaryFile. openStream or writeAll
 * write to the temporary, and commit moves it over the target. Nothing touches the target before
 * commit, and the TemporaryFile member deletes an uncommitted temporary when the StagedFile is
 * destroyed.
 */
#include "StagedFile.h"

namespace cdvrender
{

StagedFile::StagedFile(const juce::File& target)
    : targetFile(target), temp(target, juce::TemporaryFile::useHiddenFile)
{
}

std::variant<std::unique_ptr<juce::FileOutputStream>, Failure> StagedFile::openStream() const
{
    auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile());
    // The error names the target's folder, because the temporary is created there, beside the
    // target.
    if (!stream->openedOk())
        return Failure{exitFailed,
                       "cannot write in " +
                           targetFile.getParentDirectory().getFullPathName().toStdString() + ": " +
                           stream->getStatus().getErrorMessage().toStdString()};
    return stream;
}

MaybeFailure StagedFile::writeAll(const void* data, size_t size) const
{
    auto opened = openStream();
    if (auto* failure = std::get_if<Failure>(&opened))
        return *failure;
    auto& stream = *std::get<std::unique_ptr<juce::FileOutputStream>>(opened);
    if (!stream.write(data, size))
        return Failure{exitFailed, "could not write " + targetFile.getFullPathName().toStdString()};
    // The flush comes before the status check, so write errors held in the stream's buffer are
    // reported here rather than lost when the stream is destroyed on return.
    stream.flush();
    if (stream.getStatus().failed())
        return Failure{exitFailed, "could not write " + targetFile.getFullPathName().toStdString() +
                                       ": " + stream.getStatus().getErrorMessage().toStdString()};
    return std::nullopt;
}

MaybeFailure StagedFile::commit()
{
    // On failure the temporary remains and is deleted when this StagedFile is destroyed; the
    // target keeps its previous content.
    if (!temp.overwriteTargetFileWithTemporary())
        return Failure{exitFailed, "could not move the finished file to " +
                                       targetFile.getFullPathName().toStdString()};
    return std::nullopt;
}

} // namespace cdvrender
