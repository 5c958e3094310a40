/*
 * Tests the processor's saved state as a byte blob: four fixed header bytes and a little-endian
 * text length, then one line of XML with a PARAM child per parameter, then a zero byte. The
 * helpers set parameters in their real ranges, read them back, and build blobs either through the
 * framework's XML writer or byte by byte from arbitrary text. Each test drives getStateInformation
 * and setStateInformation and compares every parameter, in cdv::ids::all order, before and after.
 * Malformed blobs must leave every parameter as it was, while well-formed ones are clamped,
 * defaulted or kept as each test sets out.
 */
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
// Reads the parameter's current value in its real range, not the normalised 0 to 1 the host sees.
float realValue(CindervaleAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue(id)->load();
}

// Takes a value in the parameter's own range, converts it to 0 to 1 and sets it as the host would,
// so listeners are told.
void setParam(CindervaleAudioProcessor& p, const char* id, float value)
{
    auto* pr = p.apvts.getParameter(id);
    pr->setValueNotifyingHost(pr->convertTo0to1(value));
}

// Wraps XML text with the framework's own binary writer, giving the same layout
// getStateInformation produces.
juce::MemoryBlock blobFromXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML(xmlText);
    EXPECT_NE(xml, nullptr);
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

// Drops the 8-byte header and the trailing zero byte: a 100-byte blob gives 91 bytes of text.
juce::String xmlTextOf(const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8,
                                  int(blob.getSize()) - 9);
}

// The binary wrapping around text written by hand, which may be anything.
juce::MemoryBlock rawBlob(const std::string& text)
{
    juce::MemoryBlock blob;
    // The length counts only the text, not the header or the terminating zero added below.
    const uint32_t n = uint32_t(text.size());
    const unsigned char header[8] = {
        0x56, 0x43, 0x32, 0x21, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    blob.append(header, 8);
    blob.append(text.data(), text.size());
    // One zero byte as terminator, matching the layout checked in BlobLayoutOfAFreshInstance.
    blob.append("", 1);
    return blob;
}

// One value per id in cdv::ids::all order, so two snapshots compare element by element.
std::vector<float> allValues(CindervaleAudioProcessor& p)
{
    std::vector<float> v;
    for (const char* id : cdv::ids::all)
        v.push_back(realValue(p, id));
    return v;
}
} // namespace

TEST(State, BlobLayoutOfAFreshInstance)
{
    CindervaleAudioProcessor p;
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());
    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_EQ(bytes[2], 0x32);
    EXPECT_EQ(bytes[3], 0x21);
    // Rebuilds the length from bytes 4 to 7, lowest first; it must equal the size less the 8
    // header bytes and the final zero.
    const uint32_t n = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                       uint32_t(bytes[7]) << 24;
    EXPECT_EQ(n, blob.getSize() - 9);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    const auto text = xmlTextOf(blob);
    // The writer puts the declaration and the root on one line separated by a space, with no line
    // breaks anywhere.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cindervale>"));
    EXPECT_FALSE(text.containsChar('\n'));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Cindervale");
    // Children must come in this order, sorted by id, one per parameter.
    const char* order[] = {"aggression", "bypass", "delay_mix", "delay_on",   "leveler",  "ns1",
                           "output",     "preset", "quality",   "reverb_mix", "reverb_on"};
    ASSERT_EQ(xml->getNumChildElements(), 11);
    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ(child->getTagName(), "PARAM");
        EXPECT_EQ(child->getAttributeName(0), "id");
        EXPECT_EQ(child->getAttributeName(1), "value");
        EXPECT_EQ(child->getStringAttribute("id"), order[i++]);
    }
}

TEST(State, SaveChangeAllLoadRestoresAll)
{
    CindervaleAudioProcessor p;
    setParam(p, "preset", 4.0f);
    setParam(p, "ns1", 33.3f);
    setParam(p, "output", -7.5f);
    setParam(p, "delay_on", 0.0f);
    // The snapshot is taken after the changes, so the load must bring back these values rather
    // than the defaults.
    const auto saved = allValues(p);
    juce::MemoryBlock blob;
    p.getStateInformation(blob);

    // One new value per entry of cdv::ids::all, in that order; the assertion below makes sure at
    // least one differs from the snapshot, or the load would prove nothing.
    const float others[] = {9.0f, 1.0f, 80.0f, 70.0f, 10.0f, 95.0f, 11.0f, 3.0f, 0.0f, 90.0f, 1.0f};
    for (int i = 0; i < 11; ++i)
        setParam(p, cdv::ids::all[i], others[i]);
    ASSERT_NE(allValues(p), saved);

    p.setStateInformation(blob.getData(), int(blob.getSize()));
    EXPECT_EQ(allValues(p), saved);

    // Saving twice without changes gives the same bytes.
    juce::MemoryBlock again1, again2;
    p.getStateInformation(again1);
    p.getStateInformation(again2);
    EXPECT_EQ(again1, again2);
}

