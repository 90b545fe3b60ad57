# Mends the dsp.ttl that JUCE 7.0.5 generates for the LV2 bundle (-DTTL=...):
# - it gives the i-th of n scale points the value i / (n - 1), right only for a 0..1 range. Every
#   stepped parameter of ZUVOK moves in whole steps from its minimum, so point i is minimum + i; a
#   parameter that does not fit that stops the build rather than publish wrong values;
# - with no maker website or e-mail it writes empty links, which hosts resolve to the file itself
#   and show as the maker's address; they are left out;
# - it types every parameter atom:Float, so generic views (jalv's, Ardour's) show a choice as
#   3.0000000 and a switch as 1.0: a switch (lv2:toggled) becomes atom:Bool, a choice and each
#   parameter in WHOLE_NUMBERS (id,...) atom:Int, and the parameters in UNITS (id:unit,...) get
#   their units:unit. Both hosts take a property's kind from its type alone; Ardour also shows
#   its unit;
# - what the LV2 schemas refuse (lv2_validate, a test runs it): the maker and release on the plug-in
#   instead of its project, port properties on parameters, the state key undescribed, and in
#   ui.ttl a feature given as extension data and extension data as a feature.

cmake_minimum_required(VERSION 3.22)

string(REPLACE "," ";" WHOLE_NUMBERS "${WHOLE_NUMBERS}")
string(REPLACE "," ";" UNITS "${UNITS}")

file(READ "${TTL}" text)
string(REPLACE "\t\tfoaf:homepage <> ;\n" "" text "${text}")
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")

# The maker and the release belong to a doap:Project, which the plug-in names as its lv2:project
# (lilv, and so jalv and Ardour, find the maker there as well). The key of the state text, which
# the presets use, is described as the property it is.
string(REGEX MATCH "\tdoap:maintainer \\[\n[^]]*\\] ;\n\tdoap:release \\[\n[^]]*\\] ;\n" project "${text}")
if(NOT project STREQUAL "")
    string(REPLACE "${project}" "\tlv2:project plug:project ;\n" text "${text}")
    string(REGEX REPLACE " ;\n$" " .\n" project "${project}")
    string(REGEX MATCH "\tdoap:name \"[^\"]*\"" project_name "${text}")
    string(APPEND text "\nplug:project\n\ta doap:Project ;\n${project_name} ;\n${project}\n"
        "plug:StateString\n\ta rdf:Property ;\n\trdfs:label \"state\" ;\n"
        "\trdfs:comment \"The whole state of the plug-in, as its state interface stores it.\" ;\n"
        "\trdfs:range atom:String .\n")
elseif(NOT text MATCHES "lv2:project plug:project")
    message(FATAL_ERROR "${TTL}: no doap:maintainer and doap:release where JUCE 7.0.5 writes them")
endif()

set(result "")

# One parameter description per paragraph.
while(NOT text STREQUAL "")
    string(FIND "${text}" "\n\n" end)
    if(end EQUAL -1)
        set(block "${text}")
        set(text "")
    else()
        math(EXPR next "${end} + 2")
        string(SUBSTRING "${text}" 0 ${next} block)
        string(SUBSTRING "${text}" ${next} -1 text)
    endif()

    if(block MATCHES "lv2:scalePoint")
        string(REGEX MATCH "lv2:minimum ([-0-9.e]+)" _ "${block}")
        set(minimum "${CMAKE_MATCH_1}")
        string(REGEX MATCH "lv2:maximum ([-0-9.e]+)" _ "${block}")
        set(maximum "${CMAKE_MATCH_1}")
        string(REGEX MATCHALL "rdf:value " points "${block}")
        list(LENGTH points count)
        if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "${TTL}: scale points on a range that is not whole numbers:\n${block}")
        endif()
        math(EXPR steps "${maximum} - ${minimum} + 1")
        if(NOT steps EQUAL count)
            message(FATAL_ERROR "${TTL}: ${count} scale points for ${steps} values:\n${block}")
        endif()

        # Replace each point's value in turn.
        set(fixed "")
        set(index 0)
        while(TRUE)
            string(FIND "${block}" "rdf:value " at)
            if(at EQUAL -1)
                break()
            endif()
            math(EXPR valueAt "${at} + 10")
            string(SUBSTRING "${block}" 0 ${valueAt} head)
            string(SUBSTRING "${block}" ${valueAt} -1 block)
            string(FIND "${block}" " " valueEnd)
            string(SUBSTRING "${block}" ${valueEnd} -1 block)
            math(EXPR value "${minimum} + ${index}")
            string(APPEND fixed "${head}${value}")
            math(EXPR index "${index} + 1")
        endwhile()
        set(block "${fixed}${block}")
    endif()

    if(block MATCHES "^plug:([a-z_0-9]+)\n\ta lv2:Parameter")
        set(id "${CMAKE_MATCH_1}")
        if(block MATCHES "lv2:toggled")
            string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Bool" block "${block}")
        elseif(block MATCHES "lv2:enumeration" OR id IN_LIST WHOLE_NUMBERS)
            string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Int" block "${block}")
        endif()
        # Port properties describe ports; a parameter's kind is its type.
        string(REGEX REPLACE "\tlv2:portProperty [^;]*;\n" "" block "${block}")
        foreach(unit IN LISTS UNITS)
            if(unit MATCHES "^${id}:(.+)$")
                string(REGEX REPLACE "(rdfs:range atom:[A-Za-z]+ ;)" "\\1\n\tunits:unit units:${CMAKE_MATCH_1} ;" block "${block}")
            endif()
        endforeach()
    endif()

    string(APPEND result "${block}")
endwhile()

file(READ "${TTL}" original)
if(NOT result STREQUAL original)
    file(WRITE "${TTL}" "${result}")
endif()

# The panel's description: ui:noUserResize is a feature, not extension data, and opts:interface is
# extension data, not a feature.
get_filename_component(ui_ttl "${TTL}" DIRECTORY)
set(ui_ttl "${ui_ttl}/ui.ttl")
if(EXISTS "${ui_ttl}")
    file(READ "${ui_ttl}" ui)
    set(fixed "${ui}")
    string(REGEX REPLACE "(lv2:extensionData\n[^;]*)\t\tui:noUserResize ,\n" "\\1" fixed "${fixed}")
    string(REGEX REPLACE "(lv2:optionalFeature\n[^;]*)\t\topts:interface ,\n" "\\1" fixed "${fixed}")
    if(NOT fixed STREQUAL ui)
        file(WRITE "${ui_ttl}" "${fixed}")
    endif()
endif()
