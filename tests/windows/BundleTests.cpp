// The Windows bundle as a Windows host sees it, under Wine: what the factory reports, the module
// description beside it, and the ten parameters.

#include "Vst3ClassIds.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

using namespace zuvoktest;

TEST (WindowsBundle, theFactoryDescribesTheEffectAsTheModuleInfoDoes)
{
    const auto d = describe();
    ASSERT_NE (d, nullptr) << "no plug-in found in " << identifierOf (HostFormat::vst3);
    EXPECT_EQ (d->name, "ZUVOK");
    EXPECT_EQ (d->manufacturerName, "PLIMO Audio Research");
    EXPECT_EQ (d->category, "Fx|Delay");
    EXPECT_EQ (d->version, ZUVOK_VERSION);
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);

    // Hosts that read Contents/Resources/moduleinfo.json instead of loading the module see the same.
    const auto text = bundle().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    const auto info = juce::JSON::parse (text);
    ASSERT_TRUE (info.isObject()) << text;
    EXPECT_EQ (info["Name"].toString(), d->name);
    EXPECT_EQ (info["Version"].toString(), d->version);
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), d->manufacturerName);
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), 2);
    const auto& component = classes->getReference (0);
    EXPECT_EQ (component["Category"].toString(), "Audio Module Class");
    EXPECT_EQ (hashOfClassId (component["CID"].toString().toStdString()), d->deprecatedUid);
    EXPECT_EQ (component["Name"].toString(), d->name);
    EXPECT_EQ (component["Vendor"].toString(), d->manufacturerName);
    EXPECT_EQ (component["Version"].toString(), d->version);
    juce::StringArray subCategories;
    for (const auto& s : *component["Sub Categories"].getArray())
        subCategories.add (s.toString());
    EXPECT_EQ (subCategories.joinIntoString ("|"), d->category);
    EXPECT_EQ (classes->getReference (1)["Category"].toString(), "Component Controller Class");
}

TEST (WindowsBundle, tenParametersInTheTablesOrderWithTheirDefaults)
{
    auto p = loadZuvok();
    ASSERT_NE (p, nullptr);
    // The host may add its own after the plug-in's ten (JUCE's Windows VST3 host lists one more).
    const auto& params = p->getParameters();
    ASSERT_GE (params.size(), zuvok::numParameters);
    for (int i = zuvok::numParameters; i < params.size(); ++i)
        std::cout << "host parameter beyond the ten: " << params[i]->getName (64) << std::endl;
    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterTable[i];
        EXPECT_EQ (params[i]->getName (64), info.name);
        EXPECT_NEAR (params[i]->getValue(), zuvok::normalise (info, info.defaultValue), 1e-6f) << info.id;
        EXPECT_NEAR (params[i]->getDefaultValue(), zuvok::normalise (info, info.defaultValue), 1e-6f) << info.id;
    }
    EXPECT_EQ (findParameter (*p, "range")->getCurrentValueAsText(), "DOUBLE");
    EXPECT_EQ (findParameter (*p, "mix")->getCurrentValueAsText(), "SOURCE");
    setPlain (*p, "factor", 0.5);
    EXPECT_EQ (findParameter (*p, "factor")->getCurrentValueAsText(), "x 0.50");
}