TEST(State, MalformedInputChangesNothing)
{
    CindervaleAudioProcessor p;
    // A non-default value, so a load that reset anything would show.
    setParam(p, "ns1", 42.0f);
    const auto before = allValues(p);

    juce::MemoryBlock good;
    {
        // A valid blob from another instance is the starting material for each broken case; had
        // any been accepted, ns1 would become 90.
        CindervaleAudioProcessor other;
        setParam(other, "ns1", 90.0f);
        other.getStateInformation(good);
    }
    const auto* g = static_cast<const char*>(good.getData());

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back(g, 8); // shorter than 9 bytes
    bad.emplace_back(g, 0); // empty
    juce::MemoryBlock wrongMagic(good);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    bad.push_back(wrongMagic);
    juce::MemoryBlock zeroLength(good);
    for (int i = 4; i < 8; ++i)
        static_cast<char*>(zeroLength.getData())[i] = 0;
    bad.push_back(zeroLength);
    juce::MemoryBlock negativeLength(good);
    // Sets the top bit of the length field's last byte.
    static_cast<unsigned char*>(negativeLength.getData())[7] = 0x80;
    bad.push_back(negativeLength);
    // A different root name is refused even though its child names a real parameter; LoadRules
    // shows that a lowercase root spelling is accepted.
    bad.push_back(blobFromXml("<Other><PARAM id=\"ns1\" value=\"5\"/></Other>"));
    juce::MemoryBlock notXml(good);
    // Every text byte becomes '<' while header, length and terminator stay valid, so only the
    // parse fails.
    for (size_t i = 8; i < notXml.getSize() - 1; ++i)
        static_cast<char*>(notXml.getData())[i] = '<';
    bad.push_back(notXml);

    for (size_t i = 0; i < bad.size(); ++i)
    {
        p.setStateInformation(bad[i].getData(), int(bad[i].getSize()));
        EXPECT_EQ(allValues(p), before) << "case " << i;
    }
    // A null pointer with a nonzero size must change nothing either.
    p.setStateInformation(nullptr, 100);
    EXPECT_EQ(allValues(p), before);
}

TEST(State, LengthFieldLargerThanDataIsCut)
{
    CindervaleAudioProcessor p;
    juce::MemoryBlock blob;
    {
        CindervaleAudioProcessor other;
        setParam(other, "quality", 77.0f);
        other.getStateInformation(blob);
    }
    static_cast<unsigned char*>(blob.getData())[6] = 0x7f; // claims far more text than present
    // The load still succeeds, so the whole document in the bytes actually present is read and
    // quality arrives.
    p.setStateInformation(blob.getData(), int(blob.getSize()));
    EXPECT_FLOAT_EQ(realValue(p, "quality"), 77.0f);
}

TEST(State, ValuesThatAreNotNumbersStayInRange)
{
    // Text the number parser reads as NaN or infinity must not leave a parameter NaN.
    CindervaleAudioProcessor p;
    setParam(p, "ns1", 30.0f);
    setParam(p, "quality", 60.0f);
    setParam(p, "output", 3.0f);
    const auto blob = blobFromXml("<Cindervale>"
                                  "<PARAM id=\"ns1\" value=\"nan\"/>"
                                  "<PARAM id=\"quality\" value=\"inf\"/>"
                                  "<PARAM id=\"output\" value=\"-inf\"/>"
                                  "</Cindervale>");
    p.setStateInformation(blob.getData(), int(blob.getSize()));
    EXPECT_EQ(realValue(p, "ns1"), 0.0f);       // like a child without a value: the default
    EXPECT_EQ(realValue(p, "quality"), 100.0f); // limited to the range
    EXPECT_EQ(realValue(p, "output"), -24.0f);
}

TEST(State, RepeatedAttributeIsNotWellFormedAndChangesNothing)
{
    // Written by hand: the framework's own writer never repeats an attribute.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cindervale>"
                             "<PARAM id=\"reverb_mix\" value=\"60\" value=\"1\"/>"
                             "<PARAM id=\"ns1\" value=\"80\"/></Cindervale>";
    // The header is correct, so only the duplicate attribute is wrong; the valid ns1 child after
    // it is not applied either, because the whole document is refused.
    const auto blob = rawBlob(text);

    CindervaleAudioProcessor p;
    const auto before = allValues(p);
    p.setStateInformation(blob.getData(), int(blob.getSize()));
    EXPECT_EQ(allValues(p), before);
}

