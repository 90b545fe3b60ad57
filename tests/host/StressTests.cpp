// The built bundle under load: many instances, hostile automation, block sizes, rates, layouts and
// input; and several processes constructing instances while the factory preset files are read.

#include "MemoryUse.h"
#include "plugin/BlockLength.h"
#include "TemporaryHome.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

using namespace zuvoktest;

namespace
{
constexpr int maxBlock = 8192;

// The wet path may add at most this much to what the dry path carries.
constexpr float outputBound = 16.0f;

struct Layout
{
    int in, out;
};

constexpr Layout layouts[] = { { 1, 1 }, { 1, 2 }, { 2, 2 } };
constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int announcedSizes[] = { 32, 64, 256, 512, 1024, 4096, 8192 };

const float hostileSamples[] = { std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 1.0e30f,
                                 -1.0e30f,
                                 std::numeric_limits<float>::denorm_min(),
                                 -1.0e-40f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest() };

struct Slot
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Layout layout {};
    double rate = 0.0;
    int announced = 0;
    juce::Random random;
    juce::AudioBuffer<float> buffer { 2, maxBlock };
    juce::AudioBuffer<float> input { 2, maxBlock };
    std::int64_t blocks = 0, samples = 0, hostile = 0;
};

bool prepare (juce::AudioPluginInstance& p, Layout layout, double rate, int announced)
{
    p.releaseResources();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.in));
    buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.out));
    if (! p.setBusesLayout (buses))
        return false;
    p.setRateAndBufferSizeDetails (rate, announced);
    p.prepareToPlay (rate, announced);
    return true;
}

// Mostly short and medium blocks, with the edges (1, 8192, around the announced size) often.
int nextBlockSize (juce::Random& r, int announced, int largest)
{
    int n = 0;
    switch (r.nextInt (8))
    {
        case 0: n = 1; break;
        case 1: n = largest; break;
        case 2: n = announced + r.nextInt (3) - 1; break;
        default: n = (int) std::exp (r.nextDouble() * std::log ((double) largest)); break;
    }
    return juce::jlimit (1, largest, n);
}

// Noise with hostile values scattered through it; some blocks are wholly denormal or wholly silent.
std::int64_t fillHostile (juce::AudioBuffer<float>& input, int numSamples, juce::Random& r)
{
    std::int64_t hostile = 0;
    const int kind = r.nextInt (10);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        auto* d = input.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            if (kind == 0)
                d[i] = (r.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (1 + r.nextInt (1000));
            else if (kind == 1)
                d[i] = 0.0f;
            else
                d[i] = (r.nextFloat() * 2.0f - 1.0f) * (kind == 2 ? 1.0f : 0.5f);

            if (kind >= 2 && r.nextInt (97) == 0)
            {
                d[i] = hostileSamples[r.nextInt ((int) std::size (hostileSamples))];
                ++hostile;
            }
        }
    }
    return hostile;
}

void automateEverything (juce::AudioPluginInstance& p, juce::Random& r)
{
    for (int i = 0; i < zuvok::numParameters; ++i)
        if (auto* param = findParameter (p, zuvok::parameterTable[i].id))
            param->setValue (r.nextFloat());
}

