# JUCE 7.0.5's LV2 client, as Debian ships it, trusts what a host hands it: the state text from a
# session (a count of -1 threw std::bad_alloc through the host), the sizes inside the events of
# the control input (an event running past its sequence crashed run()), the values in patch:Set
# messages (NaN went into the parameters and the saved state), the announced maximum block length
# (a negative one crashed the constructor, 10^8 took 3 GB) and the room in the notify output
# (with too little, it wrote half an event). The client is compiled into our binary, so, as for the
# VST3 wrapper, an adjusted copy is compiled instead (see ZuvokJuceSource.cmake):
# - the state text goes to zuvok::statetext::restore (source/state/ZuvokStateText.h), which checks
#   it before decoding and refuses a text that is not sound, changing nothing;
# - no exception leaves the host's calls to create an instance or to store or restore its state;
# - run() is ours: it reads only whole events and finite values (source/plugin/Lv2Sequences.h,
#   Lv2Messages.h), takes patch messages written as atom:Blank as well as atom:Object, answers
#   patch:Get, runs the audio in pieces of at most the prepared length (plugin/BlockLength.h), and
#   writes only whole events that fit, each value in the type the description gives it;
# - it tells the host every parameter's value when it starts, so generic views show true values;
# - an announced maximum block length below 1 refuses the instance, as a missing one does.

include(${CMAKE_CURRENT_LIST_DIR}/ZuvokJuceSource.cmake)

set(_zuvok_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
zuvok_juce_source_read("${_zuvok_client_dir}/LV2/juce_LV2_Client.cpp"
    7cbca4accdbd9401b686ef063ce8cf7ef3315d8de2d948a4071ad03ef85e64d0)

zuvok_juce_edit([[
#include <fstream>
]] [[
#include <fstream>

#include "plugin/BlockLength.h"
#include "plugin/Lv2Messages.h"
#include "state/ZuvokBoundary.h"
#include "state/ZuvokStateText.h"
]])

zuvok_juce_edit([[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());

        return LV2_STATE_SUCCESS;
]] [[
        return zuvok::statetext::restore (*processor, data, size) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
]])

zuvok_juce_edit([[
            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };
]] [[
            return zuvok::boundary::noThrow<LV2_Handle> (nullptr, [&]
            {
                return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };
            });
]])

zuvok_juce_edit([[
                    return static_cast<LV2PluginInstance*> (instance)->store (store, handle, flags, features);
]] [[
                    return zuvok::boundary::noThrow (LV2_STATE_ERR_UNKNOWN, [&]
                    {
                        return static_cast<LV2PluginInstance*> (instance)->store (store, handle, flags, features);
                    });
]])

zuvok_juce_edit([[
                    return static_cast<LV2PluginInstance*> (instance)->retrieve (retrieve, handle, flags, features);
]] [[
                    return zuvok::boundary::noThrow (LV2_STATE_ERR_UNKNOWN, [&]
                    {
                        return static_cast<LV2PluginInstance*> (instance)->retrieve (retrieve, handle, flags, features);
                    });
]])

