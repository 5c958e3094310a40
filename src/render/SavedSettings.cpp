/*
 * Reads a saved-settings file by its shape. A folder or a .ttl file is taken as an LV2 preset,
 * which is readable only when LV2 support is compiled in. Any other file is loaded whole; if it
 * starts with the VST3 tag, its component chunk replaces the raw bytes as the blob. Otherwise the
 * file's bytes are used as the blob as they stand.
 */
#include "SavedSettings.h"

#include "Vst3PresetFile.h"

#if CINDERVALE_LV2_PRESETS
#include "Lv2PresetFile.h"
#endif

namespace cdvrender
{

std::variant<SavedSettings, Failure> readSavedSettings(const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    const bool lv2 = file.isDirectory() || file.hasFileExtension(".ttl");
    // The existence check runs before the LV2 branch, so a missing path is reported as missing,
    // not as unsupported.
    if (!file.exists())
        return Failure{exitInputUnreadable, "state " + path + ": no such file"};
    if (lv2)
    {
#if CINDERVALE_LV2_PRESETS
        return readLv2Preset(file);
#else
        return Failure{exitInputUnsupported,
                       path + ": LV2 preset files are not supported by this build of "
                              "cindervale-render; save the state from the plug-in instead"};
#endif
    }

    SavedSettings settings;
    if (!file.loadFileAsData(settings.blob))
        return Failure{exitInputUnreadable, "cannot read state " + path};
    if (looksLikeVst3Preset(settings.blob))
    {
        auto state = componentStateOfVst3Preset(file, settings.blob);
        if (auto* failure = std::get_if<Failure>(&state))
            return *failure;
        // The kind is set before the blob is replaced, because the class ID is read from the whole
        // preset's bytes.
        settings.kind = "a VST3 preset of the plug-in class " + classIdOfVst3Preset(settings.blob);
        settings.blob = std::get<juce::MemoryBlock>(state);
    }
    return settings;
}

} // namespace cdvrender
