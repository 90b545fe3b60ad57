#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Writing one rendered WAV file. The target must be absent or a regular file (a symbolic link is
// followed to one); the audio goes into a temporary file beside it, every write, the sync and the
// close are checked, and only a complete file is renamed onto the target. Until then an existing
// file at the target stays as it was, and a failed or abandoned output leaves nothing behind.
class WavOutput
{
public:
    // Refuses targets that are not regular files and sizes a WAV file cannot hold, before
    // anything is written.
    WavOutput (const juce::File& target, double sampleRate, int numChannels, bool floatSamples, juce::int64 numFrames);
    ~WavOutput();

    void write (const juce::AudioBuffer<float>& buffer, int numFrames);

    // Completes the header, syncs, closes and renames the file into place.
    void commit();

    const juce::File target;

    WavOutput (const WavOutput&) = delete;
    WavOutput& operator= (const WavOutput&) = delete;

private:
    struct Sink;

    [[noreturn]] void failWith (int error) const;
    void discard() noexcept;

    juce::File temporary;
    int fd = -1;
    int firstError = 0;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