zuvok_juce_edit([[
    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
]] [[
    // Every value goes out with the next block.
    void announceAll() noexcept
    {
        for (size_t i = 0; i < indexToUridMap.size(); ++i)
            if (auto* param = legacyParameters.getParamForIndex ((int) i))
                stateCache.setValueAndBits (i, param->getValue(), newClientValue);
    }

    // A value the host's buffer had no room for goes out with the next block instead.
    void resend (const AudioProcessorParameter& param) noexcept
    {
        stateCache.setValueAndBits ((size_t) param.getParameterIndex(), param.getValue(), newClientValue);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
]])

zuvok_juce_edit([[
    void activate() {}
]] [[
    void activate() { parameters.announceAll(); }
]])

# JUCE's run() stays in the file under another name, no longer called.
zuvok_juce_edit([[
    void run (uint32_t numSteps)
    {
]] [[
    void run (uint32_t numSteps)
    {
        playHead.invalidate();

        if (const auto* input = ports.getInput())
            zuvok::lv2::forEachWholeEvent (input, urids.object, urids.blank, [&] (const LV2_Atom_Event* event)
            {
                zuvok::lv2::readPatchSet (event, urids, [&] (LV2_URID property, float value)
                {
                    parameters.setValueFromHost (property, value);
                });
                if (zuvok::lv2::isPatchGet (event, urids))
                    parameters.announceAll();
                playHead.readNewInfo (event);
            });

        processor->setNonRealtime (ports.isFreeWheeling());
        midi.clear();

        const auto pieceLength = (uint32_t) jmax (1, processor->getBlockSize());
        for (uint32_t done = 0; done < numSteps;)
        {
            const auto length = jmin (pieceLength, numSteps - done);
            runPiece (done, (int) length);
            done += length;
        }

        notify.begin (ports.getOutput());
        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param, LV2_URID property,
                                                 const ParameterStorage::Options& options)
        {
            if (options.parameterValue && ! zuvok::lv2::writePatchSet (notify, urids, property, param))
                parameters.resend (param);
        });
        if (shouldSendStateChange.exchange (false) && ! zuvok::lv2::writeEmptyObject (notify, mLV2_STATE__StateChanged))
            shouldSendStateChange = true;

        ports.writeLatency (processor->getLatencySamples());
    }

    // One piece of the host's block, from `start`, on the storage prepared in advance.
    void runPiece (uint32_t start, int length)
    {
        audio.setSize (audio.getNumChannels(), length, true, false, true);

        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
        {
            if (const auto* in = ports.getBufferForAudioInput (i))
                audio.copyFrom (i, 0, in + start, length);
            else
                audio.clear (i, 0, length);
        }

        {
            const ScopedLock lock { processor->getCallbackLock() };

            if (processor->isSuspended())
            {
                audio.clear();
            }
            else if (auto* param = processor->getBypassParameter())
            {
                param->setValueNotifyingHost (ports.isEnabled() ? 0.0f : 1.0f);
                processor->processBlock (audio, midi);
            }
            else if (ports.isEnabled())
            {
                processor->processBlock (audio, midi);
            }
            else
            {
                processor->processBlockBypassed (audio, midi);
            }
        }

        for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
            if (auto* out = ports.getBufferForAudioOutput (i))
                std::copy (audio.getReadPointer (i), audio.getReadPointer (i) + length, out + start);
    }

    void unusedJuceRun (uint32_t numSteps)
    {
]])

zuvok_juce_edit([[
    void prepareToWrite()
    {
]] [[
    const LV2_Atom_Sequence* getInput() const noexcept
    {
        return inputData != nullptr && inputData->atom.type == mLV2_ATOM__Sequence ? inputData : nullptr;
    }

    LV2_Atom_Sequence* getOutput() const noexcept { return outputData; }

    void prepareToWrite()
    {
]])

zuvok_juce_edit([[
    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
]] [[
    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
    const zuvok::lv2::Urids urids { mapFeature, JucePlugin_LV2URI };
    zuvok::lv2::EventWriter notify { mapFeature, urids.sequence, urids.chunk };
]])

# Storage for at most the capped length; a negative or zero maximum refuses the instance.
zuvok_juce_edit([[
        prepare (sampleRate, (int) maxBlockSize);
]] [[
        prepare (sampleRate, zuvok::blocks::capped (maxBlockSize));
]])

zuvok_juce_edit([[
            if (! blockSize.hasValue())
]] [[
            if (! blockSize.hasValue() || *blockSize <= 0)
]])

# The parameters as control ports (see the file).
include(${CMAKE_CURRENT_LIST_DIR}/ZuvokLv2ControlPorts.cmake)
# The panel at the desktop's scale where the host gives none (see the file).
include(${CMAKE_CURRENT_LIST_DIR}/ZuvokLv2UiScale.cmake)

zuvok_juce_source_compile(ZUVOK_LV2 "${_zuvok_client_dir}/juce_audio_plugin_client_LV2.cpp"
    juce_LV2_Client_adjusted.cpp "${_zuvok_client_dir}/LV2")
