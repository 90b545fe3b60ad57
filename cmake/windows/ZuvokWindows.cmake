# The Windows build's own steps (cross-built with MinGW-w64, see cmake/windows/MinGW-w64.cmake).

# Debian's JUCE leaves out its bundled image libraries: the build links the static libpng and
# libjpeg that scripts/build-windows.sh cross-built, and MinGW's zlib.
find_library(ZUVOK_PNG_LIBRARY NAMES png16 REQUIRED)
find_library(ZUVOK_JPEG_LIBRARY NAMES jpeg REQUIRED)
find_library(ZUVOK_Z_LIBRARY NAMES z REQUIRED)
find_path(ZUVOK_IMAGE_INCLUDE_DIR NAMES png.h jpeglib.h REQUIRED)
add_library(zuvok_windows_image_libs INTERFACE)
target_include_directories(zuvok_windows_image_libs INTERFACE ${ZUVOK_IMAGE_INCLUDE_DIR})
target_link_libraries(zuvok_windows_image_libs INTERFACE ${ZUVOK_PNG_LIBRARY} ${ZUVOK_JPEG_LIBRARY} ${ZUVOK_Z_LIBRARY})

# Gives a target that compiles JUCE's graphics module what that module needs on Windows.
function(zuvok_windows_graphics target)
    target_link_libraries(${target} PRIVATE zuvok_windows_image_libs)
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "-include;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/JpegBoolean.h")
endfunction()
zuvok_windows_graphics(ZUVOK)

# The module's version resource (name, vendor, version), written by juceaide as JUCE writes the
# app's; JUCE 7.0.5 gives one only to apps.
set(_zuvok_rc ${CMAKE_BINARY_DIR}/zuvok_vst3_version.rc)
add_custom_command(OUTPUT ${_zuvok_rc}
    COMMAND juce::juceaide rcfile "$<TARGET_PROPERTY:ZUVOK,JUCE_INFO_FILE>" ${_zuvok_rc}
    DEPENDS "$<TARGET_PROPERTY:ZUVOK,JUCE_INFO_FILE>"
    VERBATIM)
target_sources(ZUVOK_VST3 PRIVATE ${_zuvok_rc})