// Finite, and the plug-in adds at most the bound to the dry signal it was given (a non-finite
// input sample has no dry share, the plug-in must drop it).
testing::AssertionResult saneOutput (const Slot& s, int numSamples)
{
    for (int ch = 0; ch < s.layout.out; ++ch)
    {
        const auto* out = s.buffer.getReadPointer (ch);
        const auto* dry = s.input.getReadPointer (juce::jmin (ch, s.layout.in - 1));
        for (int i = 0; i < numSamples; ++i)
        {
            // A float rounding's worth of room on the dry share, which may be as large as FLT_MAX.
            const double dryShare = std::isfinite (dry[i]) ? std::abs ((double) dry[i]) * (1.0 + 1.0e-6) : 0.0;
            if (! std::isfinite (out[i]) || std::abs ((double) out[i]) >= outputBound + dryShare)
                return testing::AssertionFailure()
                       << "output " << out[i] << " for input " << dry[i] << " at channel " << ch << " sample " << i
                       << " of a " << numSamples << "-sample block; layout " << s.layout.in << "->" << s.layout.out
                       << ", rate " << s.rate << ", announced " << s.announced << ", block " << s.blocks;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult runBlock (Slot& s, int largest)
{
    const int n = nextBlockSize (s.random, s.announced, largest);
    s.hostile += fillHostile (s.input, n, s.random);
    const int channels = juce::jmax (s.layout.in, s.layout.out);
    for (int ch = 0; ch < channels; ++ch)
        s.buffer.copyFrom (ch, 0, s.input, ch, 0, n);

    automateEverything (*s.plugin, s.random);
    juce::AudioBuffer<float> view (s.buffer.getArrayOfWritePointers(), channels, n);
    process (*s.plugin, view);
    ++s.blocks;
    s.samples += n;
    return saneOutput (s, n);
}

// After the abuse, default settings with the wet path alone still give a clean echo of a sine:
// no state left poisoned by what went before.
testing::AssertionResult stillEchoes (Slot& s)
{
    for (const auto& info : zuvok::parameterTable)
        findParameter (*s.plugin, info.id)->setValue (zuvok::normalise (info, info.defaultValue));
    findParameter (*s.plugin, "mix")->setValue (1.0f);

    const int total = (int) (0.5 * s.rate);
    const int channels = juce::jmax (s.layout.in, s.layout.out);
    double sumSquares = 0.0;
    int counted = 0;
    for (int start = 0; start < total; start += s.announced)
    {
        const int n = juce::jmin (s.announced, total - start);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                s.buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (start + i) / s.rate));

        juce::AudioBuffer<float> view (s.buffer.getArrayOfWritePointers(), channels, n);
        process (*s.plugin, view);
        for (int ch = 0; ch < s.layout.out; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float v = s.buffer.getSample (ch, i);
                if (! std::isfinite (v) || std::abs (v) >= outputBound)
                    return testing::AssertionFailure() << "output " << v << " at rate " << s.rate;
                if (start + i >= total / 2)
                {
                    sumSquares += (double) v * v;
                    ++counted;
                }
            }
    }
    const double rms = std::sqrt (sumSquares / juce::jmax (1, counted));
    if (rms < 0.05)
        return testing::AssertionFailure() << "wet output rms " << rms << " at rate " << s.rate << ", layout "
                                           << s.layout.in << "->" << s.layout.out;
    return testing::AssertionSuccess();
}

std::vector<Slot> loadSixteen (std::uint64_t seed)
{
    std::vector<Slot> slots (16);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& s = slots[i];
        s.layout = layouts[i % std::size (layouts)];
        s.rate = sampleRates[i % std::size (sampleRates)];
        s.announced = announcedSizes[i % std::size (announcedSizes)];
        s.random.setSeed ((juce::int64) (seed * 1000 + i));
        s.plugin = loadZuvok (s.rate, s.announced, s.layout.in, s.layout.out);
    }
    return slots;
}

void printFigures (const char* what, const std::vector<Slot>& slots)
{
    std::int64_t blocks = 0, samples = 0, hostile = 0;
    for (const auto& s : slots)
    {
        blocks += s.blocks;
        samples += s.samples;
        hostile += s.hostile;
    }
    std::cout << "[ figures  ] " << what << ": " << slots.size() << " instances, " << blocks << " blocks, "
              << samples << " sample frames, " << hostile << " hostile input samples" << std::endl;
}
} // namespace

// Block sizes run from 1 up to each instance's announced size (up to 8192); longer blocks are the
// disabled test below.

