# Writes Contents/Resources/moduleinfo.json into a VST3 bundle: hosts from VST 3.7.5 on read it to
# list the plug-in's classes without loading its binary, and the SDK's validator refuses a bundle
# without it. JUCE 7.0.5 writes none on Linux, and a cross build cannot load the binary it makes,
# so the file is written from the facts JUCE's factory is compiled from, not read from the factory;
# a test loads the built factory and compares (Vst3ModuleInfo in tests/host).
#
# In a CMake project:  zuvok_vst3_moduleinfo(<plug-in target> <architecture folder>)
#   e.g. zuvok_vst3_moduleinfo(ZUVOK x86_64-linux) or zuvok_vst3_moduleinfo(ZUVOK x86_64-win)
# attaches the step to <target>_VST3. The architecture folder is the bundle's Contents/<arch>.
# As a script:  cmake -DBUNDLE=... -DARCH=... -DNAME=... -DVENDOR=... -DURL=... -DEMAIL=...
#   -DVERSION=... -DMANUFACTURER_CODE=Abcd -DPLUGIN_CODE=Abcd -DCATEGORIES=Fx;Delay
#   -DIS_SYNTH=0|1 -DSDK_VERSION="VST 3.7.2" -P ZuvokVst3ModuleInfo.cmake

cmake_minimum_required(VERSION 3.22)

if(CMAKE_SCRIPT_MODE_FILE)
    # The class ID JUCE's wrapper declares from four 32-bit words, written as the SDK's own tool
    # writes it: the four words in order, upper-case hex. On Windows the SDK keeps the ID as a COM
    # GUID and prints its fields, which gives the same text, so one file serves every system.
    function(_zuvok_class_id out word1 word2 word3 word4)
        set(hex "")
        foreach(word IN ITEMS ${word1} ${word2} ${word3} ${word4})
            math(EXPR value "${word}" OUTPUT_FORMAT HEXADECIMAL)
            string(SUBSTRING "${value}" 2 -1 value)
            string(LENGTH "${value}" length)
            while(length LESS 8)
                string(PREPEND value "0")
                math(EXPR length "${length} + 1")
            endwhile()
            string(TOUPPER "${value}" value)
            list(APPEND hex "${value}")
        endforeach()
        list(JOIN hex "" hex)
        set(${out} "${hex}" PARENT_SCOPE)
    endfunction()

    # A four-character code as the number JUCE compiles it to.
    function(_zuvok_four_cc out code)
        string(LENGTH "${code}" length)
        if(NOT length EQUAL 4)
            message(FATAL_ERROR "moduleinfo: \"${code}\" is not a four-character code")
        endif()
        set(value 0)
        foreach(i RANGE 3)
            string(SUBSTRING "${code}" ${i} 1 c)
            string(HEX "${c}" c)
            math(EXPR value "(${value} << 8) | 0x${c}")
        endforeach()
        set(${out} ${value} PARENT_SCOPE)
    endfunction()

    function(_zuvok_json_string out text)
        string(REPLACE "\\" "\\\\" text "${text}")
        string(REPLACE "\"" "\\\"" text "${text}")
        set(${out} "\"${text}\"" PARENT_SCOPE)
    endfunction()

    foreach(required BUNDLE ARCH NAME VENDOR VERSION MANUFACTURER_CODE PLUGIN_CODE SDK_VERSION)
        if("${${required}}" STREQUAL "")
            message(FATAL_ERROR "moduleinfo: ${required} is not given")
        endif()
    endforeach()
    cmake_path(NORMAL_PATH BUNDLE)
    string(REGEX REPLACE "/$" "" BUNDLE "${BUNDLE}")
    if(NOT EXISTS "${BUNDLE}/Contents/${ARCH}")
        message(FATAL_ERROR "moduleinfo: ${BUNDLE} has no Contents/${ARCH}")
    endif()

    # JUCE puts Fx (else Instrument) first, and adds the one the plug-in's kind implies if neither is there.
    string(REPLACE "," ";" CATEGORIES "${CATEGORIES}")
    set(kind_given FALSE)
    foreach(first Instrument Fx)
        if(first IN_LIST CATEGORIES)
            list(REMOVE_ITEM CATEGORIES ${first})
            list(PREPEND CATEGORIES ${first})
            set(kind_given TRUE)
        endif()
    endforeach()
    if(NOT kind_given AND IS_SYNTH)
        list(PREPEND CATEGORIES Instrument)
    elseif(NOT kind_given)
        list(PREPEND CATEGORIES Fx)
    endif()
    set(sub_categories "")
    foreach(category IN LISTS CATEGORIES)
        _zuvok_json_string(quoted "${category}")
        list(APPEND sub_categories "${quoted}")
    endforeach()
    list(JOIN sub_categories ", " sub_categories)

    # A synth's classes support the host's simple mode; an effect's carry no flags.
    if(IS_SYNTH)
        set(class_flags 2)
    else()
        set(class_flags 0)
    endif()

    _zuvok_four_cc(manufacturer "${MANUFACTURER_CODE}")
    _zuvok_four_cc(plugin "${PLUGIN_CODE}")
    _zuvok_class_id(component_id 0xABCDEF01 0x9182FAEB ${manufacturer} ${plugin})
    _zuvok_class_id(controller_id 0xABCDEF01 0x1234ABCD ${manufacturer} ${plugin})

    foreach(field NAME VENDOR URL EMAIL VERSION SDK_VERSION)
        _zuvok_json_string(${field}_json "${${field}}")
    endforeach()

    set(classes "")
    foreach(class "${component_id}|Audio Module Class" "${controller_id}|Component Controller Class")
        string(REPLACE "|" ";" class "${class}")
        list(GET class 0 cid)
        list(GET class 1 category)
        list(APPEND classes "    {
      \"CID\": \"${cid}\",
      \"Category\": \"${category}\",
      \"Name\": ${NAME_json},
      \"Vendor\": ${VENDOR_json},
      \"Version\": ${VERSION_json},
      \"SDKVersion\": ${SDK_VERSION_json},
      \"Sub Categories\": [${sub_categories}],
      \"Class Flags\": ${class_flags},
      \"Cardinality\": 2147483647,
      \"Snapshots\": []
    }")
    endforeach()
    list(JOIN classes ",\n" classes)

    get_filename_component(module_name "${BUNDLE}" NAME_WE)
    _zuvok_json_string(module_name "${module_name}")
    set(text "{
  \"Name\": ${module_name},
  \"Version\": ${VERSION_json},
  \"Factory Info\": {
    \"Vendor\": ${VENDOR_json},
    \"URL\": ${URL_json},
    \"E-Mail\": ${EMAIL_json},
    \"Flags\": {
      \"Classes Discardable\": false,
      \"Component Non Discardable\": false,
      \"Unicode\": true
    }
  },
  \"Compatibility\": [],
  \"Classes\": [
