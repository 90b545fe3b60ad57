# JUCE 7.0.5's VST3 wrapper, as Debian ships it, trusts the bytes a host hands it: the size in the
# trailer it appends to a state block (a huge one makes it read before the block), the depth of the
# value tree in that trailer (a deep one overflows the stack), and the block length announced in
# setupProcessing (a longer block overruns its scratch buffers). The wrapper is compiled into our
# binary, so this step takes Debian's source, checks it is exactly the version these edits were
# made for, and compiles an adjusted copy in the build tree instead of the original:
# - state blocks go whole to zuvok::hoststate::restore (source/ZuvokHostState.h), which checks the
#   trailer and refuses a block that is not sound, changing nothing;
# - blocks longer than announced are processed in pieces of the announced length
#   (source/ZuvokVst3Blocks.h).
# Nothing of JUCE is kept in the repository; a different wrapper source stops the configure.

set(_zuvok_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_zuvok_wrapper "${_zuvok_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(_zuvok_wrapper_sha256 394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9)

file(SHA256 "${_zuvok_wrapper}" _zuvok_hash)
if(NOT _zuvok_hash STREQUAL _zuvok_wrapper_sha256)
    message(FATAL_ERROR "${_zuvok_wrapper} is not the JUCE 7.0.5 VST3 wrapper that "
        "cmake/ZuvokVst3Wrapper.cmake adjusts (SHA-256 ${_zuvok_hash}, expected ${_zuvok_wrapper_sha256}). "
        "Check each edit below against the new source before changing the expected hash.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zuvok_wrapper}")

file(READ "${_zuvok_wrapper}" _zuvok_source)
string(REPLACE "\r\n" "\n" _zuvok_source "${_zuvok_source}")

# Replaces text that must occur exactly once.
function(_zuvok_edit old new)
    string(FIND "${_zuvok_source}" "${old}" _first)
    string(FIND "${_zuvok_source}" "${old}" _last REVERSE)
    if(_first EQUAL -1 OR NOT _first EQUAL _last)
        message(FATAL_ERROR "VST3 wrapper edit: the text to replace is not there exactly once:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" _zuvok_source "${_zuvok_source}")
    set(_zuvok_source "${_zuvok_source}" PARENT_SCOPE)
endfunction()

_zuvok_edit([[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]] [[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "ZuvokHostState.h"
#include "ZuvokVst3Blocks.h"
]])

# JUCE's own reading of a state block stays in the file under another name, no longer called.
_zuvok_edit([[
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

_zuvok_edit([[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]] [[
            if      (processSetup.symbolicSampleSize == Vst::kSample32)
                blockSplitter.run<float>  (data, processSetup.maxSamplesPerBlock, [this] (Vst::ProcessData& piece) { processAudio<float>  (piece); });
            else if (processSetup.symbolicSampleSize == Vst::kSample64)
                blockSplitter.run<double> (data, processSetup.maxSamplesPerBlock, [this] (Vst::ProcessData& piece) { processAudio<double> (piece); });
]])

_zuvok_edit([[
    ClientBufferMapper bufferMapper;
]] [[
    ClientBufferMapper bufferMapper;
    zuvok::vst3::BlockSplitter<Vst::ProcessData> blockSplitter;
]])

# Written only when it changes, so a configure does not force a rebuild. The copy's relative
# includes ("../utility/...") resolve through the original's directory.
set(_zuvok_adjusted "${CMAKE_BINARY_DIR}/zuvok_vst3/juce_VST3_Wrapper_adjusted.cpp")
file(WRITE "${_zuvok_adjusted}.new" "${_zuvok_source}")
configure_file("${_zuvok_adjusted}.new" "${_zuvok_adjusted}" COPYONLY)

set_source_files_properties("${_zuvok_client_dir}/juce_audio_plugin_client_VST3.cpp"
    TARGET_DIRECTORY ZUVOK_VST3 PROPERTIES HEADER_FILE_ONLY ON)
target_sources(ZUVOK_VST3 PRIVATE "${_zuvok_adjusted}")
set_source_files_properties("${_zuvok_adjusted}" TARGET_DIRECTORY ZUVOK_VST3
    PROPERTIES INCLUDE_DIRECTORIES "${_zuvok_client_dir}/VST3")
