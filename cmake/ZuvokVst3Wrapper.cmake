# JUCE 7.0.5's VST3 wrapper, as Debian ships it, trusts the bytes a host hands it: the size in the
# trailer it appends to a state block (a huge one makes it read before the block), the depth of the
# value tree in that trailer (a deep one overflows the stack), and the block length announced in
# setupProcessing (a longer block overruns its scratch buffers, a huge announced one takes
# gigabytes), and the parameter values a host sends (NaN went into the parameters, the saved state
# and the wrapper's own Bypass). The wrapper is compiled into our binary, so this step takes
# Debian's source, checks it is exactly the version these edits were made for, and compiles an
# adjusted copy in the build tree instead of the original:
# - state blocks go whole to zuvok::hoststate::restore (source/state/ZuvokHostState.h), which checks the
#   trailer and refuses a block that is not sound, changing nothing;
# - blocks longer than announced, or than the plug-in prepares storage for, are processed in
#   pieces (source/plugin/ZuvokVst3Blocks.h, source/plugin/BlockLength.h);
# - a normalised value that is not a finite number, from the controller or in process(), changes
#   nothing;
# - a restored component state asks the host to rescan its parameters after the host's call.

include(${CMAKE_CURRENT_LIST_DIR}/ZuvokJuceSource.cmake)

set(_zuvok_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
zuvok_juce_source_read("${_zuvok_client_dir}/VST3/juce_VST3_Wrapper.cpp"
    394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9)

zuvok_juce_edit([[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]] [[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "state/ZuvokHostState.h"
#include "plugin/BlockLength.h"
#include "plugin/ZuvokVst3Blocks.h"
]])

# JUCE's own reading of a state block stays in the file under another name, no longer called.
zuvok_juce_edit([[
    void setStateInformation (const void* data, int sizeAsInt)
    {
]] [[
    void setStateInformation (const void* data, int sizeAsInt)
    {
        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);

        zuvok::hoststate::restore (*pluginInstance, data, (size_t) jmax (0, sizeAsInt), [this] (bool bypassed)
        {
            if (pluginInstance->getBypassParameter() == nullptr)
                setBypassed (bypassed);
        });
    }

    void unusedJuceSetStateInformation (const void* data, int sizeAsInt)
    {
]])

zuvok_juce_edit([[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]] [[
            if      (processSetup.symbolicSampleSize == Vst::kSample32)
                blockSplitter.run<float>  (data, zuvok::blocks::capped (processSetup.maxSamplesPerBlock), [this] (Vst::ProcessData& piece) { processAudio<float>  (piece); });
            else if (processSetup.symbolicSampleSize == Vst::kSample64)
                blockSplitter.run<double> (data, zuvok::blocks::capped (processSetup.maxSamplesPerBlock), [this] (Vst::ProcessData& piece) { processAudio<double> (piece); });
]])

zuvok_juce_edit([[
    ClientBufferMapper bufferMapper;
]] [[
    ClientBufferMapper bufferMapper;
    zuvok::vst3::BlockSplitter<Vst::ProcessData> blockSplitter;
]])

# A restored component state asks the host to rescan the parameters once the host's call has
# returned, not from inside it: Ardour 7.3 holds a lock across setComponentState and takes it
# again in restartComponent, so a preset loaded from its menu froze it.
zuvok_juce_edit([[
        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
]] [[
        MessageManager::callAsync ([self = VSTComSmartPtr<JuceVST3EditController> (this)]
        {
            if (auto* handler = self->getComponentHandler())
                handler->restartComponent (Vst::kParamValuesChanged);
        });

        return Vst::EditController::setComponentState (stream);
]])

# Storage for at most the capped block length; longer blocks come in pieces (above).
zuvok_juce_edit([[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
]] [[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        bufferSize = zuvok::blocks::capped (bufferSize);
]])

# A host's value that is not a finite number changes nothing: jlimit passes NaN through.
zuvok_juce_edit([[
            v = jlimit (0.0, 1.0, v);
]] [[
            if (! std::isfinite (v))
                return false;

            v = jlimit (0.0, 1.0, v);
]])

zuvok_juce_edit([[
            const auto programValue = getProgramValueFromNormalised (v);
]] [[
            if (! std::isfinite (v))
                return false;

            const auto programValue = getProgramValueFromNormalised (v);
]])

zuvok_juce_edit([[
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
]] [[
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID); param != nullptr && std::isfinite (change->value))
                        setValueAndNotifyIfChanged (*param, (float) jlimit (0.0, 1.0, change->value));
]])

zuvok_juce_source_compile(ZUVOK_VST3 "${_zuvok_client_dir}/juce_audio_plugin_client_VST3.cpp"
    juce_VST3_Wrapper_adjusted.cpp "${_zuvok_client_dir}/VST3")
