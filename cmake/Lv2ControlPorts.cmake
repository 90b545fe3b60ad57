# Publishes the parameters in the LV2 description (-DTTL=.../dsp.ttl, after FixLv2Ttl.cmake) as
# control input ports instead of the patch:writable properties JUCE 7.0.5 writes. Ardour 7.3 shows
# and automates a property with a value of its own that nothing from the plug-in ever changes (it
# takes a patch:Set from the plug-in only for a file path), so its generic controls and automation
# lanes read 0 whatever the plug-in holds; a control port is a value the host itself holds, saves
# with its session and preset, and sets. The ports take the parameters' order (index after the
# ports JUCE declares), their IDs as symbols, their names, plain ranges, defaults, units and kinds:
# an atom:Bool parameter becomes an lv2:toggled port, an atom:Int one lv2:integer, and those in
# ENUMERATIONS (id,...) keep their named scale points as an lv2:enumeration. With no properties
# left, the atom ports no longer offer patch messages. The adjusted LV2 client reads the ports
# (cmake/ZuvokLv2Client.cmake).

cmake_minimum_required(VERSION 3.22)

string(REPLACE "," ";" ENUMERATIONS "${ENUMERATIONS}")
file(READ "${TTL}" text)
if(NOT text MATCHES "patch:writable")
    return() # already done
endif()

# The parameters in JUCE's order, which the client's port indices follow.
string(REGEX MATCH "\tpatch:writable\n[^;]*;\n" writable "${text}")
string(REGEX MATCHALL "plug:[a-z_0-9]+" ids "${writable}")
string(REGEX MATCH "\tpatch:readable\n[^;]*;\n" readable "${text}")
string(REPLACE "${writable}" "" text "${text}")
string(REPLACE "${readable}" "" text "${text}")

string(REGEX MATCHALL "lv2:index [0-9]+" indices "${text}")
set(next 0)
foreach(index IN LISTS indices)
    string(REGEX REPLACE "lv2:index " "" index "${index}")
    if(index GREATER_EQUAL next)
        math(EXPR next "${index} + 1")
    endif()
endforeach()

set(ports "")
foreach(id IN LISTS ids)
    string(REGEX REPLACE "^plug:" "" symbol "${id}")
    string(FIND "${text}" "${id}\n\ta lv2:Parameter ;\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TTL}: no description of ${id}")
    endif()
    string(SUBSTRING "${text}" ${at} -1 block)
    string(FIND "${block}" "\n\n" end)
    math(EXPR end "${end} + 2")
    string(SUBSTRING "${block}" 0 ${end} block)
    string(REPLACE "${block}" "" text "${text}")

    if(NOT block MATCHES "\trdfs:label (\"[^\"]*\")")
        message(FATAL_ERROR "${TTL}: ${id} has no label")
    endif()
    set(label "${CMAKE_MATCH_1}")
    foreach(field default minimum maximum)
        if(NOT block MATCHES "\tlv2:${field} ([-+0-9.eE]+)")
            message(FATAL_ERROR "${TTL}: ${id} has no lv2:${field}")
        endif()
        set(${field} "${CMAKE_MATCH_1}")
    endforeach()

    set(port "\t\ta lv2:InputPort , lv2:ControlPort ;\n")
    string(APPEND port "\t\tlv2:index ${next} ;\n\t\tlv2:symbol \"${symbol}\" ;\n\t\tlv2:name ${label} ;\n")
    string(APPEND port "\t\tlv2:default ${default} ;\n\t\tlv2:minimum ${minimum} ;\n\t\tlv2:maximum ${maximum} ;\n")
    set(points FALSE)
    if(block MATCHES "rdfs:range atom:Bool")
        string(APPEND port "\t\tlv2:portProperty lv2:toggled ;\n")
        set(points TRUE)
    elseif(block MATCHES "rdfs:range atom:Int" AND symbol IN_LIST ENUMERATIONS)
        string(APPEND port "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n")
        set(points TRUE)
    elseif(block MATCHES "rdfs:range atom:Int")
        string(APPEND port "\t\tlv2:portProperty lv2:integer ;\n")
    endif()
    if(block MATCHES "\t(units:unit units:[a-z]+) ;")
        string(APPEND port "\t\t${CMAKE_MATCH_1} ;\n")
    endif()
    if(points AND block MATCHES "\tlv2:scalePoint (.*\\]) \\.\n")
        string(REPLACE "\n\t" "\n\t\t" scale "${CMAKE_MATCH_1}")
        string(APPEND port "\t\tlv2:scalePoint ${scale} ;\n")
    endif()
    string(APPEND ports "\t] , [\n${port}")
    math(EXPR next "${next} + 1")
endforeach()

string(FIND "${text}" "\t] ;\n\topts:supportedOption" last)
if(last EQUAL -1)
    message(FATAL_ERROR "${TTL}: no end of the port list where JUCE 7.0.5 writes it")
endif()
string(SUBSTRING "${text}" 0 ${last} head)
string(SUBSTRING "${text}" ${last} -1 tail)
set(text "${head}${ports}${tail}")

string(REPLACE "\t\t\tpatch:Message ,\n" "" text "${text}")
string(REPLACE "\t\tatom:supports\n\t\t\tpatch:Message ;\n" "" text "${text}")
if(text MATCHES "patch:(Message|writable|readable)")
    message(FATAL_ERROR "${TTL}: patch messages are still offered")
endif()
file(WRITE "${TTL}" "${text}")
