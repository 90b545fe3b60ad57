#include "BatchRunner.h"

#include "Failure.h"
#include "Interruption.h"
#include "Render.h"
#include "Reporter.h"

#include <sys/stat.h>

#include <thread>

namespace
{
struct Job
{
    juce::File input, output;
    juce::String refusal; // why this file is not rendered at all
    FileProgress progress;
};

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Outputs for the inputs. In a batch each is NAME.wav in the output directory, NAME being the
// input's file name without its extension. A name already given to an earlier input, or an
// output that is one of the inputs, is refused for that input; the other files still render.
std::vector<std::unique_ptr<Job>> plan (const Options& o)
{
    if (o.isBatch())
    {
        if (o.outDir.exists() && ! o.outDir.isDirectory())
            fail ("--out-dir " + o.outDir.getFullPathName() + " is not a directory");
        if (! o.outDir.createDirectory())
            fail ("cannot create the output directory " + o.outDir.getFullPathName());
    }

    std::vector<std::unique_ptr<Job>> jobs;
    for (const auto& input : o.inputs)
    {
        auto job = std::make_unique<Job>();
        job->input = input;
        job->output = o.isBatch() ? o.outDir.getChildFile (input.getFileNameWithoutExtension() + ".wav") : o.output;

        for (const auto& earlier : jobs)
            if (earlier->output == job->output && job->refusal.isEmpty())
                job->refusal = input.getFullPathName() + " would be written to " + job->output.getFullPathName()
                               + ", already the output of " + earlier->input.getFullPathName() + " (rename one of them)";

        for (const auto& other : o.inputs)
            if (sameFile (job->output, other))
                job->refusal = "the output " + job->output.getFullPathName() + " would overwrite the input " + other.getFullPathName();

        jobs.push_back (std::move (job));
    }
    return jobs;
}

// Creating one instance before any file renders proves the bundle is ZUVOK and lets the plug-in
// install its factory presets, which --preset may name.
RenderSettings settingsFor (const Options& o)
{
    RenderSettings settings;
    settings.plugin = describePlugin (bundleToLoad (o.plugin));
    {
        juce::VST3PluginFormat format;
        createPlugin (format, settings.plugin, 48000.0, o.blockSize);
    }
    settings.values = resolveSettings (o.preset, o.sets);
    settings.floatOutput = o.floatOutput;
    settings.tail = o.tail;
    settings.blockSize = o.blockSize;
    return settings;
}
} // namespace

int renderAll (const Options& o)
{
    const auto settings = settingsFor (o);
    auto jobs = plan (o);

    std::vector<FileProgress*> progress;
    std::vector<juce::int64> weights;
    for (auto& job : jobs)
    {
        progress.push_back (&job->progress);
        weights.push_back (juce::jmax ((juce::int64) 1, job->input.getSize()));
    }

    Reporter reporter (progress, weights);
    std::atomic<int> failed { 0 }, next { 0 }, running { 0 };

    const auto finish = [&] (Job& job, const juce::String& failure)
    {
        if (failure.isNotEmpty())
        {
            reporter.error (failure);
            ++failed;
        }
        job.progress.total = juce::jmax ((juce::int64) 1, job.progress.total.load());
        job.progress.done = job.progress.total.load();
        reporter.fileFinished();
    };

    const auto work = [&]
    {
        for (int i; (i = next++) < (int) jobs.size() && interruption::signalNumber() == 0;)
        {
            auto& job = *jobs[(size_t) i];
            if (job.refusal.isNotEmpty())
            {
                finish (job, job.refusal);
                continue;
            }

            try
            {
                renderFile (job.input, job.output, settings, job.progress, [&] (const juce::String& w) { reporter.warning (w); });
                finish (job, {});
            }
            catch (const Failure& f)
            {
                finish (job, f.message);
            }
            catch (const interruption::Interrupted&)
            {
                break;
            }
            catch (const std::exception& e)
            {
                finish (job, job.input.getFullPathName() + ": " + e.what());
            }
        }

        if (--running == 0)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    };

    const int workers = juce::jmin (o.jobs, (int) jobs.size());
    running = workers;
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back (work);

    juce::MessageManager::getInstance()->runDispatchLoop();
    for (auto& t : threads)
        t.join();

    reporter.finish();
    if (interruption::signalNumber() != 0)
        return 1;
    if (failed > 0 && jobs.size() > 1)
        reporter.error (juce::String (failed.load()) + " of " + juce::String ((int) jobs.size()) + " files failed");
    return failed > 0 ? 1 : 0;
}
