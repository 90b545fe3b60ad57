// State blocks from damaged or crafted projects, handed to the built bundle through JUCE's VST3
// hosting as a DAW reopening a project does: whatever the bytes, no crash, and a refused block
// changes nothing, neither a parameter nor the wrapper's bypass.

#include "MessagePump.h"
#include "StateBlocks.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuvoktest;

namespace
{
// An instance with every parameter away from its default and the bypass on, so that a block that
// got through would show.
std::unique_ptr<juce::AudioPluginInstance> editedInstance()
{
    auto p = loadZuvok();
    if (p == nullptr)
        return {};

    setPlain (*p, "mix", 0.75);
    setPlain (*p, "range", 5);
    setPlain (*p, "feedback", -0.5);
    if (auto* bypass = p->getBypassParameter())
        bypass->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    process (*p, buffer); // the host's parameter changes reach the component with a block
    return p;
}

// A state that would set "mix" to 1 if it got through.
juce::MemoryBlock mixState() { return xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>"); }
} // namespace

TEST (HostState, aSoundBlockRestoresTheStateAndTheBypass)
{
    auto source = editedInstance();
    auto target = loadZuvok();
    ASSERT_TRUE (source != nullptr && target != nullptr);

    const auto block = componentState (*source);
    ASSERT_GT (block.getSize(), 31u);
    setComponentState (*target, block);

    EXPECT_EQ (componentState (*target), block);
    EXPECT_EQ (findParameter (*target, "mix")->getCurrentValueAsText(), "+75 %");
    ASSERT_NE (target->getBypassParameter(), nullptr);
    EXPECT_EQ (target->getBypassParameter()->getValue(), 1.0f);

    // A trailer without private data, and a block without a trailer, carry the plug-in's state.
    for (const auto& plain : { withTrailer (mixState(), {}), mixState() })
    {
        auto p = loadZuvok();
        ASSERT_NE (p, nullptr);
        setComponentState (*p, plain);
        EXPECT_EQ (findParameter (*p, "mix")->getCurrentValueAsText(), "+100 %");
    }
}

TEST (HostState, craftedBlocksChangeNothing)
{
    juce::MemoryOutputStream manyChildren, deepArrays;
    manyChildren.writeString ("JUCEPrivateData");
    manyChildren.writeCompressedInt (0);
    manyChildren.writeCompressedInt (0x7fffffff); // storage for every child is reserved up front
    deepArrays.writeString ("JUCEPrivateData");
    deepArrays.writeCompressedInt (1);
    deepArrays.writeString ("Bypass");
    for (int i = 0; i < 200000; ++i)
    {
        deepArrays.writeCompressedInt (1); // a value of some bytes,
        deepArrays.writeByte (7); // an array,
        deepArrays.writeCompressedInt (1); // of one value
    }
    deepArrays.writeCompressedInt (1);
    deepArrays.writeByte (2);
    deepArrays.writeCompressedInt (0);

    // 17 bytes, then a trailer declaring 0x7FFFFFFF bytes of private data: 40 bytes in all.
    const auto overrun = withTrailer (juce::MemoryBlock (9), {}, 0x7fffffff);
    const auto bypassOff = bypassPrivateData (false);

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "private data size 0x7FFFFFFF in a 40-byte block", overrun },
        { "private data size one byte more than the block holds",
          withTrailer (mixState(), bypassOff, (juce::int64) (mixState().getSize() + bypassOff.getSize() + 1)) },
        { "private data 200,000 levels deep", withTrailer (mixState(), nestedPrivateData (200000)) },
        { "private data declaring 2^31 - 1 children", withTrailer (mixState(), manyChildren.getMemoryBlock()) },
        { "private data with arrays 200,000 levels deep", withTrailer (mixState(), deepArrays.getMemoryBlock()) },
        { "private data cut short", withTrailer (mixState(), juce::MemoryBlock (bypassOff.getData(), bypassOff.getSize() - 1)) },
        { "XML 30,000 levels deep", withTrailer (xmlStateBlock (nestedStateXml (30000)), bypassOff) },
        { "an internal entity used 250 times", withTrailer (xmlStateBlock (entityStateXml (250, 100 * 1024)), bypassOff) },
        { "a duplicate value attribute",
          withTrailer (xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\" value=\"-1\"/></ZUVOK>"), bypassOff) },
    };

    for (const auto& c : cases)
    {
        auto p = editedInstance();
        ASSERT_NE (p, nullptr);
        const auto before = componentState (*p);

        setComponentState (*p, c.block);

        EXPECT_EQ (componentState (*p), before) << c.name;
        EXPECT_EQ (findParameter (*p, "mix")->getCurrentValueAsText(), "+75 %") << c.name;
        EXPECT_EQ (p->getBypassParameter()->getValue(), 1.0f) << c.name;
    }
}

