# JUCE as a plug-in host, compiled once for everything that loads the built bundles the way a DAW
# does: zuvok-render and the host and stress tests. Consumers link zuvok_host_juce and nothing else
# from JUCE; its module sources stay private, their include paths and definitions are passed on.
add_library(zuvok_host_juce STATIC)
target_link_libraries(zuvok_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_definitions(zuvok_host_juce
    PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # Hosting code may run JUCE's message loop itself (runDispatchLoopUntil).
        JUCE_MODAL_LOOPS_PERMITTED=1)
if(WIN32)
    # The Windows build reads WAV and AIFF only.
    zuvok_windows_graphics(zuvok_host_juce)
    target_compile_definitions(zuvok_host_juce PRIVATE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZUVOK_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
    target_link_libraries(zuvok_host_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::ZUVOK_CODECS)
    target_compile_definitions(zuvok_host_juce PRIVATE JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1)
endif()
target_include_directories(zuvok_host_juce INTERFACE
    $<TARGET_PROPERTY:zuvok_host_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zuvok_host_juce INTERFACE
    $<TARGET_PROPERTY:zuvok_host_juce,COMPILE_DEFINITIONS>)

if(ZUVOK_SANITIZE MATCHES "undefined")
    # JUCE's FLAC reader left-shifts negative samples: defined from C++20 on, flagged under C++17.
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp
        TARGET_DIRECTORY zuvok_host_juce
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()

# A missing symbol fails the link, not the first run.
function(zuvok_host_executable target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE zuvok_host_juce)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