// All sixteen on the message thread, one block each in turn; every few rounds one of them is
// released and prepared again with another rate, announced size and layout.
TEST (Stress, sixteenInstancesRoundRobinWithHostileInputAndAutomation)
{
    auto slots = loadSixteen (1);
    for (const auto& s : slots)
        ASSERT_NE (s.plugin, nullptr) << "could not load " << bundle().getFullPathName();

    juce::Random cycles (77);
    constexpr int rounds = 1000;
    for (int round = 0; round < rounds; ++round)
    {
        for (auto& s : slots)
            ASSERT_TRUE (runBlock (s, s.announced));

        if (round % 4 == 3)
        {
            auto& s = slots[(size_t) cycles.nextInt ((int) slots.size())];
            s.layout = layouts[cycles.nextInt ((int) std::size (layouts))];
            s.rate = sampleRates[cycles.nextInt ((int) std::size (sampleRates))];
            s.announced = announcedSizes[cycles.nextInt ((int) std::size (announcedSizes))];
            ASSERT_TRUE (prepare (*s.plugin, s.layout, s.rate, s.announced));
        }
    }
    printFigures ("round robin", slots);

    for (auto& s : slots)
        EXPECT_TRUE (stillEchoes (s));
}

// Hosts process from their own audio threads: two threads, eight instances each.
TEST (Stress, twoAudioThreadsDrivingEightInstancesEach)
{
    auto slots = loadSixteen (2);
    for (const auto& s : slots)
        ASSERT_NE (s.plugin, nullptr);

    std::array<std::string, 2> failures;
    auto drive = [&] (size_t first, std::string& failure)
    {
        for (int round = 0; round < 1000 && failure.empty(); ++round)
            for (size_t i = first; i < first + 8 && failure.empty(); ++i)
                if (auto result = runBlock (slots[i], slots[i].announced); ! result)
                    failure = result.message();
    };

    std::thread a (drive, (size_t) 0, std::ref (failures[0]));
    std::thread b (drive, (size_t) 8, std::ref (failures[1]));
    a.join();
    b.join();

    EXPECT_EQ (failures[0], "");
    EXPECT_EQ (failures[1], "");
    printFigures ("two threads", slots);

    for (auto& s : slots)
        EXPECT_TRUE (stillEchoes (s));
}

// A block longer than the announced size, with the dry path alone: each channel must come back as
// it went in, over the whole block. JUCE 7.0.5's VST3 wrapper copies the host's input into scratch
// buffers sized to the announced block, so the left channel's tail was overwritten by the right one
// and the copy ran past the allocation; the adjusted wrapper (cmake/ZuvokVst3Wrapper.cmake) cuts
// such a block into pieces of the announced size.
TEST (Stress, blocksLongerThanAnnouncedKeepEachChannelIntact)
{
    auto p = loadZuvok (48000.0, 512, 2, 2);
    ASSERT_NE (p, nullptr);
    setPlain (*p, "mix", 0.0);

    for (int n : { 512, 513, 1024, 2048, 8192 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, 0.25f);
            buffer.setSample (1, i, -0.5f);
        }
        process (*p, buffer);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float wanted = ch == 0 ? 0.25f : -0.5f;
            int firstWrong = -1;
            for (int i = 0; i < n && firstWrong < 0; ++i)
                if (buffer.getSample (ch, i) != wanted)
                    firstWrong = i;
            EXPECT_EQ (firstWrong, -1) << "channel " << ch << " of a " << n << "-sample block (announced 512) holds "
                                       << buffer.getSample (ch, juce::jmax (0, firstWrong));
        }
    }
}

namespace
{
// Noise at the echo's settings through `whole` in one block and through `pieces` in blocks of
// `pieceLength`: the same output, sample for sample, with the whole signal path running.
void expectOneBlockSoundsLikePieces (juce::AudioPluginInstance& whole, juce::AudioPluginInstance& pieces, int length, int pieceLength)
{
    for (auto* p : { &whole, &pieces })
    {
        setPlain (*p, "mix", 0.5);
        setPlain (*p, "feedback", 0.6);
        setPlain (*p, "range", 4);
    }

    juce::AudioBuffer<float> a (2, length);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            a.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> b (a);

    process (whole, a);
    for (int start = 0; start < length; start += pieceLength)
    {
        juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), 2, start, juce::jmin (pieceLength, length - start));
        process (pieces, block);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}
} // namespace

