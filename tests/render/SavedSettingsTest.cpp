// The files --state reads: the state blob, VST3 presets and LV2 presets, and the failures of
// files that are damaged, of another plug-in, or hold no settings or several.
#include "SavedSettings.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace cdvrender;
using rendertest::TempFolder;

namespace
{
// A preset as hosts write one (lilv's state format), with the given body after the subject.
std::string lv2Preset(const std::string& body)
{
    // Builds a Turtle document whose subject is the document itself (<>) typed as a preset; the
    // body supplies the remaining predicates and ends without a full stop, which this function
    // adds.
    return "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<>\n    a pset:Preset ;\n" +
           body + " .\n";
}

// Points the preset at Cindervale's plug-in URI; cases that leave it out or name another URI test
// the refusal of foreign presets.
const std::string kForUs = "    lv2:appliesTo <urn:brambleforge:cindervale> ;\n";
// Three port values; the first test expects only preset and output back, so the reader must leave
// the enabled port out of its values.
const std::string kPorts = "    lv2:port [ lv2:symbol \"preset\" ; pset:value 6.0 ] ,\n"
                           "        [ lv2:symbol \"enabled\" ; pset:value 1.0 ] ,\n"
                           "        [ lv2:symbol \"output\" ; pset:value -3.0 ]";

// Lays out a VST3 preset: the magic, a version, a 32-byte class id and the offset of the chunk
// list make a 48-byte header, the component data follows, then a list with one entry giving its
// offset and size. For the 13-byte blob the list starts at 48 + 13 = 61; with withList false the
// header still names that offset, which then lies past the end.
juce::MemoryBlock vst3Preset(const juce::MemoryBlock& component, bool withList = true)
{
    juce::MemoryOutputStream out;
    out.write("VST3", 4);
    out.writeInt(1);
    out.write("0123456789ABCDEF0123456789ABCDEF", 32);
    const juce::int64 listAt = 48 + static_cast<juce::int64>(component.getSize());
    out.writeInt64(listAt);
    out.write(component.getData(), component.getSize());
    if (withList)
    {
        out.write("List", 4);
        out.writeInt(1);
        out.write("Comp", 4);
        out.writeInt64(48);
        out.writeInt64(static_cast<juce::int64>(component.getSize()));
    }
    return out.getMemoryBlock();
}
// Copies the raw bytes, zeros included, so that a binary preset can sit in the text field of a
// failure case.
std::string bytesOf(const juce::MemoryBlock& data)
{
    return std::string(static_cast<const char*>(data.getData()), data.getSize());
}
} // namespace

// The blob must come back whole from a bare state file, a VST3 preset and an LV2 state string;
// presets with port values only give an empty blob and those values.
TEST(SavedSettings, ReadsTheStateOrThePortValuesOfEveryKindOfFile)
{
    TempFolder folder;
    juce::MemoryBlock blob("<Cindervale/>", 13);

    folder.file("plain.state").replaceWithData(blob.getData(), blob.getSize());
    const auto vst3 = vst3Preset(blob);
    folder.file("p.vstpreset").replaceWithData(vst3.getData(), vst3.getSize());
    // The state travels base64-encoded in a typed string beside the port values; only the blob is
    // checked for this file.
    folder.file("state.ttl")
        .replaceWithText(
            lv2Preset(kForUs + "    state:state [ <urn:brambleforge:cindervale:StateString> \"" +
                      blob.toBase64Encoding().toStdString() + "\"^^atom:String ] ;\n" + kPorts));
    folder.file("ports.ttl").replaceWithText(lv2Preset(kForUs + kPorts));
    // A bundle folder is read through its manifest, whose entry names the plug-in with a further
    // suffix and points at Mine.ttl, which itself has no appliesTo line.
    const auto bundle = folder.file("Mine.lv2");
    bundle.createDirectory();
    bundle.getChildFile("manifest.ttl")
        .replaceWithText("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "<Mine.ttl> a pset:Preset ;\n"
                         "    lv2:appliesTo <urn:brambleforge:cindervale:mono> ;\n"
                         "    rdfs:seeAlso <Mine.ttl> .\n");
    bundle.getChildFile("Mine.ttl").replaceWithText(lv2Preset(kPorts));

    for (const char* name : {"plain.state", "p.vstpreset", "state.ttl"})
    {
        const auto read = readSavedSettings(folder.file(name));
        ASSERT_TRUE(std::holds_alternative<SavedSettings>(read))
            << name << ": " << std::get<Failure>(read).message;
        EXPECT_EQ(std::get<SavedSettings>(read).blob, blob) << name;
    }
    const std::vector<std::pair<std::string, float>> ports{{"preset", 6.0f}, {"output", -3.0f}};
    for (const char* name : {"ports.ttl", "Mine.lv2"})
    {
        const auto read = readSavedSettings(folder.file(name));
        ASSERT_TRUE(std::holds_alternative<SavedSettings>(read))
            << name << ": " << std::get<Failure>(read).message;
        EXPECT_EQ(std::get<SavedSettings>(read).blob.getSize(), 0u) << name;
        EXPECT_EQ(std::get<SavedSettings>(read).values, ports) << name;
    }
}

