// The signal path through the built bundle, loaded and driven the way a DAW does it.

#include "Signals.h"
#include "HostFormats.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace zuvoktest;

namespace
{
using HostSettings = std::initializer_list<std::pair<const char*, double>>;

// A loaded instance with its parameters set like a host sets them, then a silent pre-roll: the
// parameter changes arrive with the first block, and the silence bypass lets every ramp jump to
// its target, so the material starts from settled controls.
struct HostedZuvok
{
    explicit HostedZuvok (HostSettings settings, double sampleRate = 48000.0, int inputs = 2, int outputs = 2,
                          HostFormat format = HostFormat::vst3)
        : instance (loadZuvok (format, sampleRate, blockSize, inputs, outputs)), channels (std::max (inputs, outputs))
    {
        if (instance == nullptr)
            return;
        for (const auto& s : settings)
            setPlain (*instance, s.first, s.second);
        juce::AudioBuffer<float> silence (channels, blockSize);
        for (int i = 0; i < 4; ++i)
        {
            silence.clear();
            zuvoktest::process (*instance, silence);
        }
    }

    // The whole buffer in blocks, as a host sends it.
    void run (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (blockSize, buffer.getNumSamples() - start));
            zuvoktest::process (*instance, block);
        }
    }

    juce::AudioBuffer<float> process (const std::vector<float>& mono)
    {
        auto buffer = bufferOf (mono, channels);
        run (buffer);
        return buffer;
    }

    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int channels;
};

// A short tone burst: enough energy to read echoes well above the codec's idle noise.
std::vector<float> burst (int numSamples, double sampleRate = 48000.0)
{
    auto s = std::vector<float> ((size_t) numSamples, 0.0f);
    const auto tone = sine (1000.0, 0.5, 96, sampleRate);
    std::copy (tone.begin(), tone.end(), s.begin());
    return s;
}

double correlation (const float* a, const float* b, int n)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb + 1e-30);
}
} // namespace

// The signal path as each format's host drives it.
using EngineFormats = HostFormats;
ZUVOK_FOR_EACH_FORMAT (EngineFormats);

TEST_P (EngineFormats, anImpulseComesBackAfterTheDelay)
{
    struct Row
    {
        double sampleRate, factor;
        int echoAt;
    };
    const Row rows[] = {
        { 48000.0, 1.0, 3072 },  // "DOUBLE" at 250 kHz: 64 ms
        { 48000.0, 0.5, 1536 },  // 500 kHz: 32 ms
        { 96000.0, 1.0, 6144 },
        { 44100.0, 1.0, 2822 },
    };

    for (const auto& r : rows)
    {
        HostedZuvok z ({ { "mix", 1.0 }, { "sim_stereo", 0.0 }, { "factor", r.factor } }, r.sampleRate, 2, 2, format());
        ASSERT_NE (z.instance, nullptr);
        const auto out = z.process (impulse (0, 0.5f, 2 * r.echoAt + 1000));
        const float* d = out.getReadPointer (0);

        const int peak = peakIndex (d, 64, out.getNumSamples());
        int onset = 64;
        while (std::abs (d[onset]) < 0.25f * std::abs (d[peak]))
            ++onset;
        EXPECT_NEAR (onset, r.echoAt, 0.0001 * r.sampleRate) << r.sampleRate << " " << r.factor; // 0.1 ms
        EXPECT_LT (rms (d, 64, r.echoAt - 16), 0.002) << "nothing before the echo";
    }
}

TEST (EngineHost, feedbackRepeatsDecayAndNegativeFeedbackInvertsThem)
{
    constexpr int period = 3072;
    auto echoes = [&] (double feedback) {
        HostedZuvok z ({ { "mix", 1.0 }, { "sim_stereo", 0.0 }, { "feedback", feedback } });
        return z.process (burst (5 * period));
    };
    const auto positive = echoes (1.0);
    const auto negative = echoes (-1.0);

    auto window = [&] (const juce::AudioBuffer<float>& b, int repeat) { return b.getReadPointer (0, repeat * period); };
    constexpr int len = 600;

    double previous = 1.0;
    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        const double level = rms (window (positive, repeat), 0, len);
        EXPECT_GT (level, 0.002) << repeat;
        EXPECT_LT (level, previous) << repeat;
        previous = level;

        // The first echo has not been round the loop; every further one flips with the feedback.
        const double c = correlation (window (positive, repeat), window (negative, repeat), len);
        if (repeat % 2 == 1)
            EXPECT_GT (c, 0.9) << repeat;
        else
            EXPECT_LT (c, -0.9) << repeat;
    }
}

TEST (EngineHost, infiniteRepeatLoopsTheRingAndKeepsNewInputOut)
{
    constexpr int period = 3072, loops = 12;
    HostedZuvok z ({ { "mix", 1.0 }, { "sim_stereo", 0.0 } });

    auto buffer = bufferOf (burst (period * loops));
    juce::AudioBuffer<float> before (buffer.getArrayOfWritePointers(), 2, 0, 1024);
    z.run (before);

    // Engaged after the burst has gone into the ring; from then on the input is loud noise.
    setPlain (*z.instance, "infinite", 1.0);
    const auto loud = noise (0.7f, buffer.getNumSamples(), 99);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 1024, loud.data() + 1024, buffer.getNumSamples() - 1024);
    juce::AudioBuffer<float> after (buffer.getArrayOfWritePointers(), 2, 1024, buffer.getNumSamples() - 1024);
    z.run (after);

    // The decoder's step and integrator carry a little memory from one pass to the next, so the
    // passes settle onto one waveform over a few loops; by then each repeats the one before.
    const float* d = buffer.getReadPointer (0);
    const int last = (loops - 1) * period, previous = last - period;
    const int echo = peakIndex (d, previous, last);
    EXPECT_LT (echo - previous, 200) << "the burst leads every pass";
    EXPECT_GT (std::abs (d[echo]), 0.1f);
    for (int i = 0; i < period; ++i)
        ASSERT_NEAR (d[last + i], d[previous + i], 0.005) << i;
    EXPECT_LT (std::abs (correlation (d + previous, loud.data() + previous, period)), 0.05);
}

