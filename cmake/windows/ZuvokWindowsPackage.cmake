# What people download: the installer and a plain zip for those who copy bundles by hand, both in
# dist/, from one staged copy of the bundle, the app, the factory presets and the licence.
set(_stage ${CMAKE_BINARY_DIR}/dist-stage)
set(_dist ${CMAKE_BINARY_DIR}/dist)
set(_name ZUVOK-${PROJECT_VERSION}-windows-x64)
add_custom_target(zuvok_windows_dist
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage} ${_dist}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/presets ${_dist}
    COMMAND ${CMAKE_COMMAND} -E copy_directory $<TARGET_FILE_DIR:ZUVOK_VST3>/../.. ${_stage}/ZUVOK.vst3
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ZUVOK_Standalone> ${_stage}/ZUVOK.exe
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZUVOK_VST3_PRESETS_DIR} ${_stage}/presets
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${_stage}/LICENSE.txt
    COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${_stage} -DOUTFILE=${_dist}/${_name}-setup.exe
            ${PROJECT_SOURCE_DIR}/packaging/windows/zuvok.nsi
    COMMAND ${CMAKE_COMMAND} -E chdir ${_stage} zip -q -X -r ${_dist}/${_name}.zip ZUVOK.vst3 ZUVOK.exe presets LICENSE.txt
    VERBATIM)
add_dependencies(zuvok_windows_dist ZUVOK_VST3 ZUVOK_Standalone)
