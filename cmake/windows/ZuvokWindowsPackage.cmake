# The Windows bundle's module description (Contents/Resources/moduleinfo.json), written from the
# facts the plug-in's factory reports: JUCE's class IDs from the two codes, the names, vendor,
# version and categories given to juce_add_plugin above. A host test reads it against the factory.
function(zuvok_code_hex code out)
    set(hex "")
    foreach(i RANGE 0 3)
        string(SUBSTRING "${code}" ${i} 1 c)
        string(HEX "${c}" h)
        string(APPEND hex "${h}")
    endforeach()
    string(TOUPPER "${hex}" hex)
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()
zuvok_code_hex(Plmo _manufacturer)
zuvok_code_hex(Zuvk _plugin)
set(ZUVOK_VST3_COMPONENT_CID "ABCDEF019182FAEB${_manufacturer}${_plugin}")
set(ZUVOK_VST3_CONTROLLER_CID "ABCDEF011234ABCD${_manufacturer}${_plugin}")

set(_class [[
    {
      "CID": "@cid@",
      "Category": "@category@",
      "Name": "ZUVOK",
      "Vendor": "PLIMO Audio Research",
      "Version": "@PROJECT_VERSION@",
      "SDKVersion": "VST 3.7.2",
      "Sub Categories": [ "Fx", "Delay" ],
      "Class Flags": 0,
      "Cardinality": 2147483647,
      "Snapshots": [ ]
    }]])
set(cid ${ZUVOK_VST3_COMPONENT_CID})
set(category "Audio Module Class")
string(CONFIGURE "${_class}" _component @ONLY)
set(cid ${ZUVOK_VST3_CONTROLLER_CID})
set(category "Component Controller Class")
string(CONFIGURE "${_class}" _controller @ONLY)
set(ZUVOK_MODULEINFO "${CMAKE_BINARY_DIR}/moduleinfo.json")
file(WRITE "${ZUVOK_MODULEINFO}.new" "{
  \"Name\": \"ZUVOK\",
  \"Version\": \"${PROJECT_VERSION}\",
  \"Factory Info\": {
    \"Vendor\": \"PLIMO Audio Research\",
    \"URL\": \"\",
    \"E-Mail\": \"\",
    \"Flags\": {
      \"Unicode\": true,
      \"Classes Discardable\": false,
      \"Component Non Discardable\": false
    }
  },
  \"Compatibility\": [ ],
  \"Classes\": [
${_component},
${_controller}
  ]
}
")
configure_file("${ZUVOK_MODULEINFO}.new" "${ZUVOK_MODULEINFO}" COPYONLY)
add_custom_command(TARGET ZUVOK_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:ZUVOK_VST3>/../Resources
    COMMAND ${CMAKE_COMMAND} -E copy ${ZUVOK_MODULEINFO} $<TARGET_FILE_DIR:ZUVOK_VST3>/../Resources/moduleinfo.json
    VERBATIM)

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