TEST (EngineHost, mixZeroReturnsTheInputBitForBit)
{
    HostedZuvok z ({ { "mix", 0.0 }, { "feedback", 0.8 }, { "jam_mask", 63.0 }, { "width", 1.0 } });
    const auto in = noise (0.9f, 9000, 4);
    EXPECT_TRUE (bitIdentical (z.process (in), bufferOf (in)));
}

TEST (EngineHost, silenceAfterPreparationLeavesTheBufferUntouched)
{
    auto instance = loadZuvok();
    ASSERT_NE (instance, nullptr);
    auto quiet = bufferOf (noise (9e-8f, 512, 8));
    const auto before = quiet;
    zuvoktest::process (*instance, quiet);
    EXPECT_TRUE (bitIdentical (quiet, before));
}

TEST_P (EngineFormats, nonFiniteInputNeverGivesANonFiniteOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (double mix : { 0.0, 1.0, -0.5 })
    {
        HostedZuvok z ({ { "mix", mix }, { "feedback", -1.0 } }, 48000.0, 2, 2, format());
        ASSERT_NE (z.instance, nullptr);
        auto in = sine (440.0, 0.5, 9600, 48000.0);
        for (size_t i = 50; i < in.size(); i += 777)
            in[i] = bad[i % 3];
        const auto out = z.process (in);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << mix << " " << ch << " " << i;
    }
}

TEST (EngineHost, monoInStereoOutCarriesTheDryInputOnBothSides)
{
    HostedZuvok z ({ { "mix", 0.0 } }, 48000.0, 1, 2);
    ASSERT_NE (z.instance, nullptr);
    const auto in = sine (250.0, 0.6, 4096, 48000.0);
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    buffer.copyFrom (0, 0, in.data(), 4096);
    z.run (buffer);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), in[(size_t) i]) << i;
        ASSERT_EQ (buffer.getSample (1, i), in[(size_t) i]) << i;
    }
}

TEST (EngineHost, freshInstancesGiveBitIdenticalOutput)
{
    auto render = [] {
        HostedZuvok z ({ { "mix", 0.7 }, { "jam_mask", 42.0 }, { "width", 0.3 }, { "feedback", 0.6 } });
        auto buffer = bufferOf (noise (0.5f, 48000, 21));
        for (int start = 0, block = 0; start < buffer.getNumSamples(); start += HostedZuvok::blockSize, ++block)
        {
            setPlain (*z.instance, "factor", 0.25 + 0.075 * (block % 10));
            setPlain (*z.instance, "infinite", block % 30 > 24 ? 1.0 : 0.0);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start,
                                           std::min (HostedZuvok::blockSize, buffer.getNumSamples() - start));
            zuvoktest::process (*z.instance, view);
        }
        return buffer;
    };
    EXPECT_TRUE (bitIdentical (render(), render()));
}

// The same input and settings give the same bits on every system the bundle is built for: the
// Linux build and the Windows build (cross-built, run under Wine) both check this fingerprint. The
// input is integer-generated noise, so no system's maths library enters before the plug-in does.
TEST (EngineHost, outputMatchesTheFingerprintOnEverySystem)
{
    const struct
    {
        const char* name;
        HostSettings settings;
        std::uint64_t fingerprint;
    } cases[] = {
        { "all buttons in, modulated, feedback", { { "mix", 0.55 }, { "feedback", 0.55 }, { "range", 5.0 }, { "factor", 0.8 },
                                                   { "width", 0.18 }, { "speed", 0.55 }, { "jam_mask", 63.0 } }, 0x493fcf9827d85a34ull },
        { "flange, negative mix, input gain", { { "mix", -0.8 }, { "range", 0.0 }, { "width", 1.0 }, { "speed", 10.0 },
                                                { "input", 6.0 }, { "factor", 0.25 } }, 0x8d37b3eb177d3c40ull },
        { "no buttons limiter", { { "mix", 1.0 }, { "input", 6.0 }, { "jam_mask", -1.0 } }, 0x4c05e9ceece734ceull },
    };
    for (const auto& c : cases)
    {
        HostedZuvok z (c.settings);
        ASSERT_NE (z.instance, nullptr);
        const auto out = z.process (noise (0.5f, 48000, 7));
        std::uint64_t h = 1469598103934665603ull;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto* bytes = reinterpret_cast<const std::uint8_t*> (out.getReadPointer (ch));
            for (size_t i = 0; i < sizeof (float) * (size_t) out.getNumSamples(); ++i)
                h = (h ^ bytes[i]) * 1099511628211ull;
        }
        EXPECT_EQ (h, c.fingerprint) << c.name << std::hex << " 0x" << h;
    }
}