TEST(SavedSettings, RefusesDamagedForeignAndAmbiguousFilesNamingThemAndWhy)
{
    TempFolder folder;
    juce::MemoryBlock blob("<Cindervale/>", 13);
    const struct
    {
        const char* name;
        std::string text; // empty for a folder
        int exitCode;
        const char* says;
    } cases[] = {
        {"foreign.ttl", lv2Preset("    lv2:appliesTo <http://example.org/other> ;\n" + kPorts),
         exitInputUnreadable, "an LV2 preset of http://example.org/other, not of Cindervale"},
        {"two.ttl",
         lv2Preset(kForUs + kPorts) + "<#b> a pset:Preset ;\n" + kForUs + kPorts + " .\n",
         exitInputUnreadable, "holds 2 presets of Cindervale"},
        {"syntax.ttl", lv2Preset(kForUs + "    lv2:port [ lv2:symbol \"preset\" ;"),
         exitInputUnreadable, "not readable as Turtle (line "},
        {"none.ttl", lv2Preset(kForUs), exitInputUnreadable, "holds neither Cindervale's state"},
        {"nopreset.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<x> lv2:symbol \"y\" .\n",
         exitInputUnreadable, "holds no LV2 preset"},
        {"base64.ttl",
         lv2Preset(kForUs + "    state:state [ <urn:brambleforge:cindervale:StateString> \"@@\" ]"),
         exitInputUnreadable, "its saved state is not base64 text"},
        {"value.ttl",
         lv2Preset(kForUs + "    lv2:port [ lv2:symbol \"output\" ; pset:value \"loud\" ]"),
         exitInputUnreadable, "port output has the value \"loud\", not a number"},
        {"short.vstpreset", "VST3\x01", exitInputUnreadable, "ends inside its header"},
        {"nolist.vstpreset", bytesOf(vst3Preset(blob, false)), exitInputUnreadable,
         "its list of chunks is missing"},
        {"nobundle.lv2", "", exitInputUnreadable, "a folder without manifest.ttl"},
        {"missing.state", "-", exitInputUnreadable, "no such file"},
    };
    // An empty text makes a folder and "-" writes nothing, so the last case reads a path that does
    // not exist; every failure must carry the expected exit code, the file's full path and its
    // phrase.
    for (const auto& c : cases)
    {
        const auto file = folder.file(c.name);
        if (c.text.empty())
            file.createDirectory();
        else if (c.text != "-")
            file.replaceWithData(c.text.data(), c.text.size());
        const auto read = readSavedSettings(file);
        ASSERT_TRUE(std::holds_alternative<Failure>(read)) << c.name;
        const auto& failure = std::get<Failure>(read);
        EXPECT_EQ(failure.exitCode, c.exitCode) << c.name;
        EXPECT_NE(failure.message.find(file.getFullPathName().toStdString()), std::string::npos)
            << failure.message;
        EXPECT_NE(failure.message.find(c.says), std::string::npos) << failure.message;
    }
}
