#pragma once

#include "Failure.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <variant>

namespace cdvrender
{

// A file written beside its target under a hidden temporary name and moved over the target
// only by commit(). Until then the target is untouched; a staged file that is never
// committed is deleted, so an error or an interruption leaves no partial output behind.
class StagedFile
{
public:
    explicit StagedFile(const juce::File& target);

    const juce::File& target() const { return targetFile; }
    const juce::File& temporary() const { return temp.getFile(); }

    // A stream onto the temporary file, or a failure when the folder is not writable.
    std::variant<std::unique_ptr<juce::FileOutputStream>, Failure> openStream() const;

    // Writes the whole content in one go.
    MaybeFailure writeAll(const void* data, size_t size) const;

    // Moves the temporary file over the target.
    MaybeFailure commit();

private:
    juce::File targetFile;
    juce::TemporaryFile temp; // deletes the temporary file, if still there, when destroyed

    JUCE_DECLARE_NON_COPYABLE(StagedFile)
};

} // namespace cdvrender