namespace
{
// The LV2 state as the host keeps it in a session (Turtle, from lilv), with the plug-in's state
// text replaced; the text is the only string literal in it that starts with a byte count and a dot.
std::string withStateText (const juce::MemoryBlock& session, const std::string& text)
{
    std::string turtle (static_cast<const char*> (session.getData()), session.getSize());
    while (! turtle.empty() && turtle.back() == '\0')
        turtle.pop_back();
    for (size_t open = turtle.find ('"'); open != std::string::npos; open = turtle.find ('"', open + 1))
    {
        const auto close = turtle.find ('"', open + 1);
        if (close == std::string::npos)
            break;
        const auto literal = turtle.substr (open + 1, close - open - 1);
        const auto dot = literal.find ('.');
        if (dot != std::string::npos && dot > 0 && literal.find_first_not_of ("0123456789") == dot)
            return turtle.substr (0, open + 1) + text + turtle.substr (close);
        open = close;
    }
    return {};
}

// "mix" as the plug-in itself holds it, read from its state text (the host's own value for an LV2
// parameter is its control port's).
double mixInPluginState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock session;
    p.getStateInformation (session);
    const auto values = parametersInLv2State (session);
    return values.count ("mix") != 0 ? values.at ("mix") : -100.0;
}

// The state text of the plug-in's own block for a document.
std::string stateTextOf (const std::string& xml) { return xmlStateBlock (xml).toBase64Encoding().toStdString(); }

// An LV2 host hands parameter changes over with the next block, and hears back about a restored
// state the same way.
void runABlock (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    process (p, silence);
}
} // namespace

// A session's LV2 state whose text is not sound, as a damaged or crafted session holds it: JUCE
// 7.0.5's client allocated whatever count the text starts with (-1 threw std::bad_alloc through the
// host, which ended jalv and made Ardour refuse the session; 2147483647 took 2 GiB). Now each is
// refused before decoding and changes nothing; the sound text of the same session still restores.
TEST (HostState, lv2StateTextsThatAreNotSoundChangeNothing)
{
    auto source = loadZuvok (HostFormat::lv2);
    ASSERT_NE (source, nullptr);
    // The session holds the control ports' values as well; they are those of the plug-in that
    // restores it, so only the state text could change anything.
    setPlain (*source, "mix", 0.75);
    runABlock (*source);
    juce::MemoryBlock session;
    source->getStateInformation (session);
    const auto mixText = stateTextOf ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>");
    const auto mixDigits = mixText.substr (mixText.find ('.'));
    ASSERT_FALSE (withStateText (session, mixText).empty()) << "no state text in the session";

    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        { "count -1", "-1" + mixDigits },
        { "count 4294967295", "4294967295" + mixDigits },
        { "a 20-digit count", "18446744073709551615" + mixDigits },
        { "count 2147483647", "2147483647" + mixDigits },
        { "a count beyond any state", "1000000" + mixDigits },
        { "a count one more than the text holds", std::to_string (std::stoul (mixText) + 1) + mixDigits },
        { "a count with a sign", "+" + mixText },
        { "a count with a leading zero", "0" + mixText },
        { "no count", mixDigits },
        { "no dot", mixText.substr (0, mixText.find ('.')) },
        { "a character outside the alphabet", mixText.substr (0, mixText.size() - 1) + "!" },
        { "one character missing", mixText.substr (0, mixText.size() - 1) },
        { "empty", "" },
        { "a sound text of a document the plug-in refuses", stateTextOf (nestedStateXml (30000)) },
    };

    for (const auto& c : cases)
    {
        auto p = loadZuvok (HostFormat::lv2);
        ASSERT_NE (p, nullptr);
        setPlain (*p, "mix", 0.75);
        runABlock (*p);
        const auto mixBefore = mixInPluginState (*p);
        ASSERT_NEAR (mixBefore, 0.75, 1e-6);

        const auto crafted = withStateText (session, c.text);
        p->setStateInformation (crafted.data(), (int) crafted.size());
        runABlock (*p);

        EXPECT_EQ (mixInPluginState (*p), mixBefore) << c.name;
        juce::MemoryBlock after;
        p->getStateInformation (after);
        EXPECT_GT (after.getSize(), 0u) << c.name;
    }

    auto p = loadZuvok (HostFormat::lv2);
    ASSERT_NE (p, nullptr);
    setPlain (*p, "mix", 0.75);
    runABlock (*p);
    const auto sound = withStateText (session, mixText);
    p->setStateInformation (sound.data(), (int) sound.size());
    runABlock (*p);
    EXPECT_NEAR (mixInPluginState (*p), 1.0, 1e-6);
}

// A normalised value that is not a finite number, sent by a VST3 host to every parameter and to
// the wrapper's own Bypass, through the edit controller and in process(): it landed in every
// parameter but DELAY RANGE and BUTTON JAM and in the saved state (which then restored as "keep the
// current value"), and a NaN Bypass silenced the output. Now it changes nothing.
TEST (HostState, vst3ValuesThatAreNotFiniteNumbersChangeNothing)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        auto p = loadZuvok();
        ASSERT_NE (p, nullptr);
        setPlain (*p, "feedback", 0.25);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        process (*p, buffer);
        const auto before = parametersInStateText (componentState (*p).toBase64Encoding());
        ASSERT_EQ (before.size(), (size_t) zuvok::numParameters);

        for (auto* param : p->getParameters())
            param->setValue (bad);
        process (*p, buffer);
        pumpMessages (200); // the host hands values to the edit controller from its message thread
        process (*p, buffer);

        EXPECT_EQ (parametersInStateText (componentState (*p).toBase64Encoding()), before) << bad;

        // DEFAULT passes the input through: the output is the input, not silence.
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin ((float) i * 0.05f));
        juce::AudioBuffer<float> input (buffer);
        process (*p, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << bad << ", channel " << ch << ", sample " << i;
    }
}
