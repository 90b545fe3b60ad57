// zuvok-render end to end: real files in, real files out, through the built bundle.

#include "ZuvokHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct Run
{
    int exitCode;
    juce::String output;
};

Run render (const juce::StringArray& args)
{
    juce::StringArray command { ZUVOK_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start" };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

struct Audio
{
    double rate = 0;
    int channels = 0, bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;
};

// Reads a WAV file with JUCE's own reader.
Audio readWav (const juce::File& file)
{
    Audio a;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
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

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                          (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

struct RenderTool : ::testing::Test
{
    juce::TemporaryFile scratch { "zuvok-render-test" };
    juce::File dir;

    void SetUp() override
    {
        dir = scratch.getFile();
        dir.createDirectory();
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const char* name) const { return dir.getChildFile (name); }

    juce::File demo (const char* name = "in.wav")
    {
        const auto f = file (name);
        EXPECT_EQ (render ({ "--make-demo", f.getFullPathName() }).exitCode, 0);
        return f;
    }
};
} // namespace

TEST_F (RenderTool, defaultPresetIsTheDryInputOnBothChannelsPlusTheTail)
{
    const auto in = demo();
    const auto out = file ("out.wav");
    const auto run = render ({ "--preset", "DEFAULT", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto source = readWav (in);
    const auto result = readWav (out);
    EXPECT_EQ (result.rate, source.rate);
    EXPECT_EQ (result.channels, 2);
    EXPECT_EQ (result.bits, 24);
    // "DEFAULT" reports a 0.5 s tail.
    EXPECT_EQ (result.samples.getNumSamples(), source.samples.getNumSamples() + (int) (0.5 * source.rate));

    // The dry path is exact; 24-bit rounding on the way out may move a sample by one step.
    const float oneStep = 1.0f / 8388607.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.samples.getNumSamples(); ++i)
            ASSERT_NEAR (result.samples.getSample (ch, i), source.samples.getSample (0, i), oneStep) << ch << ":" << i;
}

TEST_F (RenderTool, optionsForFormatTailAndFlacInput)
{
    const auto in = demo ("in.flac");
    const auto out = file ("out.wav");
    const auto run = render ({ "--float", "--no-tail", "--block", "100", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto result = readWav (out);
    EXPECT_TRUE (result.isFloat);
    EXPECT_EQ (result.bits, 32);
    EXPECT_EQ (result.samples.getNumSamples(), 4 * 48000);
}

TEST_F (RenderTool, settingsReachTheEngine)
{
    // An impulse through "DOUBLE" fully wet comes back 64 ms later.
    juce::AudioBuffer<float> impulse (1, 48000);
    impulse.clear();
    impulse.setSample (0, 1000, 0.8f);
    const auto in = file ("impulse.wav");
    writeWav (in, impulse, 48000.0);

    const auto out = file ("echo.wav");
    const auto run = render ({ "--set", "range=DOUBLE", "--set", "mix=1", "--set", "sim_stereo=0",
                               in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto result = readWav (out);
    int peakAt = 0;
    float peak = 0.0f;
    for (int i = 0; i < result.samples.getNumSamples(); ++i)
        if (std::abs (result.samples.getSample (0, i)) > peak)
            peak = std::abs (result.samples.getSample (0, (peakAt = i)));
    EXPECT_NEAR (peakAt, 1000 + 3072, 12);
    EXPECT_GT (peak, 0.05f);
}

TEST_F (RenderTool, presetFilesAndFactoryNamesApply)
{
    const auto in = demo();
    const auto presetFile = file ("wet.zuvok");
    presetFile.replaceWithText ("<ZUVOK><PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"jam_mask\" value=\"-1\"/></ZUVOK>");

    for (auto* preset : { presetFile.getFullPathName().toRawUTF8(), "no buttons limiter" })
    {
        const auto out = file ("out.wav");
        const auto run = render ({ "--preset", preset, "--no-tail", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto source = readWav (in);
        const auto result = readWav (out);
        float difference = 0.0f;
        for (int i = 0; i < source.samples.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (result.samples.getSample (0, i) - source.samples.getSample (0, i)));
        EXPECT_GT (difference, 0.01f) << preset;
    }
}

TEST_F (RenderTool, listsTheParameters)
{
    const auto run = render ({ "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    for (const auto& info : zuvok::parameterSpecs)
    {
        EXPECT_TRUE (run.output.contains (info.id)) << info.id;
        EXPECT_TRUE (run.output.contains (info.name)) << info.name;
    }
}

TEST_F (RenderTool, errorsAreOneLineAndLeaveNoFileBehind)
{
    const auto in = demo();
    const auto inBytes = in.loadFileAsString();
    const auto out = file ("out.wav");
    const auto text = file ("text.wav");
    text.replaceWithText ("not audio");

    struct { juce::StringArray args; const char* says; } cases[] = {
        { { file ("missing.wav").getFullPathName(), out.getFullPathName() }, "no such file" },
        { { text.getFullPathName(), out.getFullPathName() }, "not a WAV, AIFF or FLAC file" },
        { { "--set", "volume=1", in.getFullPathName(), out.getFullPathName() }, "unknown parameter ID" },
        { { "--set", "mix=1.5", in.getFullPathName(), out.getFullPathName() }, "out of range" },
        { { "--set", "range=SIDEWAYS", in.getFullPathName(), out.getFullPathName() }, "not a value for range" },
        { { "--set", "mix", in.getFullPathName(), out.getFullPathName() }, "ID=VALUE" },
        { { "--block", "0", in.getFullPathName(), out.getFullPathName() }, "--block" },
        { { "--preset", "NOPE", in.getFullPathName(), out.getFullPathName() }, "no preset" },
        { { in.getFullPathName(), in.getFullPathName() }, "overwrite the input" },
        { { in.getFullPathName(), dir.getChildFile ("missing/out.wav").getFullPathName() }, "cannot write" },
        { { in.getFullPathName() }, "needs an INPUT and an OUTPUT" },
        { { "--frobnicate", in.getFullPathName(), out.getFullPathName() }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = render (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.startsWith ("zuvok-render: error: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_FALSE (out.exists());
    }

    EXPECT_EQ (in.loadFileAsString(), inBytes);
    // Only the files this test made: no temporary leftovers.
    EXPECT_EQ (dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 2);
}
