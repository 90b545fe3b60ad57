// Output fingerprints of the signal path, recorded from the straightforward form of the engine
// (every exponential per sample, every read position by a modulo). The optimised engine must keep
// them bit for bit; the figures hold for this toolchain's libm.

#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zuvoktest;

namespace
{
std::uint64_t fnv1a (const juce::AudioBuffer<float>& b)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (b.getReadPointer (ch));
        for (size_t i = 0; i < sizeof (float) * (size_t) b.getNumSamples(); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

enum class Input
{
    program,    // two sines over noise, with a louder passage that clips
    noise,      // white noise at +-0.125, the codec's hardest case for prediction
    sine,       // one pure sine
    burst,      // an eighth of a second of sound, then digital silence: the tail, then the bypass
    fullScale   // full-scale noise driven hard into the input clip
};

struct Scenario
{
    const char* name;
    double sampleRate;
    Input input;
    Settings settings;
    Settings later; // applied halfway through
    std::uint64_t fingerprint;
};

std::vector<float> material (Input input, double sampleRate, int numSamples)
{
    switch (input)
    {
        case Input::noise:
            return noise (0.125f, numSamples, 11);
        case Input::sine:
            return sine (997.0, 0.5, numSamples, sampleRate);
        case Input::burst:
        {
            auto a = sine (440.0, 0.6, numSamples, sampleRate);
            std::fill (a.begin() + numSamples / 8, a.end(), 0.0f);
            return a;
        }
        case Input::fullScale:
            return noise (1.0f, numSamples, 3);
        case Input::program:
            break;
    }

    auto a = sine (220.0, 0.4, numSamples, sampleRate);
    const auto b = sine (3150.0, 0.25, numSamples, sampleRate);
    const auto n = noise (0.05f, numSamples, 7);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (a[i] + b[i] + n[i]) * (i > a.size() / 3 && i < a.size() / 2 ? 2.0f : 1.0f);
    return a;
}
} // namespace

TEST (EngineGolden, outputIsBitIdenticalToTheStraightforwardForm)
{
    const Scenario scenarios[] = {
        { "double factor 1 with feedback", 48000.0, Input::program, { { "mix", 1.0f }, { "feedback", 0.7f } }, { { "feedback", -0.7f } }, 0xee01b56fd0d965a3ull },
        { "double factor 0.25", 96000.0, Input::program, { { "mix", 0.5f }, { "factor", 0.25f } }, { { "factor", 0.6f } }, 0xd2099f10287e61a2ull },
        { "all buttons in", 44100.0, Input::program,
          { { "feedback", 0.55f }, { "range", 5.0f }, { "factor", 0.8f }, { "width", 0.18f }, { "speed", 0.55f },
            { "mix", 0.55f }, { "jam_mask", 63.0f } },
          { { "factor", 0.3f }, { "jam_mask", 21.0f } }, 0x78a41b7a2a370f1eull },
        { "width 1 speed 10", 48000.0, Input::program, { { "mix", 1.0f }, { "width", 1.0f }, { "speed", 10.0f }, { "range", 1.0f } },
          { { "sim_stereo", 0.0f }, { "range", 4.0f } }, 0x730553ca905167c3ull },
        { "no buttons", 48000.0, Input::program, { { "mix", 1.0f }, { "jam_mask", -1.0f }, { "input", 6.0f }, { "feedback", 0.5f } },
          { { "jam_mask", 3.0f } }, 0xec2afd3c99a8d3eeull },
        { "infinite repeat", 48000.0, Input::program, { { "mix", -1.0f }, { "feedback", 0.3f }, { "width", 0.5f } },
          { { "infinite", 1.0f }, { "factor", 0.4f } }, 0x47d07f9ab6da8880ull },
        { "noise, worst case", 48000.0, Input::noise,
          { { "mix", 1.0f }, { "factor", 0.25f }, { "jam_mask", 63.0f }, { "width", 1.0f }, { "speed", 10.0f },
            { "feedback", 0.9f } },
          { { "feedback", -0.9f }, { "jam_mask", 36.0f } }, 0x71f0fc428f4fa4d4ull },
        { "noise, defaults", 96000.0, Input::noise, { { "mix", 1.0f } }, { { "jam_mask", -1.0f } }, 0x0ecb2eb7b097569eull },
        { "sine, flange", 44100.0, Input::sine, { { "mix", 0.7f }, { "range", 0.0f }, { "width", 0.6f }, { "speed", 3.0f } },
          { { "factor", 0.25f }, { "infinite", 1.0f } }, 0x9809437c685fb506ull },
        { "burst into silence", 48000.0, Input::burst, { { "mix", 1.0f }, { "feedback", 0.3f }, { "range", 2.0f } },
          { { "range", 3.0f } }, 0x675f3e8691395c97ull },
        { "full-scale clipping", 48000.0, Input::fullScale,
          { { "mix", 1.0f }, { "input", 12.0f }, { "range", 2.0f }, { "factor", 0.5f }, { "feedback", -1.0f } },
          { { "jam_mask", -1.0f }, { "width", 1.0f } }, 0x7cf5211b2e9fcc9cull },
    };

    for (const auto& s : scenarios)
    {
        ProcessorRig rig (s.settings, s.sampleRate, 480);
        const int total = (int) s.sampleRate;
        auto buffer = bufferOf (material (s.input, s.sampleRate, total));
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, total / 2);
        juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 2, total / 2, total - total / 2);
        rig.runInBlocks (first);
        rig.set (s.later);
        rig.runInBlocks (second);
        const auto fingerprint = fnv1a (buffer);
        EXPECT_EQ (fingerprint, s.fingerprint) << s.name << std::hex << " 0x" << fingerprint;
    }
}
