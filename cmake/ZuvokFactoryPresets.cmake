# The factory presets where hosts list them: LV2 presets inside the built bundle, and VST3 preset
# files in ZUVOK_VST3_PRESETS_DIR for scripts/build.sh and the package to install. The tool also
# runs in instrumented trees, where its own leak report is not what is being tested.
# A cross-built tool runs under the build's emulator (Wine for Windows).
set(_zuvok_presets ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zuvok-presets>)

if(TARGET ZUVOK_LV2)
    add_dependencies(ZUVOK_LV2 zuvok-presets)
    add_custom_command(TARGET ZUVOK_LV2 POST_BUILD
        COMMAND ${_zuvok_presets} --lv2 $<TARGET_FILE_DIR:ZUVOK_LV2> ${ZUVOK_LV2_URI}
        VERBATIM)
endif()

# Under Wine the build tree is on drive Z:.
set(_zuvok_presets_dir ${ZUVOK_VST3_PRESETS_DIR})
if(WIN32)
    set(_zuvok_presets_dir Z:${ZUVOK_VST3_PRESETS_DIR})
endif()
add_dependencies(ZUVOK_VST3 zuvok-presets)
add_custom_command(TARGET ZUVOK_VST3 POST_BUILD
    COMMAND ${_zuvok_presets} --vst3 ${_zuvok_presets_dir}
    VERBATIM)
