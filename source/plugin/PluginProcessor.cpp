// The processor: the plug-in as hosts see it.
#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/BlockLength.h"
#include "plugin/ParameterLayout.h"
#include "state/FactoryPresets.h"
#include "state/ZuvokBoundary.h"
#include "state/ZuvokXml.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>


ZuvokAudioProcessor::ZuvokAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZUVOK", zuvok::createParameterLayout()),
      presetTree (apvts)
{
    currentPresetName = "DEFAULT";

    presetDir = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                    .getChildFile ("PLIMO")
                    .getChildFile ("ZUVOK")
                    .getChildFile ("presets");
    if (! presetDir.isDirectory())
        (void) presetDir.createDirectory();

    std::atomic<float>** raws[10] = { &inputRaw, &feedbackRaw, &rangeRaw, &factorRaw, &widthRaw,
                                      &speedRaw, &mixRaw, &infiniteRaw, &jamMaskRaw, &simStereoRaw };
    for (int i = 0; i < 10; ++i)
        *raws[i] = apvts.getRawParameterValue (zuvok::parameterTable[i].id);

    zuvok::factory::install (presetDir);
}

bool ZuvokAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& s)
    { return s == juce::AudioChannelSet::mono() || s == juce::AudioChannelSet::stereo(); };

    return monoOrStereo (in) && monoOrStereo (out)
           && ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

void ZuvokAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate);

    // Twice the announced block, within the storage cap; a longer block runs in chunks of it.
    const auto scratchLength = (size_t) juce::jlimit (2048, zuvok::blocks::maxPrepared, zuvok::blocks::capped (2 * (juce::int64) samplesPerBlock));
    for (auto* list : { &monoIn, &wetLeft, &wetRight })
        list->assign (scratchLength, 0.0f);

    mixSmoothed.reset ((int) std::floor (0.03 * sampleRate), mixRaw->load());
    setLatencySamples (0);
}

void ZuvokAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples == 0 || numChannels == 0)
        return;

    // A mono input reaches every output channel's dry path.
    const int inputChannels = juce::jmin (getTotalNumInputChannels(), numChannels);
    if (inputChannels == 1 && numChannels >= 2 && ! buffer.hasBeenCleared())
        for (int ch = 1; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    engine.applyControls (controlsFromParameters());
    mixSmoothed.setTargetValue (mixRaw->load());

    if (engine.bypassIfSilent (zuvok::blockMagnitude (buffer)))
    {
        mixSmoothed.skip (numSamples);
        return;
    }

    const int capacity = (int) monoIn.size();
    for (int start = 0; start < numSamples; start += capacity)
    {
        const int len = juce::jmin (capacity, numSamples - start);
        zuvok::sumToMono (buffer, inputChannels, start, len, monoIn.data());
        engine.processChunk (monoIn.data(), wetLeft.data(), wetRight.data(), len);
        zuvok::writeMix (buffer, start, len, wetLeft.data(), wetRight.data(), mixSmoothed);
        mixSmoothed.skip (len);
    }

    engineHasRun.store (true, std::memory_order_relaxed);
}

zuvok::ZuvokEngine::Controls ZuvokAudioProcessor::controlsFromParameters() const noexcept
{
    zuvok::ZuvokEngine::Controls controls;
    controls.inputDb = inputRaw->load();
    controls.feedback = feedbackRaw->load();
    controls.range = rangeRaw->load();
    controls.factor = factorRaw->load();
    controls.width = widthRaw->load();
    controls.speedHz = speedRaw->load();
    controls.infinite = infiniteRaw->load();
    controls.jamMask = jamMaskRaw->load();
    controls.simStereo = simStereoRaw->load();
    return controls;
}