${classes}
  ]
}
")
    file(WRITE "${BUNDLE}/Contents/Resources/moduleinfo.json.new" "${text}")
    file(RENAME "${BUNDLE}/Contents/Resources/moduleinfo.json.new" "${BUNDLE}/Contents/Resources/moduleinfo.json")
    return()
endif()

set(_zuvok_moduleinfo_script "${CMAKE_CURRENT_LIST_FILE}")

function(zuvok_vst3_moduleinfo target arch)
    # The SDK version string the wrapper reports, from the SDK headers it is compiled with.
    file(STRINGS "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/vsttypes.h"
        sdk_line REGEX "^#define kVstVersionString[ \t]+\"")
    if(NOT sdk_line MATCHES "\"([^\"]+)\"")
        message(FATAL_ERROR "moduleinfo: no kVstVersionString in the VST3 SDK headers")
    endif()
    set(sdk_version "${CMAKE_MATCH_1}")

    set(p "$<TARGET_PROPERTY:${target},JUCE_")
    add_custom_command(TARGET ${target}_VST3 POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            "-DBUNDLE=$<TARGET_FILE_DIR:${target}_VST3>/../.."
            "-DARCH=${arch}"
            "-DNAME=${p}PRODUCT_NAME>"
            "-DVENDOR=${p}COMPANY_NAME>"
            "-DURL=${p}COMPANY_WEBSITE>"
            "-DEMAIL=${p}COMPANY_EMAIL>"
            "-DVERSION=${p}VERSION>"
            "-DMANUFACTURER_CODE=${p}PLUGIN_MANUFACTURER_CODE>"
            "-DPLUGIN_CODE=${p}PLUGIN_CODE>"
            "-DCATEGORIES=$<JOIN:${p}VST3_CATEGORIES>,$<COMMA>>"
            "-DIS_SYNTH=$<BOOL:${p}IS_SYNTH>>"
            "-DSDK_VERSION=${sdk_version}"
            -P "${_zuvok_moduleinfo_script}"
        VERBATIM)
endfunction()
