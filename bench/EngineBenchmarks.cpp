// Realtime factor of the signal path: seconds of stereo audio that one instance processes per
// second of CPU, for the heavy settings at three sample rates, plus the silence bypass.

#include "PluginProcessor.h"
#include "TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr const char* counterName = "x realtime";

struct Case
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool silent;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "DOUBLE, factor 1", { { "mix", 0.5f }, { "feedback", 0.5f } }, false },
        { "DOUBLE, factor 0.25 (1 MHz)", { { "factor", 0.25f }, { "mix", 0.5f }, { "feedback", 0.5f } }, false },
        { "ALL BUTTONS IN",
          { { "feedback", 0.55f }, { "range", 5.0f }, { "factor", 0.8f }, { "width", 0.18f }, { "speed", 0.55f },
            { "mix", 0.55f }, { "jam_mask", 63.0f } },
          false },
        { "width 1, speed 10 Hz", { { "width", 1.0f }, { "speed", 10.0f }, { "mix", 0.5f }, { "feedback", 0.5f } }, false },
        { "silence (bypass)", { { "mix", 0.5f } }, true },
    };
    return list;
}

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };

// One second of program material: two sines over noise, looped.
juce::AudioBuffer<float> material (double fs, bool silent)
{
    juce::AudioBuffer<float> b (2, (int) fs);
    b.clear();
    if (silent)
        return b;

    juce::Random random (42);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const float v = (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                 + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 2750.0 * t))
                        + 0.05f * (random.nextFloat() * 2.0f - 1.0f);
        b.setSample (0, i, v);
        b.setSample (1, i, -v);
    }
    return b;
}

void runCase (benchmark::State& state, const Case& c, double fs)
{
    ZuvokAudioProcessor p;
    for (const auto& s : c.settings)
        p.apvts.getRawParameterValue (s.first)->store (s.second);
    p.prepareToPlay (fs, blockSize);

    const auto source = material (fs, c.silent);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;

    auto next = [&] {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, pos, blockSize);
        pos = pos + 2 * blockSize <= source.getNumSamples() ? pos + blockSize : 0;
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    // A second of warm-up: the ring filled, the smoothers settled, the feedback running.
    for (int i = 0; i < (int) fs / blockSize; ++i)
        next();

    for (auto _ : state)
        next();

    state.counters[counterName] =
        benchmark::Counter ((double) state.iterations() * blockSize / fs, benchmark::Counter::kIsRate);
}

// The usual console output, then the factors again as one table.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                factors[run.run_name.function_name] = run.counters.at (counterName).value;
    }

    void printTable() const
    {
        std::printf ("\nRealtime factor (stereo, one instance, %d-sample blocks)\n\n", blockSize);
        std::printf ("| Setting | 44.1 kHz | 48 kHz | 96 kHz |\n|---|---|---|---|\n");
        for (const auto& c : cases())
        {
            std::printf ("| %s |", c.name);
            for (double fs : rates)
            {
                const auto it = factors.find (benchmarkName (c, fs));
                if (it != factors.end())
                    std::printf (" %.0fx |", it->second);
                else
                    std::printf (" - |");
            }
            std::printf ("\n");
        }
    }

    static std::string benchmarkName (const Case& c, double fs)
    {
        return std::string (c.name) + " @ " + std::to_string ((int) fs);
    }

private:
    std::map<std::string, double> factors;
};
} // namespace

int main (int argc, char** argv)
{
    // The processor writes its factory presets; keep them away from the real user's directory.
    const zuvoktest::TemporaryHome home ("zuvok-bench-home");

    {
        juce::ScopedJuceInitialiser_GUI juce;

        for (const auto& c : cases())
            for (double fs : rates)
                benchmark::RegisterBenchmark (TableReporter::benchmarkName (c, fs).c_str(),
                                              [&c, fs] (benchmark::State& s) { runCase (s, c, fs); })
                    ->Unit (benchmark::kMicrosecond);

        benchmark::Initialize (&argc, argv);
        TableReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        reporter.printTable();
        benchmark::Shutdown();
    }

    return 0;
}
