// The VST3 bundle's Contents/Resources/moduleinfo.json, which hosts read instead of loading the
// binary: it is written from the facts the factory is compiled from, so it is checked against the
// factory of the built binary, loaded as a host loads it, and against the SDK reader's rules.

#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <set>

using namespace zuvoktest;

namespace
{
juce::var readModuleInfo()
{
    const auto file = bundle().getChildFile ("Contents/Resources/moduleinfo.json");
    if (! file.existsAsFile())
        return {};
    return juce::JSON::parse (file.loadFileAsString());
}

juce::String hexOf (const Steinberg::TUID id)
{
    juce::String hex;
    for (int i = 0; i < 16; ++i)
        hex << juce::String::toHexString ((int) (unsigned char) id[i]).paddedLeft ('0', 2).toUpperCase();
    return hex;
}

// What the built binary's factory reports, asked as a host asks: ModuleEntry, then GetPluginFactory.
struct FactoryReport
{
    Steinberg::PFactoryInfo info {};
    std::vector<Steinberg::PClassInfo2> classes;
    bool loaded = false;
};

FactoryReport askTheFactory()
{
    FactoryReport report;
    const auto binary = juce::File (ZUVOK_VST3_BINARY_DIR).getChildFile ("ZUVOK.so");
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return report;

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    if (entry != nullptr && exit != nullptr && getFactory != nullptr && entry (handle))
    {
        if (auto* factory = getFactory())
        {
            Steinberg::IPluginFactory2* factory2 = nullptr;
            if (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) == Steinberg::kResultOk)
            {
                report.loaded = factory2->getFactoryInfo (&report.info) == Steinberg::kResultOk;
                for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
                {
                    Steinberg::PClassInfo2 info {};
                    report.loaded = report.loaded && factory2->getClassInfo2 (i, &info) == Steinberg::kResultOk;
                    report.classes.push_back (info);
                }
                factory2->release();
            }
            factory->release();
        }
        exit();
    }
    dlclose (handle);
    return report;
}

// The SDK's reader refuses a file with a key it does not know or without one it requires.
void expectKeys (const juce::var& object, const std::set<juce::String>& required, const std::set<juce::String>& optional, const juce::String& where)
{
    auto* dynamic = object.getDynamicObject();
    ASSERT_NE (dynamic, nullptr) << where << " is not an object";
    for (const auto& property : dynamic->getProperties())
    {
        const auto key = property.name.toString();
        EXPECT_TRUE (required.count (key) + optional.count (key) == 1) << where << ": a key the SDK does not read: " << key;
    }
    for (const auto& key : required)
        EXPECT_TRUE (dynamic->hasProperty (key)) << where << ": no " << key;
}
} // namespace

TEST (Vst3ModuleInfo, isWhatTheSdkReaderTakes)
{
    const auto info = readModuleInfo();
    ASSERT_TRUE (info.isObject()) << "no moduleinfo.json in " << bundle().getFullPathName() << ", or not JSON";

    expectKeys (info, { "Name", "Version", "Factory Info", "Classes" }, { "Compatibility" }, "the file");
    expectKeys (info["Factory Info"], { "Vendor", "URL", "E-Mail", "Flags" }, {}, "Factory Info");
    expectKeys (info["Factory Info"]["Flags"], {}, { "Classes Discardable", "Component Non Discardable", "Unicode" }, "Flags");
    ASSERT_TRUE (info["Classes"].isArray());
    for (const auto& c : *info["Classes"].getArray())
    {
        expectKeys (c, { "CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Class Flags", "Cardinality" },
                    { "Sub Categories", "Snapshots" }, "a class");
        EXPECT_TRUE (c["CID"].toString().containsOnly ("0123456789ABCDEF") && c["CID"].toString().length() == 32) << c["CID"].toString();
        EXPECT_TRUE (c["Class Flags"].isInt() || c["Class Flags"].isInt64());
        EXPECT_TRUE (c["Cardinality"].isInt() || c["Cardinality"].isInt64());
    }
    EXPECT_EQ (info["Name"].toString(), bundle().getFileNameWithoutExtension());
}

TEST (Vst3ModuleInfo, namesWhatTheFactoryReports)
{
    const auto info = readModuleInfo();
    ASSERT_TRUE (info.isObject());
    const auto report = askTheFactory();
    ASSERT_TRUE (report.loaded) << "the built factory could not be asked";

    const auto& factoryInfo = info["Factory Info"];
    EXPECT_EQ (factoryInfo["Vendor"].toString(), juce::String (report.info.vendor));
    EXPECT_EQ (factoryInfo["URL"].toString(), juce::String (report.info.url));
    EXPECT_EQ (factoryInfo["E-Mail"].toString(), juce::String (report.info.email));
    const struct { const char* key; Steinberg::int32 flag; } flags[] = {
        { "Classes Discardable", Steinberg::PFactoryInfo::kClassesDiscardable },
        { "Component Non Discardable", Steinberg::PFactoryInfo::kComponentNonDiscardable },
        { "Unicode", Steinberg::PFactoryInfo::kUnicode },
    };
    for (const auto& f : flags)
        EXPECT_EQ ((bool) factoryInfo["Flags"][f.key], (report.info.flags & f.flag) != 0) << f.key;

    // The same classes in the same order, each fact the same.
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ ((size_t) classes->size(), report.classes.size());
    for (size_t i = 0; i < report.classes.size(); ++i)
    {
        const auto& written = classes->getReference ((int) i);
        const auto& reported = report.classes[i];
        SCOPED_TRACE (reported.category);
        EXPECT_EQ (written["CID"].toString(), hexOf (reported.cid));
        EXPECT_EQ (written["Category"].toString(), juce::String (reported.category));
        EXPECT_EQ (written["Name"].toString(), juce::String (reported.name));
        EXPECT_EQ (written["Vendor"].toString(), juce::String (reported.vendor));
        EXPECT_EQ (written["Version"].toString(), juce::String (reported.version));
        EXPECT_EQ (written["SDKVersion"].toString(), juce::String (reported.sdkVersion));
        EXPECT_EQ ((juce::int64) written["Class Flags"], (juce::int64) reported.classFlags);
        EXPECT_EQ ((juce::int64) written["Cardinality"], (juce::int64) reported.cardinality);

        juce::StringArray subCategories;
        if (const auto* array = written["Sub Categories"].getArray())
            for (const auto& s : *array)
                subCategories.add (s.toString());
        EXPECT_EQ (subCategories.joinIntoString ("|"), juce::String (reported.subCategories));
    }

    // The module's version is the plug-in's, and a DAW loading it through JUCE sees the same one.
    ASSERT_FALSE (report.classes.empty());
    EXPECT_EQ (info["Version"].toString(), juce::String (report.classes[0].version));
    const auto description = describe (HostFormat::vst3);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (info["Version"].toString(), description->version);
}
