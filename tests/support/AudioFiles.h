#pragma once

// WAV files in and out of the tests, through JUCE's own reader and writer.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace zuvoktest
{
struct Audio
{
    double rate = 0;
    int channels = 0, bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;
};

inline Audio readWav (const juce::File& file)
{
    Audio a;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return a;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return a;
    a.rate = reader->sampleRate;
    a.channels = (int) reader->numChannels;
    a.bits = (int) reader->bitsPerSample;
    a.isFloat = reader->usesFloatingPointData;
    a.samples.setSize (a.channels, (int) reader->lengthInSamples);
    reader->read (&a.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return a;
}

// 24-bit integer, or 32-bit float when asked.
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 24)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                          (unsigned int) buffer.getNumChannels(),
                                                                          bits, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace zuvoktest
