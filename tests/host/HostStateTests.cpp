// State blocks from damaged or crafted projects, handed to the built bundle through JUCE's VST3
// hosting as a DAW reopening a project does: whatever the bytes, no crash, and a refused block
// changes nothing, neither a parameter nor the wrapper's bypass.

#include "StateBlocks.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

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
