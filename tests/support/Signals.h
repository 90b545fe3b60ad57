#pragma once

// Test signals and measurements shared by the in-process and the host tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zuvoktest
{
inline std::vector<float> sine (double frequency, double amplitude, int numSamples, double sampleRate)
{
    std::vector<float> s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return s;
}

// A single sample of the given height at `at`, silence elsewhere.
inline std::vector<float> impulse (int at, float height, int numSamples)
{
    std::vector<float> s ((size_t) numSamples, 0.0f);
    s[(size_t) at] = height;
    return s;
}

// Deterministic noise in -amplitude..amplitude.
inline std::vector<float> noise (float amplitude, int numSamples, std::uint32_t seed = 1)
{
    std::vector<float> s ((size_t) numSamples);
    for (auto& v : s)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// Index of the largest absolute value in [from, to).
inline int peakIndex (const float* data, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (data[i]) > std::abs (data[best]))
            best = i;
    return best;
}

inline double rms (const float* data, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) data[i] * data[i];
    return std::sqrt (sum / std::max (1, to - from));
}

// Copies a mono signal into every channel of a new buffer.
inline juce::AudioBuffer<float> bufferOf (const std::vector<float>& mono, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, (int) mono.size());
    for (int ch = 0; ch < numChannels; ++ch)
        b.copyFrom (ch, 0, mono.data(), (int) mono.size());
    return b;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace zuvoktest
