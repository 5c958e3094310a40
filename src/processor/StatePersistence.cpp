#include "CindervaleAudioProcessor.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The saved state is the parameter tree as XML inside the framework's binary wrapping.

namespace
{
// An element naming one attribute twice is not well-formed XML, though the framework's parser
// takes it; the value tree would then hold both, use the first and save only the last.
bool repeatsAnAttribute(const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (element.getAttributeName(i) == element.getAttributeName(j))
                return true;
    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute(*child))
            return true;
    return false;
}

// The framework's XML-in-binary unwrapping, with one guard added: its XML reader can step past
// the end of text that is not valid UTF-8 (a damaged project file), and such text is no
// well-formed document anyway.
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;
    const auto length =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length < 1)
        return nullptr;
    const char* text = static_cast<const char*>(data) + 8;
    const int bytes = std::min(length, sizeInBytes - 8);
    if (!juce::CharPointer_UTF8::isValidString(text, bytes))
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(text, bytes));
}
} // namespace

void CindervaleAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    // The values the processor plays: a format may set them on the audio thread without the
    // parameter's listeners, which keep the tree.
    for (auto child : state)
        if (const auto* value = apvts.getRawParameterValue(child.getProperty("id").toString()))
            child.setProperty("value", value->load(), nullptr);
    // A host can leave a parameter at NaN (the framework stores what it is sent); writing that
    // as text is undefined, and it could not be read back. Such a value is saved as its default.
    for (auto child : state)
    {
        const auto& value = child.getProperty("value");
        if (value.isDouble() && !std::isfinite(static_cast<double>(value)))
            if (auto* parameter = apvts.getParameter(child.getProperty("id").toString()))
                child.setProperty("value", parameter->convertFrom0to1(parameter->getDefaultValue()),
                                  nullptr);
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void CindervaleAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateXml(data, sizeInBytes);
    if (xml == nullptr)
        return;
    if (!xml->getTagName().equalsIgnoreCase(apvts.state.getType().toString()))
        return;
    if (repeatsAnAttribute(*xml))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    // A value that is not a number ("nan") would slip through the range limits and leave the
    // parameter NaN; such a child counts as one without a value.
    for (auto child : tree)
        if (child.hasType("PARAM") && child.hasProperty("value") &&
            std::isnan(static_cast<float>(child.getProperty("value"))))
            child.removeProperty("value", nullptr);
    // A parameter the document does not mention keeps its current value: give it a child
    // holding that value, at the end, so the framework does not fall back to the default.
    juce::StringArray ids;
    for (const char* id : cdv::ids::all)
        ids.add(id);
    ids.sort(false);
    for (const auto& id : ids)
    {
        bool present = false;
        for (const auto& child : tree)
            present =
                present || (child.hasType("PARAM") && child.getProperty("id").toString() == id);
        if (!present)
        {
            juce::ValueTree child("PARAM");
            child.setProperty("id", id, nullptr);
            child.setProperty("value", apvts.getRawParameterValue(id)->load(), nullptr);
            tree.appendChild(child, nullptr);
        }
    }
    apvts.replaceState(tree);
}