TEST(State, TextThatIsNotUtf8ChangesNothing)
{
    // Lead bytes of four-byte sequences with no continuation bytes, just before the end: the
    // framework's XML reader used to step past the end of such text.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cindervale>"
                       "<PARAM id=\"ns1\" value=\"80\"/></Cinderva";
    // Sixty 0xf0 bytes split the closing tag.
    text.append(60, '\xf0');
    text += "le>";
    const auto blob = rawBlob(text);

    CindervaleAudioProcessor p;
    const auto before = allValues(p);
    p.setStateInformation(blob.getData(), int(blob.getSize()));
    // Nothing is taken from the broken text, not even the ns1 child before it.
    EXPECT_EQ(allValues(p), before);
}

TEST(State, LoadRules)
{
    CindervaleAudioProcessor p;
    // Both are set away from their defaults, so a defaulted parameter and an unchanged one can be
    // told apart.
    setParam(p, "output", -5.0f);
    setParam(p, "reverb_on", 0.0f);
    // A lowercase root, an index past the last item, a value out of range, a child without a value
    // and an unknown id.
    const auto blob = blobFromXml("<cindervale>"
                                  "<PARAM id=\"preset\" value=\"15\"/>"
                                  "<PARAM id=\"ns1\" value=\"250\"/>"
                                  "<PARAM id=\"reverb_on\"/>"
                                  "<PARAM id=\"mystery\" value=\"7\"/>"
                                  "</cindervale>");
    p.setStateInformation(blob.getData(), int(blob.getSize()));

    EXPECT_EQ(realValue(p, "preset"), 11.0f);   // limited to the last item
    EXPECT_EQ(realValue(p, "ns1"), 100.0f);     // limited to the range
    EXPECT_EQ(realValue(p, "reverb_on"), 1.0f); // no value: the default
    EXPECT_EQ(realValue(p, "output"), -5.0f);   // no child: unchanged

    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    const auto xml = juce::parseXML(xmlTextOf(saved));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "cindervale"); // the loaded spelling is kept
    // The unknown child is written back with its text untouched.
    auto* mystery = xml->getChildByAttribute("id", "mystery");
    ASSERT_NE(mystery, nullptr);
    EXPECT_EQ(mystery->getStringAttribute("value"), "7");
    // A parameter missing from the document is appended at the end.
    auto* last = xml->getChildElement(xml->getNumChildElements() - 1);
    ASSERT_NE(last, nullptr);
    // 12 is the four children loaded, mystery included, plus the eight parameters the document
    // lacked.
    EXPECT_EQ(xml->getNumChildElements(), 12);
    EXPECT_NE(xml->getChildByAttribute("id", "output"), nullptr);
    // Loaded children keep their place ahead of the appended ones.
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("id"), "preset");
}

TEST(State, FreshStateLoadsUnchangedIntoAnother)
{
    // b is changed first, so the equality below shows that the load overwrote it.
    CindervaleAudioProcessor a, b;
    setParam(b, "aggression", 90.0f);
    juce::MemoryBlock blob;
    a.getStateInformation(blob);
    b.setStateInformation(blob.getData(), int(blob.getSize()));
    juce::MemoryBlock blobB;
    b.getStateInformation(blobB);
    // The reloaded state saves to the very same bytes.
    EXPECT_EQ(blob, blobB);
    EXPECT_EQ(allValues(a), allValues(b));
}

TEST(State, ANonNumberFromTheHostIsSavedAsTheDefault)
{
    CindervaleAudioProcessor p;
    setParam(p, "output", -5.0f);
    // Passes NaN straight to the normalised setter, bypassing setParam's conversion.
    p.apvts.getParameter("quality")->setValueNotifyingHost(std::nanf(""));
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    const auto xml = juce::parseXML(xmlTextOf(blob));
    ASSERT_NE(xml, nullptr);
    // The NaN is written as the parameter's default, 25, while the other parameter keeps its real
    // value.
    EXPECT_EQ(xml->getChildByAttribute("id", "quality")->getDoubleAttribute("value"), 25.0);
    EXPECT_EQ(xml->getChildByAttribute("id", "output")->getDoubleAttribute("value"), -5.0);

    CindervaleAudioProcessor other;
    other.setStateInformation(blob.getData(), int(blob.getSize()));
    // Loading that blob gives a number, not NaN.
    EXPECT_EQ(realValue(other, "quality"), 25.0f);
}
