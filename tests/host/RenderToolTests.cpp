// zuvok-render end to end: real files in, real files out, through the built bundle.

#include "AudioFiles.h"
#include "Signals.h"
#include "TemporaryHome.h"
#include "ZuvokHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

extern char** environ;

namespace
{
using zuvoktest::Audio;
using zuvoktest::readWav;
using zuvoktest::writeWav;

// Arguments as the bytes a shell would pass, so names that are not UTF-8 can be given.
using Bytes = std::vector<std::string>;

Bytes bytesOf (const juce::StringArray& args)
{
    Bytes bytes;
    for (const auto& a : args)
        bytes.emplace_back (a.toStdString());
    return bytes;
}

// A command started in the background with its stdout and stderr going to a log file (or stderr
// to `stderrFd`); posix_spawn passes every argument as it is, empty ones too. The command starts
// with every signal at its default action and none blocked, whatever the test runner set.
struct Background
{
    Background (const juce::StringArray& command, const juce::File& logFile) : Background (bytesOf (command), logFile) {}

    Background (const Bytes& command, const juce::File& logFile, int stderrFd = -1) : log (logFile)
    {
        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, stderrFd >= 0 ? stderrFd : 1, 2);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t all, none;
        sigfillset (&all);
        sigemptyset (&none);
        posix_spawnattr_setsigdefault (&attributes, &all);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        if (posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid = -1;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    // The raw wait status, or -1 when the command is still running after `timeoutMs` (then killed).
    int wait (int timeoutMs = 60000)
    {
        int status = -1;
        for (int waited = 0; pid > 0; waited += 5)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
                break;
            if (waited >= timeoutMs)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        pid = -1;
        return status;
    }

    ~Background()
    {
        wait (0);
        log.deleteFile();
    }

    const juce::File log;
    pid_t pid = -1;
};

juce::File newLogFile()
{
    return zuvoktest::uniqueTemporaryFile ("zuvok-render-test", ".log");
}

struct Run
{
    int exitCode; // -1 when it did not end by itself within a minute or died of a signal
    juce::String output;
};

// Runs a command to its end, with its stdout and stderr; gives up on it after `timeoutMs`.
Run run (const Bytes& command, int timeoutMs = 60000)
{
    Background process (command, newLogFile());
    if (process.pid <= 0)
        return { -1, "could not start" };
    const int status = process.wait (timeoutMs);
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, process.log.loadFileAsString() };
}

Run run (const juce::StringArray& command)
{
    return run (bytesOf (command));
}

Run render (const juce::StringArray& args)
{
    juce::StringArray command { ZUVOK_RENDER_PATH };
    command.addArray (args);
    return run (command);
}

// The tool under a file size limit (whole KiB), so that writes past it fail as on a full disk.
// With `ignoreSignal` the shell ignores SIGXFSZ for it, else the signal keeps its default action
// (ending the process) until the tool itself sees to it.
Run renderWithFileSizeLimit (juce::int64 limitBytes, const juce::StringArray& args, bool ignoreSignal = true)
{
    juce::StringArray command { "/bin/bash", "-c", juce::String (ignoreSignal ? "trap '' XFSZ; " : "") + "ulimit -f \"$0\"; exec \"$@\"",
                                juce::String (limitBytes / 1024), ZUVOK_RENDER_PATH };
    command.addArray (args);
    return run (command);
}

// A WAV file's bytes, laid out by hand: a "fmt " chunk with the given fields, then the data
// chunk declaring `declaredBytes` (its real size when negative), then any trailing chunks.
juce::MemoryBlock wavBytes (int tag, int channels, int bits, const juce::MemoryBlock& data,
                            juce::int64 declaredBytes = -1, const juce::MemoryBlock& trailing = {}, juce::uint32 rate = 48000)
{
    juce::MemoryOutputStream out;
    const bool extensible = tag == 0xfffe;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + (extensible ? 40 : 16) + 8 + data.getSize() + trailing.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (extensible ? 40 : 16);
    out.writeShort ((short) tag);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * (juce::uint32) (channels * bits / 8)));
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
    if (extensible) // IEEE float sub-format
    {
        out.writeShort (22);
        out.writeShort ((short) bits);
        out.writeInt (0);
        const juce::uint8 guid[16] = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        out.write (guid, 16);
    }
    out.write ("data", 4);
    out.writeInt ((int) (juce::uint32) (declaredBytes < 0 ? (juce::int64) data.getSize() : declaredBytes));
    out << data << trailing;
    return out.getMemoryBlock();
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Samples as 16-bit little-endian PCM.
juce::MemoryBlock pcm16 (const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    for (auto v : samples)
        out.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, v) * 32767.0f));
    return out.getMemoryBlock();
}

// The number of frames in a WAV file, from its header.
juce::int64 framesIn (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return -1;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// Where the sample data of a file with a "data" or "SSND" chunk starts.
juce::int64 dataStart (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* raw = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 8 < bytes.getSize(); ++i)
    {
        if (std::memcmp (raw + i, "data", 4) == 0)
            return (juce::int64) i + 8;
        if (std::memcmp (raw + i, "SSND", 4) == 0)
            return (juce::int64) i + 16; // after the offset and block-size words
    }
    return -1;
}

// Cuts a file down to its first `size` bytes.
void truncateFile (const juce::File& file, juce::int64 size)
{
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
}

// The files in a directory, by name.
juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Every path under `root`, as raw bytes: names that are not UTF-8 come out as they are.
std::set<std::string> treeOf (const std::string& root)
{
    std::set<std::string> paths;
    if (auto* listing = opendir (root.c_str()))
    {
        while (const auto* entry = readdir (listing))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            paths.insert (root + "/" + name);
            if (entry->d_type == DT_DIR)
                paths.merge (treeOf (root + "/" + name));
        }
        closedir (listing);
    }
    return paths;
}