// The pieces of a longer block are processed as the host would have sent them in announced-size
// blocks.
TEST (Stress, aLongerBlockSoundsLikeTheSameAudioInAnnouncedBlocks)
{
    auto whole = loadZuvok (48000.0, 512, 2, 2);
    auto pieces = loadZuvok (48000.0, 512, 2, 2);
    ASSERT_TRUE (whole != nullptr && pieces != nullptr);
    expectOneBlockSoundsLikePieces (*whole, *pieces, 5 * 512 + 77, 512);
}

// A host announcing a huge maximum block: the wrapper and the processor sized their storage by it
// (10^8 samples took 2.4 GB). Storage now stops at a fixed length, and a block longer than that
// runs in pieces that sound exactly like the same audio sent in blocks of that length.
TEST (Stress, aHugeAnnouncedBlockTakesBoundedStorageAndSoundsTheSame)
{
    const auto residentBefore = residentBytes();
    auto huge = loadZuvok (48000.0, 100000000, 2, 2);
    ASSERT_NE (huge, nullptr);
    const auto grown = residentBytes() - residentBefore;
    EXPECT_LT (grown, instanceBytesBound) << "announcing 10^8 samples took " << (grown >> 20) << " MB";

    constexpr int piece = zuvok::blocks::maxPrepared;
    auto reference = loadZuvok (48000.0, piece, 2, 2);
    ASSERT_NE (reference, nullptr);
    expectOneBlockSoundsLikePieces (*huge, *reference, 3 * piece + 100, piece);
}

//==================================================================================================
// Factory preset files under concurrent construction

namespace
{
const char* const factoryFileNames[] = { "DEFAULT.zuvok", "ALL BUTTONS IN.zuvok", "NO BUTTONS LIMITER.zuvok" };

// Set in the children this test starts: the HOME to share and the moment to begin.
constexpr const char* raceHomeVariable = "ZUVOK_PRESET_RACE_HOME";
constexpr const char* raceStartVariable = "ZUVOK_PRESET_RACE_START_MS";
constexpr int raceChildren = 4;
constexpr int raceMilliseconds = 2500;

juce::File presetDirectoryUnder (const juce::File& home)
{
    return home.getChildFile (".config/PLIMO/ZUVOK/presets");
}

std::unique_ptr<juce::AudioPluginInstance> construct (const juce::PluginDescription& d)
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (d, 48000.0, 512, error);
}
} // namespace

// Only does something when started by the test below: constructs and destroys instances in a
// loop, from the same moment as the other children, in the shared HOME.
TEST (FactoryPresetRace, child)
{
    const char* home = std::getenv (raceHomeVariable);
    const char* start = std::getenv (raceStartVariable);
    if (home == nullptr || start == nullptr)
        GTEST_SKIP() << "runs only as a child of FactoryPresetRace.neverATornOrPartialFile";

    setenv ("HOME", home, 1);
    auto description = describe();
    ASSERT_NE (description, nullptr);

    const auto startAt = (juce::int64) std::atoll (start);
    while (juce::Time::currentTimeMillis() < startAt)
        juce::Thread::sleep (1);

    // A few at least, however late a busy machine started this child.
    int constructions = 0;
    while (juce::Time::currentTimeMillis() < startAt + raceMilliseconds || constructions < 3)
    {
        ASSERT_NE (construct (*description), nullptr);
        ++constructions;
    }
    std::cout << "constructions=" << constructions << std::endl;
}

