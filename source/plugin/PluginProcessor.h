// The processor: the plug-in as hosts see it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterTexts.h"
#include "params/ZuvokParameters.h"

#include "engine/ZuvokEngine.h"
#include "state/Restorable.h"
#include "state/ZuvokXml.h"

// The processor: the plug-in as hosts see it. It holds the parameters, runs the engine on each
// block, and takes and gives its state; everything else lives in the folders beside it.
class ZuvokAudioProcessor : public juce::AudioProcessor, public zuvok::state::Restorable
{
public:
    ZuvokAudioProcessor();
    ~ZuvokAudioProcessor() override = default;

    const juce::String getName() const override { return "ZUVOK"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by name; an empty name shows as a blank entry in their menus.
    const juce::String getProgramName (int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The parameter tree as states and preset files hold it: each value the parameter has, as the
    // shortest text that reads back as exactly that value.
    juce::ValueTree stateTree();

    // setStateInformation, telling whether the block was taken; a refused block changes nothing.
    bool restoreState (const void* data, int sizeInBytes) override;

    // Replaces the parameter tree from a state or preset document whose root is the tree's type
    // (ignoring case); parameters the document does not name keep their values. False if refused.
    bool restoreParameters (const juce::XmlElement& xml);

    juce::AudioProcessorValueTreeState apvts;
    juce::AudioProcessorValueTreeState& presetTree;
    juce::File presetDir;
    juce::String currentPresetName;

    zuvok::ZuvokEngine engine;
    std::vector<float> monoIn, wetLeft, wetRight;
    zuvok::LinearSmoother<float> mixSmoothed;

    // Set once the engine has run sound; until then its published values are its starting ones.
    std::atomic<bool> engineHasRun { false };

    // The parameters as the engine takes them, read once each.
    zuvok::ZuvokEngine::Controls controlsFromParameters() const noexcept;

    std::atomic<float>* inputRaw = nullptr;
    std::atomic<float>* feedbackRaw = nullptr;
    std::atomic<float>* rangeRaw = nullptr;
    std::atomic<float>* factorRaw = nullptr;
    std::atomic<float>* widthRaw = nullptr;
    std::atomic<float>* speedRaw = nullptr;
    std::atomic<float>* mixRaw = nullptr;
    std::atomic<float>* infiniteRaw = nullptr;
    std::atomic<float>* jamMaskRaw = nullptr;
    std::atomic<float>* simStereoRaw = nullptr;

    // The root attributes a restored document carries into later saves, all of them or none: room
    // for the two version attributes a save adds, and text that stays within the reader's size
    // bound even when every character is written as a six-character reference.
    static constexpr int maxCarriedAttributes = (int) zuvok::xml::maxAttributes - 2;
    static constexpr size_t maxCarriedAttributeBytes = 32 * 1024;

    static constexpr int stateVersion = 3;
    static constexpr int dspVersion = 3;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvokAudioProcessor)
};