void writeRaw (const std::string& path, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0) << std::strerror (errno);
    EXPECT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
    ::close (fd);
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

    // Mono noise, 24-bit, at 48 kHz.
    juce::File noiseFile (const char* name, double seconds)
    {
        const auto samples = zuvoktest::noise (0.5f, (int) (seconds * 48000.0));
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        const auto f = file (name);
        writeWav (f, buffer, 48000.0);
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
    for (const auto& info : zuvok::parameterTable)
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
    const auto adpcm = file ("adpcm.wav");
    writeBytes (adpcm, wavBytes (2, 1, 4, pcm16 (std::vector<float> (100, 0.1f))));
    const auto fifoPreset = file ("fifo.zuvok");
    ASSERT_EQ (mkfifo (fifoPreset.getFullPathName().toRawUTF8(), 0644), 0);
    const auto deepPreset = file ("deep.zuvok");
    deepPreset.replaceWithText ("<ZUVOK>" + juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000) + "</ZUVOK>");

    struct { juce::StringArray args; const char* says; } cases[] = {
        { { file ("missing.wav").getFullPathName(), out.getFullPathName() }, "no such file" },
        { { text.getFullPathName(), out.getFullPathName() }, "not a WAV, AIFF or FLAC file" },
        { { "--set", "volume=1", in.getFullPathName(), out.getFullPathName() }, "unknown parameter ID" },
        { { "--set", "mix=1.5", in.getFullPathName(), out.getFullPathName() }, "out of range" },
        { { "--set", "range=SIDEWAYS", in.getFullPathName(), out.getFullPathName() }, "not a value for range" },
        { { "--set", "mix", in.getFullPathName(), out.getFullPathName() }, "ID=VALUE" },
        // Switches, the range choice and the jam mask take whole numbers only, as hosts offer them.
        { { "--set", "infinite=0.5", in.getFullPathName(), out.getFullPathName() }, "0.5 is not a whole number, which infinite takes (0 or 1)" },
        { { "--set", "sim_stereo=0.7", in.getFullPathName(), out.getFullPathName() }, "not a whole number, which sim_stereo takes" },
        { { "--set", "jam_mask=3.5", in.getFullPathName(), out.getFullPathName() }, "not a whole number, which jam_mask takes (-1..63)" },
        { { "--set", "range=2.5", in.getFullPathName(), out.getFullPathName() }, "not a whole number, which range takes" },
        { { "--set", "jam_mask=63.5", in.getFullPathName(), out.getFullPathName() }, "63.5 is out of range for jam_mask" },
        { { "--set", "range=5.5", in.getFullPathName(), out.getFullPathName() }, "5.5 is out of range for range" },
        { { "--block", "0", in.getFullPathName(), out.getFullPathName() }, "--block" },
        { { "--preset", "NOPE", in.getFullPathName(), out.getFullPathName() }, "no preset" },
        { { in.getFullPathName(), in.getFullPathName() }, "overwrite the input" },
        { { in.getFullPathName(), dir.getChildFile ("missing/out.wav").getFullPathName() }, "cannot write" },
        { { in.getFullPathName() }, "needs an INPUT and an OUTPUT" },
        { { "--frobnicate", in.getFullPathName(), out.getFullPathName() }, "unknown option" },
        { { "--preset", "", in.getFullPathName(), out.getFullPathName() }, "--preset needs a preset name" },
        { { "--preset", "/dev/zero", in.getFullPathName(), out.getFullPathName() }, "a character device, not a regular file" },
        { { "--preset", fifoPreset.getFullPathName(), in.getFullPathName(), out.getFullPathName() }, "a FIFO, not a regular file" },
        { { "--preset", deepPreset.getFullPathName(), in.getFullPathName(), out.getFullPathName() }, "not a ZUVOK preset" },
        { { adpcm.getFullPathName(), out.getFullPathName() }, "a compressed WAV file" },
        { { dir.getFullPathName(), out.getFullPathName() }, "a directory, not a regular file" },
        { { "--jobs", "0", "--out-dir", dir.getFullPathName(), in.getFullPathName() }, "--jobs" },
        { { "--out-dir", in.getFullPathName(), in.getFullPathName() }, "is not a directory" },
        { { "--tail", "-1", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds from 0 to 3600, not \"-1\"" },
        { { "--tail", "inf", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "nan", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "ten", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", ".", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "1.2.3", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "3600.5", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "99999999999999999999", in.getFullPathName(), out.getFullPathName() }, "--tail takes seconds" },
        { { "--tail", "2", "--no-tail", in.getFullPathName(), out.getFullPathName() }, "--tail and --no-tail cannot be used together" },
        { { in.getFullPathName(), out.getFullPathName(), "--tail" }, "--tail needs a value" },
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
    EXPECT_EQ (namesIn (dir), juce::StringArray ({ "adpcm.wav", "deep.zuvok", "fifo.zuvok", "in.wav", "text.wav" }));
}

// A header is not trusted: the tool renders the frames the file really holds and says so when
// that is fewer than declared.
TEST_F (RenderTool, rendersWhatTheInputReallyHoldsAndSaysWhenItIsShort)
{
    const auto samples = std::vector<float> (20, 0.25f);
    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        juce::int64 minFrames, maxFrames; // of the output, rendered without a tail
        bool warns;
    };

    const auto cutDemo = [this] (const char* name, double fraction)
    {
        const auto f = demo (name);
        truncateFile (f, (juce::int64) ((double) f.getSize() * fraction));
        return f;
    };
    const auto framesAfterCut = [this] (const char* name, double fraction, int frameBytes)
    {
        const auto f = demo (name);
        const auto size = (juce::int64) ((double) f.getSize() * fraction);
        const auto frames = (size - dataStart (f)) / frameBytes;
        f.deleteFile();
        return frames;
    };

    const auto wavFrames = framesAfterCut ("probe.wav", 0.5, 3);
    const auto aiffFrames = framesAfterCut ("probe.aiff", 0.5, 3);

    const Case cases[] = {
        { "84-byte WAV declaring 2 GB of data",
          [&] { auto f = file ("liar.wav"); writeBytes (f, wavBytes (1, 1, 16, pcm16 (samples), 2000000000)); return f; },
          20, 20, true },
        { "WAV cut inside its data", [&] { return cutDemo ("cut.wav", 0.5); }, wavFrames, wavFrames, true },
        { "AIFF cut inside its data", [&] { return cutDemo ("cut.aiff", 0.5); }, aiffFrames, aiffFrames, true },
        { "FLAC cut inside its frames", [&] { return cutDemo ("cut.flac", 0.5); }, 48000, 4 * 48000 - 4096, true },
        { "complete WAV with a chunk after its data",
          [&]
          {
              juce::MemoryOutputStream list;
              list.write ("LIST", 4);
              list.writeInt (4);
              list.write ("INFO", 4);
              auto f = file ("whole.wav");
              writeBytes (f, wavBytes (1, 1, 16, pcm16 (samples), -1, list.getMemoryBlock()));
              return f;
          },
          20, 20, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = c.make();
        const auto out = file ("out.wav");
        const auto run = render ({ "--preset", "DEFAULT", "--no-tail", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output.contains ("warning: " + in.getFullPathName() + " holds"), c.warns) << run.output;

        const auto result = readWav (out);
        const auto frames = result.samples.getNumSamples();
        EXPECT_GE (frames, c.minFrames);
        EXPECT_LE (frames, c.maxFrames);
        // What was rendered is the file's sound up to its real end, not padding.
        ASSERT_GT (frames, 0);
        EXPECT_GT (result.samples.getMagnitude (0, juce::jmax (0, frames - 200), juce::jmin (frames, 200)), 0.0f);
        in.deleteFile();
    }
}

// A write that fails (a full disk, a file size limit) ends the run with an error; an existing
// file at the output path stays as it was and nothing else is left behind.
TEST_F (RenderTool, aFailedWriteLeavesTheExistingOutputAsItWas)
{
    const auto in = demo();
    const auto complete = file ("complete.wav");
    ASSERT_EQ (render ({ "--preset", "DEFAULT", in.getFullPathName(), complete.getFullPathName() }).exitCode, 0);
    const auto size = complete.getSize();

    struct Case
    {
        const char* name;
        bool tmpfs;          // a small tmpfs that fills up, else a file size limit
        juce::int64 missing; // bytes of the complete output that do not fit
        bool signalIgnored = true; // SIGXFSZ ignored by the shell; else it would end the tool
    };
    const Case cases[] = {
        { "size limit, fails early", false, size - 64 * 1024 },
        { "size limit, the last 20000 bytes do not fit", false, 20000 },
        { "size limit, the last 100 bytes do not fit", false, 100 },
        { "size limit with SIGXFSZ at its default action, fails early", false, size - 64 * 1024, false },
        { "size limit with SIGXFSZ at its default action, the last 100 bytes do not fit", false, 100, false },
        { "full tmpfs, fails early", true, size - 256 * 1024 },
        { "full tmpfs, the last 16 KiB do not fit", true, 16 * 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto outDir = dir.getChildFile ("disk");
        outDir.createDirectory();
        const auto room = ((size - c.missing) / 4096) * 4096;

        bool mounted = false;
        if (c.tmpfs)
        {
            const auto options = "size=" + juce::String (room);
            mounted = mount ("tmpfs", outDir.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
            if (! mounted)
            {
                std::printf ("[  SKIPPED ] %s: cannot mount a tmpfs here\n", c.name);
                continue;
            }
        }

        const auto out = outDir.getChildFile ("out.wav");
        out.replaceWithText ("a good file from before");
        const juce::StringArray args { "--preset", "DEFAULT", in.getFullPathName(), out.getFullPathName() };
        const auto run = c.tmpfs ? render (args) : renderWithFileSizeLimit (room, args, c.signalIgnored);

        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("error: cannot write " + out.getFullPathName())) << run.output;
        if (! c.tmpfs)
            EXPECT_TRUE (run.output.contains ("the file size limit (ulimit -f)")) << run.output;
        EXPECT_EQ (out.loadFileAsString(), "a good file from before");
        EXPECT_EQ (namesIn (outDir), juce::StringArray { "out.wav" });

        if (mounted)
            umount (outDir.getFullPathName().toRawUTF8());
        outDir.deleteRecursively();
    }
}

// Only regular files are replaced: a device node, FIFO or directory at the output path is refused
// and left alone. A symbolic link to a regular file is followed.
TEST_F (RenderTool, refusesOutputsThatAreNotRegularFiles)
{
    const auto in = demo();
    const auto regular = file ("target.wav");
    regular.replaceWithText ("old");

    struct Case
    {
        const char* name;
        std::function<bool (const char*)> make;
        const char* says;
    };
    const Case cases[] = {
        { "FIFO", [] (const char* p) { return mkfifo (p, 0644) == 0; }, "a FIFO, not a regular file" },
        { "empty directory", [] (const char* p) { return mkdir (p, 0755) == 0; }, "a directory, not a regular file" },
        { "device node", [] (const char* p) { return mknod (p, S_IFCHR | 0666, makedev (1, 3)) == 0; }, "a character device, not a regular file" },
        { "link to a directory", [this] (const char* p) { return symlink (dir.getFullPathName().toRawUTF8(), p) == 0; }, "links to a directory" },
        { "link to nothing", [] (const char* p) { return symlink ("/nonexistent/zuvok", p) == 0; }, "a symbolic link to nothing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = file ("out.wav");
        const auto path = out.getFullPathName().toRawUTF8();
        if (! c.make (path))
        {
            std::printf ("[  SKIPPED ] %s: cannot make one here\n", c.name);
            continue;
        }
        struct stat before {}, after {};
        lstat (path, &before);

        const auto run = render ({ "--no-tail", in.getFullPathName(), out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        ASSERT_EQ (lstat (path, &after), 0);
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_ino, before.st_ino);

        if (S_ISDIR (after.st_mode))
            rmdir (path);
        else
            unlink (path);
    }

    const auto link = file ("link.wav");
    ASSERT_EQ (symlink (regular.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto run = render ({ "--no-tail", in.getFullPathName(), link.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (framesIn (regular), 4 * 48000);
}

// Root writing into a shared sticky folder such as /tmp follows a link there only when it is its
// own or the folder owner's, as the kernel's protected_symlinks does (whether or not the system
// turns that on), be the link the output itself or a folder on the way to it. Another user's link
// is refused and nothing is written where it leads.
TEST_F (RenderTool, followsAnotherUsersLinkOnlyWhereTheKernelWould)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link another owner";

    const auto in = demo();
    constexpr uid_t someoneElse = 65534;
    struct Case
    {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool linkIsAFolderOnTheWay, followed;
    };
    const Case cases[] = {
        { "another user's link in a sticky world-writable folder", 01777, 0, someoneElse, false, false },
        { "another user's link to a folder on the way", 01777, 0, someoneElse, true, false },
        { "the folder owner's link there", 01777, someoneElse, someoneElse, false, true },
        { "our own link there", 01777, 0, 0, false, true },
        { "another user's link in a folder that is not sticky", 0777, 0, someoneElse, false, true },
        { "another user's link to a folder, in a folder that is not sticky", 0777, 0, someoneElse, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shared = file ("shared");
        const auto victims = file ("victims");
        const auto victim = victims.getChildFile ("out.wav");
        ASSERT_TRUE (victims.createDirectory());
        victim.replaceWithText ("keep");
        ASSERT_TRUE (shared.createDirectory());
        ASSERT_EQ (chmod (shared.getFullPathName().toRawUTF8(), c.folderMode), 0);
        ASSERT_EQ (chown (shared.getFullPathName().toRawUTF8(), c.folderOwner, c.folderOwner), 0);
        const auto link = shared.getChildFile (c.linkIsAFolderOnTheWay ? "folder" : "out.wav");
        const auto linkTarget = c.linkIsAFolderOnTheWay ? victims : victim;
        ASSERT_EQ (symlink (linkTarget.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (lchown (link.getFullPathName().toRawUTF8(), c.linkOwner, c.linkOwner), 0);
        const auto out = c.linkIsAFolderOnTheWay ? link.getChildFile ("out.wav") : link;

        const auto run = render ({ "--no-tail", in.getFullPathName(), out.getFullPathName() });
        if (c.followed)
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_EQ (framesIn (victim), 4 * 48000);
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.output.contains (link.getFullPathName() + " is a symbolic link owned by another user (uid 65534) in a shared sticky folder"))
                << run.output;
            EXPECT_EQ (victim.loadFileAsString(), "keep");
        }
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (namesIn (victims), juce::StringArray ({ "out.wav" }));
        shared.deleteRecursively();
        victims.deleteRecursively();
    }
}

// The preset file and the plug-in bundle are inputs too: no output replaces the one or is written
// into the other, whatever name leads there (a link, a factory preset's name, a batch's NAME.wav).
TEST_F (RenderTool, neverWritesOverThePresetOrIntoThePlugin)
{
    const auto in = demo();
    const auto preset = file ("my.zuvok");
    preset.replaceWithText ("<ZUVOK><PARAM id=\"mix\" value=\"1.0\"/></ZUVOK>");
    const auto link = file ("link.wav");
    ASSERT_EQ (symlink (preset.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto batch = file ("batch");
    ASSERT_TRUE (batch.createDirectory());
    const auto presetNamedLikeAnOutput = batch.getChildFile ("in.wav");
    ASSERT_TRUE (preset.copyFileTo (presetNamedLikeAnOutput));
    const auto plugin = file ("ZUVOK.vst3");
    ASSERT_TRUE (zuvoktest::bundle().copyDirectoryTo (plugin));
    const auto binary = plugin.getChildFile ("Contents/x86_64-linux/ZUVOK.so");
    ASSERT_TRUE (binary.existsAsFile());
    ASSERT_EQ (render ({ "--list-params" }).exitCode, 0); // the plug-in writes its factory presets
    const auto factory = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("PLIMO/ZUVOK/presets/DEFAULT.zuvok");
    ASSERT_TRUE (factory.existsAsFile());

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    struct Case
    {
        juce::StringArray args;
        juce::File kept;
        const char* says;
    };
    const Case cases[] = {
        { { "--preset", path (preset), path (in), path (preset) }, preset, "would overwrite the preset file" },
        { { "--preset", path (preset), path (in), path (link) }, preset, "would overwrite the preset file" },
        { { "--preset", "default", path (in), path (factory) }, factory, "would overwrite the preset file" },
        { { "--preset", path (presetNamedLikeAnOutput), "--out-dir", path (batch), path (in) }, presetNamedLikeAnOutput,
          "would overwrite the preset file" },
        { { "--plugin", path (plugin), path (in), path (binary) }, binary, "would be written into the plug-in bundle" },
        { { "--plugin", path (plugin), path (in), path (plugin.getChildFile ("Contents/new.wav")) }, binary,
          "would be written into the plug-in bundle" },
    };

    const auto tree = treeOf (dir.getFullPathName().toStdString());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::MemoryBlock before, after;
        ASSERT_TRUE (c.kept.loadFileAsData (before));
        const auto run = render (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.startsWith ("zuvok-render: error: the output ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        ASSERT_TRUE (c.kept.loadFileAsData (after));
        EXPECT_TRUE (before == after);
        EXPECT_EQ (treeOf (dir.getFullPathName().toStdString()), tree);
    }
}

// SIGINT, SIGTERM, SIGHUP or SIGQUIT (Ctrl-\) in the middle of a render: the run dies of that
// signal, says so, its temporary files are gone and an existing output is as it was.
TEST_F (RenderTool, aSignalEndsTheRunAndLeavesNothingBehind)
{
    const auto in = noiseFile ("long.wav", 60.0);
    const auto second = file ("long2.wav");
    ASSERT_TRUE (in.copyFileTo (second));
    const auto out = file ("out.wav");
    const auto outDir = file ("batch");

    struct Case
    {
        int signal;
        const char* name;
        bool batch;
    };
    const Case cases[] = { { SIGINT, "SIGINT", false },  { SIGTERM, "SIGTERM", false }, { SIGHUP, "SIGHUP", false },
                           { SIGQUIT, "SIGQUIT", false }, { SIGTERM, "SIGTERM", true },  { SIGQUIT, "SIGQUIT", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.batch ? " in a batch of two jobs" : ""));
        out.replaceWithText ("a good file from before");
        outDir.createDirectory();
        const auto before = namesIn (dir);

        juce::StringArray args { "--preset", "ALL BUTTONS IN", "--block", "64" };
        if (c.batch)
            args.addArray ({ "--jobs", "2", "--out-dir", outDir.getFullPathName(), in.getFullPathName(), second.getFullPathName() });
        else
            args.addArray ({ in.getFullPathName(), out.getFullPathName() });

        args.insert (0, ZUVOK_RENDER_PATH);
        Background tool (args, newLogFile());
        ASSERT_GT (tool.pid, 0);

        // Wait for the render to be under way: a temporary file beside the output.
        const auto writing = [&] { return namesIn (c.batch ? outDir : dir).size() > (c.batch ? 0 : before.size()); };
        for (int i = 0; i < 20000 && ! writing(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (writing());

        kill (tool.pid, c.signal);
        const int status = tool.wait();
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == c.signal) << status << " " << tool.log.loadFileAsString();
        EXPECT_TRUE (tool.log.loadFileAsString().contains (juce::String ("stopped by ") + c.name + "; unfinished outputs removed"))
            << tool.log.loadFileAsString();
        EXPECT_EQ (namesIn (dir), before);
        EXPECT_EQ (namesIn (outDir), juce::StringArray());
        EXPECT_EQ (out.loadFileAsString(), "a good file from before");
    }
}

// A file is read as what it holds, whatever its name, and a WAV file that cannot be read is
// refused for its own fault, not blamed on its sample size.
TEST_F (RenderTool, readsAFileAsWhatItHoldsAndNamesTheRealFault)
{
    const auto tone = pcm16 (std::vector<float> (4800, 0.25f));
    for (const auto* name : { "x.txt", "x.flac", "noext", "x.wav." })
    {
        SCOPED_TRACE (name);
        const auto in = file (name);
        writeBytes (in, wavBytes (1, 1, 16, tone));
        const auto out = file ("out.wav");
        const auto run = render ({ "--no-tail", in.getFullPathName(), out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (framesIn (out), 4800);
        out.deleteFile();
        in.deleteFile();
    }

    const auto out = file ("out.wav");
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* says;
    };
    const Case cases[] = {
        { "rate 0", wavBytes (1, 1, 16, tone, -1, {}, 0), "a WAV file whose header gives a sample rate of 0 Hz (8 to 384 kHz are read)" },
        { "rate 0xffffffff", wavBytes (1, 1, 16, tone, -1, {}, 0xffffffffu), "a sample rate of 4294967295 Hz" },
        { "rate 0 named .txt", wavBytes (1, 1, 16, tone, -1, {}, 0), "a sample rate of 0 Hz" },
        { "12-bit samples", wavBytes (1, 1, 12, tone), "a WAV file with 12-bit integer samples, which this tool does not read" },
        { "16-bit float", wavBytes (3, 1, 16, tone), "a WAV file with 16-bit floating-point samples" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = file (juce::String (c.name).contains (".txt") ? "bad.txt" : "bad.wav");
        writeBytes (in, c.bytes);
        const auto run = render ({ "--no-tail", in.getFullPathName(), out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        EXPECT_FALSE (out.exists());
        in.deleteFile();
    }
}

TEST_F (RenderTool, readsSixtyFourBitFloatWav)
{
    const auto samples = zuvoktest::sine (440.0, 0.5, 4800, 48000.0);
    juce::MemoryOutputStream doubles;
    for (auto v : samples)
    {
        doubles.writeDouble ((double) v);
        doubles.writeDouble (-0.25);
    }

    for (int tag : { 3, 0xfffe })
    {
        SCOPED_TRACE (tag);
        const auto in = file ("double.wav");
        writeBytes (in, wavBytes (tag, 2, 64, doubles.getMemoryBlock()));
        const auto out = file ("out.wav");
        const auto run = render ({ "--preset", "DEFAULT", "--no-tail", "--float", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto result = readWav (out);
        ASSERT_EQ (result.samples.getNumSamples(), (int) samples.size());
        for (int i = 0; i < (int) samples.size(); ++i)
        {
            ASSERT_EQ (result.samples.getSample (0, i), samples[(size_t) i]) << i;
            ASSERT_EQ (result.samples.getSample (1, i), -0.25f) << i;
        }
    }
}

// A RIFF file cannot describe more than 4 GiB: such an output is refused before any work.
TEST_F (RenderTool, refusesAnOutputLargerThanAWavFileCanHold)
{
    // 716 million frames of 16-bit mono silence, sparse on disk: 4.3 GB as 24-bit stereo.
    const juce::int64 frames = 716000000;
    const auto in = file ("huge.wav");
    writeBytes (in, wavBytes (1, 1, 16, {}, frames * 2));
    truncateFile (in, in.getSize() + frames * 2);

    const auto out = file ("out.wav");
    const auto started = juce::Time::getMillisecondCounter();
    const auto run = render ({ in.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("more than a WAV file can hold")) << run.output;
    EXPECT_FALSE (out.exists());
    std::printf ("refused after %u ms\n", juce::Time::getMillisecondCounter() - started);
}

// The ends of each range as printed by --list-params are inside it. One run takes them all: the
// first value refused would end it with an error naming that value.
TEST_F (RenderTool, acceptsTheEndsOfEveryRange)
{
    const auto in = file ("short.wav");
    writeBytes (in, wavBytes (1, 1, 16, pcm16 (std::vector<float> (480, 0.1f))));

    juce::StringArray args { "--no-tail" };
    for (const auto* assignment : { "speed=0.1", "speed=10", "factor=0.25", "factor=1", "input=-40", "input=25",
                                    "feedback=-1", "feedback=1", "mix=-1", "mix=1", "width=0", "width=1",
                                    "jam_mask=-1", "jam_mask=63", "range=0", "range=5", "infinite=1.0", "sim_stereo=0" })
        args.addArray ({ "--set", assignment });
    args.addArray ({ in.getFullPathName(), file ("out.wav").getFullPathName() });

    const auto run = render (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

// The tail appended is the one the plug-in reports to a host, to the frame.
TEST_F (RenderTool, appendsExactlyTheReportedTail)
{
    const auto in = file ("short.wav");
    juce::AudioBuffer<float> silence (1, 480);
    silence.clear();
    writeWav (in, silence, 48000.0);

    struct Case
    {
        const char* range;
        double feedback;
    };
    for (const auto& c : { Case { "DOUBLE", 0.0 }, Case { "ECHO LONG", 0.8 }, Case { "ECHO SHORT", 0.8 }, Case { "ECHO LONG", 0.5 } })
    {
        SCOPED_TRACE (juce::String (c.range) + ", feedback " + juce::String (c.feedback));
        auto plugin = zuvoktest::loadZuvok (48000.0, 512, 1, 2);
        ASSERT_NE (plugin, nullptr);
        zuvoktest::setPlain (*plugin, "range", (double) juce::StringArray (zuvok::rangeChoices, 6).indexOf (c.range));
        zuvoktest::setPlain (*plugin, "feedback", c.feedback);
        const auto reported = std::llround (plugin->getTailLengthSeconds() * 48000.0);

        const auto out = file ("out.wav");
        const auto run = render ({ "--set", juce::String ("range=") + c.range, "--set", "feedback=" + juce::String (c.feedback),
                                   in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (framesIn (out), 480 + reported);
    }
}

// --tail SECONDS replaces the reported tail, longer or shorter, to the frame; what fills it is the
// plug-in's own output (an echo lands there), not padding.
TEST_F (RenderTool, tailSecondsReplacesTheReportedTail)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::StringArray settings;
        const char* tail;
        int tailFrames;
        bool echoInTail; // DOUBLE fully wet: the impulse comes back 3072 frames later, in the tail
    };
    const Case cases[] = {
        { "longer than DEFAULT's 0.5 s", 48000.0, { "--preset", "DEFAULT" }, "2", 96000, false },
        { "shorter than ECHO LONG's", 48000.0, { "--set", "range=ECHO LONG", "--set", "feedback=0.8" }, "0.1", 4800, false },
        { "none at all", 48000.0, { "--preset", "DEFAULT" }, "0", 0, false },
        { "at 44.1 kHz", 44100.0, { "--preset", "DEFAULT" }, ".25", 11025, false },
        { "holding the echo", 48000.0, { "--set", "range=DOUBLE", "--set", "mix=1", "--set", "sim_stereo=0" }, "0.1", 4800, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> impulse (1, 480);
        impulse.clear();
        impulse.setSample (0, 100, 0.8f);
        const auto in = file ("impulse.wav");
        writeWav (in, impulse, c.rate);

        const auto out = file ("out.wav");
        auto args = c.settings;
        args.addArray ({ "--tail", c.tail, in.getFullPathName(), out.getFullPathName() });
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto result = readWav (out);
        ASSERT_EQ (result.samples.getNumSamples(), 480 + c.tailFrames);
        if (c.echoInTail)
        {
            const auto* left = result.samples.getReadPointer (0);
            const int peak = zuvoktest::peakIndex (left, 480, result.samples.getNumSamples());
            EXPECT_NEAR (peak, 100 + 3072, 12);
            EXPECT_GT (std::abs (left[peak]), 0.05f);
        }
    }
}

// Batch rendering gives each file exactly what rendering it alone gives, with one job or two.
// "ALL BUTTONS IN" draws random wander steps: each file needs an instance of its own.
TEST_F (RenderTool, batchOutputsMatchSingleRendersWithOneAndTwoJobs)
{
    const juce::Array<juce::File> inputs { demo ("a.wav"), demo ("b.flac"), noiseFile ("c.wav", 1.0) };

    std::map<juce::String, juce::MemoryBlock> alone;
    for (const auto& in : inputs)
    {
        const auto out = file ("alone.wav");
        const auto run = render ({ "--preset", "ALL BUTTONS IN", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        out.loadFileAsData (alone[in.getFileNameWithoutExtension()]);
    }

    for (const auto* jobs : { "1", "2" })
    {
        SCOPED_TRACE (juce::String ("jobs ") + jobs);
        const auto outDir = file ("out");
        juce::StringArray args { "--preset", "ALL BUTTONS IN", "--jobs", jobs, "--out-dir", outDir.getFullPathName() };
        for (const auto& in : inputs)
            args.add (in.getFullPathName());
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output, "");

        EXPECT_EQ (namesIn (outDir), juce::StringArray ({ "a.wav", "b.wav", "c.wav" }));
        for (const auto& [name, bytes] : alone)
        {
            juce::MemoryBlock batch;
            outDir.getChildFile (name + ".wav").loadFileAsData (batch);
            EXPECT_TRUE (batch == bytes) << name;
        }
        outDir.deleteRecursively();
    }
}

// Outputs are named after the inputs; a name taken twice, or an output that would be an input,
// is an error for that file only, which is skipped and counted as such.
TEST_F (RenderTool, batchNamesOutputsAfterInputsAndNeverOverwritesOne)
{
    const auto sub = file ("sub");
    sub.createDirectory();
    const auto x = demo ("x.wav");
    const auto xAgain = sub.getChildFile ("x.flac");
    ASSERT_EQ (render ({ "--make-demo", xAgain.getFullPathName() }).exitCode, 0);
    const auto y = demo ("y.aiff");
    const auto xBytes = x.loadFileAsString();

    struct Case
    {
        const char* name;
        juce::File outDir;
        juce::StringArray written, says;
        const char* summary;
    };
    const Case cases[] = {
        { "a separate directory", file ("out"), { "x.wav", "y.wav" },
          { xAgain.getFullPathName() + " would be written to " + file ("out/x.wav").getFullPathName()
            + ", already the output of " + x.getFullPathName() },
          "2 of 3 files rendered, 1 skipped" },
        { "the inputs' own directory", dir, { "y.wav" },
          { "the output " + x.getFullPathName() + " would overwrite the input " + x.getFullPathName() },
          "1 of 3 files rendered, 2 skipped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = namesIn (c.outDir);
        const auto run = render ({ "--no-tail", "--jobs", "2", "--out-dir", c.outDir.getFullPathName(),
                                   x.getFullPathName(), xAgain.getFullPathName(), y.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        for (const auto& says : c.says)
            EXPECT_TRUE (run.output.contains ("error: " + says)) << run.output;
        EXPECT_TRUE (run.output.trimEnd().endsWith (juce::String ("error: ") + c.summary)) << run.output;

        for (const auto& name : c.written)
            EXPECT_EQ (framesIn (c.outDir.getChildFile (name)), 4 * 48000) << name;
        EXPECT_EQ (x.loadFileAsString(), xBytes);
        c.outDir.getChildFile ("y.wav").deleteFile();
    }
}

// One file that fails does not stop the others; the run still ends with an error.
TEST_F (RenderTool, aFailedFileDoesNotStopTheOthers)
{
    const auto good1 = demo ("good1.wav");
    const auto good2 = demo ("good2.wav");
    const auto text = file ("text.wav");
    text.replaceWithText ("not audio");
    const auto outDir = file ("out");

    const auto run = render ({ "--no-tail", "--jobs", "2", "--out-dir", outDir.getFullPathName(), good1.getFullPathName(),
                               text.getFullPathName(), file ("missing.wav").getFullPathName(), good2.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("error: cannot read " + text.getFullPathName() + ": not a WAV, AIFF or FLAC file")) << run.output;
    EXPECT_TRUE (run.output.contains ("error: cannot read " + file ("missing.wav").getFullPathName() + ": no such file")) << run.output;
    EXPECT_TRUE (run.output.trimEnd().endsWith ("error: 2 of 4 files rendered, 2 failed")) << run.output;
    EXPECT_EQ (namesIn (outDir), juce::StringArray ({ "good1.wav", "good2.wav" }));
    EXPECT_EQ (framesIn (outDir.getChildFile ("good1.wav")), 4 * 48000);
    EXPECT_EQ (framesIn (outDir.getChildFile ("good2.wav")), 4 * 48000);
}

// On a terminal the batch shows one progress bar, redrawn in place, that ends at 100 %. It counts
// the files written out of those that render: a skipped or failed file is never counted as done.
TEST_F (RenderTool, oneProgressBarForTheBatch)
{
    const auto a = demo ("a.wav");
    const auto b = demo ("b.wav");
    const auto c = demo ("c.wav");
    file ("sub").createDirectory();
    const auto aAgain = demo ("sub/a.flac");
    const auto text = file ("text.wav");
    text.replaceWithText ("not audio");

    struct Case
    {
        const char* name;
        juce::Array<juce::File> inputs;
        const char* bar;
        int lines; // the bar's own and one per error
    };
    const Case cases[] = {
        { "every file renders", { a, b, c }, "] 100%  3/3 files", 1 },
        { "one skipped, one failed", { a, aAgain, text, b }, "] 100%  2/3 files, 1 failed, 1 skipped", 4 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        const auto outDir = file ("out");
        auto command = juce::String (ZUVOK_RENDER_PATH).quoted() + " --jobs 2 --out-dir " + outDir.getFullPathName().quoted();
        for (const auto& in : tc.inputs)
            command << " " << in.getFullPathName().quoted();

        // script(1) gives the tool a terminal.
        const auto run = ::run ({ "script", "-qec", command, "/dev/null" });
        ASSERT_EQ (run.exitCode, tc.lines == 1 ? 0 : 1) << run.output;
        EXPECT_EQ (run.output.length() - run.output.removeCharacters ("\n").length(), tc.lines) << run.output;
        EXPECT_TRUE (run.output.contains ("\r[")) << run.output;
        const auto lastBar = run.output.fromLastOccurrenceOf ("\r[", false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (lastBar.trimEnd().endsWith (tc.bar)) << run.output;
        outDir.deleteRecursively();
    }
}

// Names are bytes: an argument that is not valid UTF-8 (an overlong "/" among them, which JUCE
// would decode into a "/" nobody typed) is refused in one line, whatever it names, before
// anything is written.
TEST_F (RenderTool, refusesArgumentsThatAreNotUtf8)
{
    const auto in = demo().getFullPathName().toStdString();
    juce::MemoryBlock audio;
    juce::File (in).loadFileAsData (audio);
    const auto root = dir.getFullPathName().toStdString();
    ASSERT_TRUE (file ("jail/cell").createDirectory());
    const auto cell = root + "/jail/cell";
    const auto out = root + "/out.wav";
    const auto outDir = root + "/out";

    // No "/" byte in any of them; from the cell, two decoded "/.." would climb back into `dir`.
    const std::pair<const char*, std::string> names[] = {
        { "overlong /", "..\xc0\xaf..\xc0\xaf" "escape.wav" },
        { "overlong / in three bytes", "..\xe0\x80\xaf..\xe0\x80\xaf" "escape.wav" },
        { "overlong / before the extension", "v\xc0\xaf.wav" },
        { "a stray 0xff", "p\xff.wav" },
        { "a truncated sequence", "t\xe2\x82.wav" },
        { "a truncated sequence at the end", "t.wav\xf0\x9f" },
        { "a surrogate", "s\xed\xa0\x80.wav" },
        { "above U+10FFFF", "h\xf4\x90\x80\x80.wav" },
    };
    const std::pair<const char*, std::function<Bytes (const std::string&)>> roles[] = {
        { "output", [&] (const std::string& p) { return Bytes { in, p }; } },
        { "input", [&] (const std::string& p) { return Bytes { p, out }; } },
        { "batch input", [&] (const std::string& p) { return Bytes { "--out-dir", outDir, in, p }; } },
        { "--out-dir", [&] (const std::string& p) { return Bytes { "--out-dir", p, in }; } },
        { "--preset", [&] (const std::string& p) { return Bytes { "--preset", p, in, out }; } },
        { "--plugin", [&] (const std::string& p) { return Bytes { "--plugin", p, in, out }; } },
    };

    for (const auto& [nameCase, name] : names)
    {
        // A real file under the raw name, for the roles that read one.
        const auto path = cell + "/" + name;
        writeRaw (path, audio);

        for (const auto& [roleName, role] : roles)
        {
            SCOPED_TRACE (std::string (nameCase) + " as " + roleName);
            const auto before = treeOf (root);
            Bytes command { ZUVOK_RENDER_PATH };
            for (const auto& a : role (path))
                command.push_back (a);

            const auto run = ::run (command);
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.startsWith ("zuvok-render: error: argument ")) << run.output;
            EXPECT_TRUE (run.output.contains (" is not valid UTF-8: ")) << run.output;
            EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
            EXPECT_EQ (treeOf (root), before);
        }
    }

    // Valid names, at the edges of each sequence length and around the surrogates, are taken as
    // typed and give outputs of the same bytes.
    const std::string valid[] = { "c\xc2\x80", "c\xdf\xbf", "c\xe0\xa0\x80", "c\xed\x9f\xbf", "c\xee\x80\x80",
                                  "c\xef\xbf\xbf", "c\xf0\x90\x80\x80", "c\xf4\x8f\xbf\xbf" };
    Bytes command { ZUVOK_RENDER_PATH, "--no-tail", "--out-dir", outDir };
    std::set<std::string> expected;
    for (const auto& name : valid)
    {
        writeRaw (root + "/" + name + ".wav", audio);
        command.push_back (root + "/" + name + ".wav");
        expected.insert (outDir + "/" + name + ".wav");
    }
    const auto run = ::run (command);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (treeOf (outDir), expected);
}

// stderr into a pipe nobody reads any more (`zuvok-render ... 2>&1 | head -1` once head is gone):
// the first message raises SIGPIPE while another job renders. The run ends by that signal, as a
// pipeline expects, and leaves no temporary file behind.
TEST_F (RenderTool, aClosedStderrPipeEndsTheRunAndLeavesNothingBehind)
{
    const auto longInput = noiseFile ("long.wav", 60.0);
    const auto shortInput = noiseFile ("short.wav", 1.0);
    const auto text = file ("text.wav");
    text.replaceWithText ("not audio");
    const auto outDir = file ("out");

    int fds[2];
    ASSERT_EQ (pipe2 (fds, O_CLOEXEC), 0);
    close (fds[0]);
    // One job renders the long file; the other renders the short one, then fails on the text
    // file, and that error is the first thing said.
    Background tool (bytesOf ({ ZUVOK_RENDER_PATH, "--preset", "ALL BUTTONS IN", "--block", "64", "--jobs", "2",
                                "--out-dir", outDir.getFullPathName(), longInput.getFullPathName(),
                                shortInput.getFullPathName(), text.getFullPathName() }),
                     newLogFile(), fds[1]);
    close (fds[1]);
    ASSERT_GT (tool.pid, 0);

    const int status = tool.wait();
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGPIPE) << status << " " << tool.log.loadFileAsString();
    for (const auto& name : namesIn (outDir))
        EXPECT_FALSE (name.endsWith (".part")) << name;
    EXPECT_FALSE (outDir.getChildFile ("long.wav").exists());
}

// Planning a batch looks at each path once: 20,000 inputs (one file named 20,000 times) plan in
// moments, every clash is reported before the first file renders, and the end line counts what
// happened. The time bound only catches the old planning, which was quadratic and took minutes.
TEST_F (RenderTool, aHugeBatchReportsEveryClashBeforeRendering)
{
    // Its render opens with a warning: it holds fewer frames than its header declares.
    const auto in = file ("short.wav");
    writeBytes (in, wavBytes (1, 1, 16, pcm16 (std::vector<float> (480, 0.1f)), 2000000));
    const auto outDir = file ("out");

    const int count = 20000;
    juce::StringArray command { ZUVOK_RENDER_PATH, "--no-tail", "--out-dir", outDir.getFullPathName() };
    for (int i = 0; i < count; ++i)
        command.add (in.getFullPathName());
    const auto result = run (bytesOf (command), 120000);
    ASSERT_EQ (result.exitCode, 1) << result.output.substring (0, 2000);

    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    ASSERT_EQ (lines.size(), count + 1); // a clash for every input but the first, a warning, the end line
    const auto clash = "zuvok-render: error: " + in.getFullPathName() + " would be written to "
                       + outDir.getChildFile ("short.wav").getFullPathName() + ", already the output of " + in.getFullPathName();
    for (int i = 0; i < count - 1; ++i)
        ASSERT_TRUE (lines[i].startsWith (clash)) << i << ": " << lines[i];
    EXPECT_TRUE (lines[count - 1].startsWith ("zuvok-render: warning: " + in.getFullPathName() + " holds 480 of")) << lines[count - 1];
    EXPECT_EQ (lines[count], "zuvok-render: error: 1 of 20000 files rendered, 19999 skipped");
    EXPECT_EQ (namesIn (outDir), juce::StringArray { "short.wav" });
}

// A signal is acted on at every moment, planning included: SIGTERM as soon as the plug-in is
// loaded, with 20,000 inputs to plan and a long render after them, ends the run at once.
TEST_F (RenderTool, aSignalWhileAHugeBatchIsPlannedEndsTheRun)
{
    const auto in = noiseFile ("long.wav", 60.0);
    const auto outDir = file ("out");
    juce::StringArray command { ZUVOK_RENDER_PATH, "--preset", "ALL BUTTONS IN", "--block", "64", "--out-dir", outDir.getFullPathName() };
    for (int i = 0; i < 20000; ++i)
        command.add (in.getFullPathName());

    // A HOME of its own: the factory presets appearing there show that the plug-in is loaded and
    // the batch is about to be planned.
    const auto home = file ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto presets = home.getChildFile (".config/PLIMO/ZUVOK/presets");
    const zuvoktest::ScopedHome scopedHome (home);
    Background tool (command, newLogFile());
    ASSERT_GT (tool.pid, 0);

    const auto loaded = [&] { return presets.getNumberOfChildFiles (juce::File::findFiles, "*.zuvok") > 0; };
    for (int i = 0; i < 20000 && ! loaded(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (loaded());

    kill (tool.pid, SIGTERM);
    const int status = tool.wait();
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << status << " " << tool.log.loadFileAsString().substring (0, 2000);
    EXPECT_EQ (namesIn (outDir), juce::StringArray());
}

namespace
{
// A ZUVOK.vst3 bundle in `folder` whose binary is code that leaves a mark when loaded.
juce::File plantBundle (const juce::File& folder)
{
    const auto bundle = folder.getChildFile ("ZUVOK.vst3");
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/ZUVOK.so");
    EXPECT_TRUE (binary.getParentDirectory().createDirectory());
    EXPECT_TRUE (juce::File (ZUVOK_PLANTED_CODE_PATH).copyFileTo (binary));
    return bundle;
}

// A copy of the built bundle in `folder`.
juce::File copyBundle (const juce::File& folder)
{
    EXPECT_TRUE (folder.createDirectory());
    const auto copy = folder.getChildFile ("ZUVOK.vst3");
    EXPECT_TRUE (zuvoktest::bundle().copyDirectoryTo (copy));
    return copy;
}

// --list-params by the given copy of the tool, with its own HOME, where planted code leaves `mark`.
Run listParams (const juce::File& tool, const juce::File& home, const juce::File& mark, const juce::StringArray& extra = {})
{
    juce::StringArray command { "env", "HOME=" + home.getFullPathName(), "ZUVOK_PLANTED_MARK=" + mark.getFullPathName(),
                                tool.getFullPathName(), "--list-params" };
    command.addArray (extra);
    return run (command);
}
} // namespace

// Without --plugin, the installed tool used to look first in the build tree it was built in, by an
// absolute path compiled into it: another user who created that path (a clone in /tmp) had root's
// render run their code, and even with nothing planted the tool preferred the clone's bundle to
// ~/.vst3. Now a copy looks where its own plug-in is installed, then the documented folders; a build
// tree counts only for the tool inside one. A bundle of planted code marks each place it must not
// reach.
TEST_F (RenderTool, anInstalledCopyLooksOnlyWhereItsPluginIsInstalled)
{
    ASSERT_EQ (chmod (dir.getFullPathName().toRawUTF8(), 0755), 0);
    struct Case
    {
        const char* name;
        const char* tool;            // where the copy of the tool is, under the scratch folder
        const char* plugin;          // where the built bundle is copied, if anywhere
        const char* planted;         // where planted code waits
        bool buildTree, loadsPlanted;
    };
    const Case cases[] = {
        { "the package: /usr/bin takes /usr/lib/vst3 before ~/.vst3", "root/usr/bin", "root/usr/lib/vst3", "home/.vst3", false, false },
        { "the user's install: ~/.local/bin takes ~/.vst3", "home/.local/bin", "home/.vst3", "root/usr/lib/vst3", false, false },
        // What ~/.vst3 holds is what the user installed; the tree this tool was built in is never
        // reached (this tool was built in one: the real bundle sits there).
        { "an installed copy takes ~/.vst3, not the tree it was built in", "home/.local/bin", "other/.vst3", "home/.vst3", false, true },
        { "a copy where a build tree's tool would be, with no build tree", "tree/tools/zuvok-render/zuvok-render_artefacts/Release",
          "home/.vst3", "tree/ZUVOK_artefacts/Release/VST3", false, false },
        { "the tool inside a build tree takes that tree's bundle", "tree/tools/zuvok-render/zuvok-render_artefacts/Release",
          "home/.vst3", "tree/ZUVOK_artefacts/Release/VST3", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = file ("home");
        const auto mark = file ("mark");
        ASSERT_TRUE (home.createDirectory());
        const auto tool = dir.getChildFile (c.tool).getChildFile ("zuvok-render");
        ASSERT_TRUE (tool.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (ZUVOK_RENDER_PATH).copyFileTo (tool));
        ASSERT_EQ (chmod (tool.getFullPathName().toRawUTF8(), 0755), 0);
        copyBundle (dir.getChildFile (c.plugin));
        plantBundle (dir.getChildFile (c.planted));
        if (c.buildTree)
            file ("tree").getChildFile ("CMakeCache.txt").replaceWithText ("");

        const auto result = listParams (tool, home, mark);
        EXPECT_EQ (mark.existsAsFile(), c.loadsPlanted) << result.output;
        if (! c.loadsPlanted)
        {
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (result.output.contains ("mix")) << result.output;
        }
        for (const char* top : { "home", "mark", "root", "tree", "other" })
            file (top).deleteRecursively();
    }
}

// A bundle's code runs as whoever renders, root included, so it is loaded only from where nobody
// else could have put or changed it, named by --plugin or found in ~/.vst3; a refusal names the
// folder or file and why, and runs nothing.
TEST_F (RenderTool, neverLoadsCodeThatOthersCanChange)
{
    ASSERT_EQ (chmod (dir.getFullPathName().toRawUTF8(), 0755), 0);
    constexpr uid_t someoneElse = 65534;
    const bool root = geteuid() == 0;
    // Debian gives each user a group of their own; the tool lets that group write.
    const auto* user = getpwuid (geteuid());
    const auto* primary = user != nullptr ? getgrgid (user->pw_gid) : nullptr;
    const bool privateGroup = primary != nullptr && std::strcmp (primary->gr_name, user->pw_name) == 0 && primary->gr_mem[0] == nullptr;
    struct Case
    {
        const char* name;
        bool runsHere; // giving a folder to another user or group needs root
        std::function<juce::File (const juce::File& place)> prepare; // makes the bundle under `place`
        bool throughHome, loaded;
        const char* says;
    };
    const auto chmodTo = [] (const juce::File& f, mode_t mode) { EXPECT_EQ (chmod (f.getFullPathName().toRawUTF8(), mode), 0); };
    const Case cases[] = {
        { "our own folder", true, [&] (const juce::File& place) { return plantBundle (place); }, false, true, nullptr },
        { "a folder anyone can write to", true,
          [&] (const juce::File& place) { auto b = plantBundle (place); chmodTo (place, 0777); return b; }, false, false,
          "can be written by other users (mode 777)" },
        { "a bundle folder another group can write to", root,
          [&] (const juce::File& place)
          {
              auto b = plantBundle (place);
              chmodTo (b, 0775);
              EXPECT_EQ (chown (b.getFullPathName().toRawUTF8(), (uid_t) -1, someoneElse), 0);
              return b;
          },
          false, false, "can be written by other users (mode 775)" },
        { "a bundle folder our own private group can write to (umask 002)", privateGroup,
          [&] (const juce::File& place) { auto b = plantBundle (place); chmodTo (b, 0775); return b; }, false, true, nullptr },
        { "a binary anyone can write to", true,
          [&] (const juce::File& place) { auto b = plantBundle (place); chmodTo (b.getChildFile ("Contents/x86_64-linux/ZUVOK.so"), 0666); return b; },
          false, false, "can be written by other users (mode 666)" },
        { "~/.vst3/ZUVOK.vst3 linking to a folder anyone can write to", true,
          [&] (const juce::File& place) { plantBundle (place); chmodTo (place, 0777); return place.getChildFile ("ZUVOK.vst3"); }, true, false,
          "can be written by other users (mode 777)" },
        { "another user's folder in a sticky folder anyone can write to", root,
          [&] (const juce::File& place)
          {
              chmodTo (place, 01777);
              const auto theirs = place.getChildFile ("theirs");
              auto b = plantBundle (theirs);
              EXPECT_EQ (chown (theirs.getFullPathName().toRawUTF8(), someoneElse, someoneElse), 0);
              return b;
          },
          false, false, "belongs to another user (uid 65534)" },
        { "our own folder in a sticky folder anyone can write to", true,
          [&] (const juce::File& place) { chmodTo (place, 01777); return plantBundle (place.getChildFile ("ours")); }, false, true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! c.runsHere)
            continue;
        const auto place = file ("place");
        const auto home = file ("home");
        const auto mark = file ("mark");
        ASSERT_TRUE (place.createDirectory() && home.createDirectory());
        const auto bundle = c.prepare (place);
        juce::StringArray extra;
        auto tool = juce::File (ZUVOK_RENDER_PATH);
        if (c.throughHome)
        {
            // A copy outside the build tree, whose own bundle it would otherwise take first.
            tool = file ("tool").getChildFile ("zuvok-render");
            ASSERT_TRUE (tool.getParentDirectory().createDirectory() && juce::File (ZUVOK_RENDER_PATH).copyFileTo (tool));
            ASSERT_EQ (chmod (tool.getFullPathName().toRawUTF8(), 0755), 0);
            ASSERT_TRUE (home.getChildFile (".vst3").createDirectory());
            ASSERT_EQ (symlink (bundle.getFullPathName().toRawUTF8(), home.getChildFile (".vst3/ZUVOK.vst3").getFullPathName().toRawUTF8()), 0);
        }
        else
            extra = { "--plugin", bundle.getFullPathName() };

        const auto result = listParams (tool, home, mark, extra);
        EXPECT_EQ (mark.existsAsFile(), c.loaded) << result.output;
        EXPECT_EQ (result.exitCode, 1) << result.output; // planted code is no plug-in either
        if (c.says != nullptr)
            EXPECT_TRUE (result.output.contains ("refusing to load") && result.output.contains (c.says)) << result.output;
        chmodTo (place, 0755);
        for (const auto& f : { place, home, mark, file ("tool") })
            f.deleteRecursively();
    }
}