// Children construct instances at the same moment while this process deletes the factory files
// (so they are written again) and reads them: a read finds a file absent or whole, never torn.
TEST (FactoryPresetRace, neverATornOrPartialFile)
{
    // The shipped bytes, as an instance writes them into an empty directory.
    const auto referenceHome = zuvoktest::uniqueTemporaryDirectory ("zuvok-race-reference");
    const auto raceHome = zuvoktest::uniqueTemporaryDirectory ("zuvok-race-home");

    auto description = describe();
    ASSERT_NE (description, nullptr);

    std::array<juce::MemoryBlock, 3> expected;
    {
        ScopedHome home (referenceHome);
        ASSERT_NE (construct (*description), nullptr);
    }
    for (size_t f = 0; f < expected.size(); ++f)
        ASSERT_TRUE (presetDirectoryUnder (referenceHome).getChildFile (factoryFileNames[f]).loadFileAsData (expected[f]))
            << factoryFileNames[f];

    ASSERT_EQ (expected[0].getSize(), 340u);
    EXPECT_EQ (expected[0].toString().substring (expected[0].toString().length() - 2), "\r\n");

    // Children start together a little after they are all launched; the directory does not exist yet,
    // so they also race to create it.
    const auto startAt = juce::Time::currentTimeMillis() + 1500;
    setenv (raceHomeVariable, raceHome.getFullPathName().toRawUTF8(), 1);
    setenv (raceStartVariable, juce::String (startAt).toRawUTF8(), 1);

    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (int c = 0; c < raceChildren; ++c)
    {
        children.push_back (std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE (children.back()->start (juce::StringArray { self, "--gtest_filter=FactoryPresetRace.child" }));
    }
    unsetenv (raceHomeVariable);
    unsetenv (raceStartVariable);

    const auto dir = presetDirectoryUnder (raceHome);
    std::int64_t reads = 0, whole = 0, absent = 0, deletions = 0;
    std::vector<std::string> torn;
    juce::Random random (5);

    while (juce::Time::currentTimeMillis() < startAt)
        juce::Thread::sleep (1);

    // For the race's time, and on while any child still constructs (a busy machine starts them late).
    const auto anyChildRunning = [&children]
    {
        return std::any_of (children.begin(), children.end(), [] (const auto& child) { return child->isRunning(); });
    };
    const auto giveUpAt = startAt + 60000;
    while ((juce::Time::currentTimeMillis() < startAt + raceMilliseconds || anyChildRunning())
           && juce::Time::currentTimeMillis() < giveUpAt && torn.size() < 5)
    {
        for (size_t f = 0; f < expected.size(); ++f)
        {
            const auto file = dir.getChildFile (factoryFileNames[f]);
            juce::MemoryBlock read;
            ++reads;
            if (! file.loadFileAsData (read))
                ++absent;
            else if (read == expected[f])
                ++whole;
            else
                torn.push_back (std::string (factoryFileNames[f]) + ": " + std::to_string (read.getSize()) + " bytes \""
                                + read.toString().toStdString() + "\"");
        }

        // Now and then a file goes, so the next construction writes it again.
        if (random.nextInt (64) == 0 && dir.getChildFile (factoryFileNames[random.nextInt (3)]).deleteFile())
            ++deletions;
    }

    int constructions = 0;
    for (auto& child : children)
    {
        EXPECT_TRUE (child->waitForProcessToFinish (30000));
        const auto output = child->readAllProcessOutput();
        EXPECT_EQ (child->getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        constructions += output.fromFirstOccurrenceOf ("constructions=", false, false).getIntValue();
    }

    std::cout << "[ figures  ] preset race: " << raceChildren << " processes, " << constructions << " constructions, "
              << reads << " reads (" << whole << " whole, " << absent << " absent), " << deletions << " deletions"
              << std::endl;

    EXPECT_TRUE (torn.empty()) << torn.size() << " torn reads, first: " << (torn.empty() ? "" : torn.front());
    EXPECT_GT (whole, 0);
    EXPECT_GT (constructions, raceChildren);

    // Once everyone is done, one more instance leaves exactly the three files and no temporaries.
    {
        ScopedHome home (raceHome);
        EXPECT_NE (construct (*description), nullptr);
    }
    const auto left = dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
    const auto all = dir.findChildFiles (juce::File::findFilesAndDirectories, false);
    EXPECT_EQ (left.size(), 3);
    EXPECT_EQ (all.size(), 3) << "temporary files left behind";
    for (size_t f = 0; f < expected.size(); ++f)
    {
        juce::MemoryBlock read;
        EXPECT_TRUE (dir.getChildFile (factoryFileNames[f]).loadFileAsData (read) && read == expected[f]) << factoryFileNames[f];
    }

    referenceHome.deleteRecursively();
    raceHome.deleteRecursively();
}