double ZuvokAudioProcessor::getTailLengthSeconds() const
{
    // Reads only the parameters' atomics, so any thread may ask.
    if (infiniteRaw != nullptr && infiniteRaw->load() > 0.5f)
        return 60.0;

    const double g = feedbackRaw != nullptr ? std::abs ((double) feedbackRaw->load()) : 0.0;
    const double maxDelay = rangeRaw != nullptr
                                ? zuvok::ZuvokEngine::kRangeMaxMs[juce::jlimit (0, 5, (int) std::round (rangeRaw->load()))] * 0.001
                                : 1.024;

    if (g < 0.02)
        return juce::jmax (0.5, 2.0 * maxDelay);

    const double a = g * (double) 0.9f;
    const double repeats = a < 0.001 ? 1.0 : -60.0 / (20.0 * std::log10 (juce::jmin (0.9999, a)));
    const double tail = repeats * maxDelay;
    return tail < 1.0 ? 1.0 : juce::jmin (60.0, tail);
}

juce::AudioProcessorEditor* ZuvokAudioProcessor::createEditor()
{
    return new ZuvokAudioProcessorEditor (*this);
}

void ZuvokAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A host's save must not be ended by an exception; an empty block is a state never taken.
    const bool saved = zuvok::boundary::noThrow (false, [&]
    {
        auto state = stateTree();
        state.setProperty ("ZUVOK_STATE_VERSION", stateVersion, nullptr);
        state.setProperty ("ZUVOK_ADM_DSP_VERSION", dspVersion, nullptr);

        auto xml = state.createXml();
        if (xml == nullptr)
            return false;
        copyXmlToBinary (*xml, destData);
        return true;
    });
    if (! saved)
        destData.reset();
}

juce::ValueTree ZuvokAudioProcessor::stateTree()
{
    // Each value from its parameter, not from JUCE's tree: the tree takes a new value only when it
    // differs from the old by more than a double's epsilon, so 2.86e-37 after 0 stayed 0.
    auto state = apvts.copyState();
    for (auto param : state)
        if (const auto* value = apvts.getRawParameterValue (param.getProperty ("id").toString()); param.hasType ("PARAM") && value != nullptr)
            param.setProperty ("value", zuvok::xml::numberText (value->load()), nullptr);
    return state;
}

void ZuvokAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    (void) restoreState (data, sizeInBytes);
}

bool ZuvokAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    return zuvok::boundary::noThrow (false, [&]
    {
        const auto xml = zuvok::xml::parseStateBlock (data, sizeInBytes);
        return xml != nullptr && restoreParameters (*xml);
    });
}

bool ZuvokAudioProcessor::restoreParameters (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (apvts.state.getType()))
        return false;

    // The live tree is built afresh, in the form the plug-in writes: whatever it takes, it must
    // save in a form it takes again with the same values. A document may carry anything within the
    // reader's bounds; only the root's attributes are kept beside the parameters, and only while
    // they are small, so that no save grows past those bounds.
    juce::ValueTree tree (apvts.state.getType());

    size_t carriedBytes = 0;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        carriedBytes += (size_t) (xml.getAttributeName (i).getNumBytesAsUTF8() + xml.getAttributeValue (i).getNumBytesAsUTF8());
    if (xml.getNumAttributes() <= maxCarriedAttributes && carriedBytes <= maxCarriedAttributeBytes)
        for (int i = 0; i < xml.getNumAttributes(); ++i)
            tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    // One PARAM per parameter, in the order of the live tree. A parameter the document does not
    // name with a real number keeps its value; where it names one twice, the last one counts.
    for (const auto& live : apvts.state)
    {
        const auto id = live.getProperty ("id").toString();
        auto* parameter = apvts.getParameter (id);
        if (! live.hasType ("PARAM") || parameter == nullptr)
            continue;
        float value = apvts.getRawParameterValue (id)->load();

        for (auto* child : xml.getChildIterator())
        {
            const auto text = child->getStringAttribute ("value");
            const auto number = child->getTagName() == "PARAM" && child->getStringAttribute ("id") == id
                                    ? zuvok::xml::finiteNumberIn (text) : std::nullopt;
            if (number.has_value())
                // The value the parameter will really hold, so the tree and every later save agree with it.
                value = parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) std::clamp (*number, (double) -FLT_MAX, (double) FLT_MAX)));
        }

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZuvokAudioProcessor();
}
