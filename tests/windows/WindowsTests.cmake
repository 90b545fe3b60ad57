# The test programs of the Windows build, cross-built with it and run under Wine
# (tests/windows/run-under-wine.sh: a Wine prefix of their own, Xvfb with openbox). They are the
# project's own test sources that hold on both systems, and tests/windows/ for what only the
# Windows bundle has. Under Wine the build tree is on drive Z:.
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)

set(tests ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(zuvok_windows_unit_tests
    ${tests}/unit/platform/FilesTests.cpp
    ${tests}/unit/state/StateTests.cpp
    ${tests}/unit/params/ParameterTests.cpp
    ${tests}/unit/params/TypedTextTests.cpp
    ${tests}/unit/engine/EngineGoldenTests.cpp
    ${tests}/windows/WineTestMain.cpp)
target_include_directories(zuvok_windows_unit_tests PRIVATE
    $<TARGET_PROPERTY:ZUVOK,INCLUDE_DIRECTORIES> ${tests}/support)
target_link_libraries(zuvok_windows_unit_tests PRIVATE ZUVOK gtest)

zuvok_host_executable(zuvok_windows_host_tests
    ${tests}/host/HostStateTests.cpp
    ${tests}/host/EngineHostTests.cpp
    ${tests}/host/FactoryPresetHostTests.cpp
    ${tests}/host/EditorWindowTests.cpp
    ${tests}/windows/BundleTests.cpp
    ${tests}/windows/WineTestMain.cpp)
target_include_directories(zuvok_windows_host_tests PRIVATE ${tests}/support ${PROJECT_SOURCE_DIR}/source)
target_compile_definitions(zuvok_windows_host_tests PRIVATE
    ZUVOK_VST3_BINARY_DIR="Z:$<TARGET_FILE_DIR:ZUVOK_VST3>"
    ZUVOK_VST3_PRESETS_DIR="Z:${ZUVOK_VST3_PRESETS_DIR}"
    ZUVOK_LV2_BINARY_DIR=""
    ZUVOK_LV2_URI="${ZUVOK_LV2_URI}"
    ZUVOK_VERSION="${PROJECT_VERSION}")
target_link_libraries(zuvok_windows_host_tests PRIVATE gtest)
add_dependencies(zuvok_windows_host_tests ZUVOK_VST3)

add_custom_target(zuvok_windows_tests)
add_dependencies(zuvok_windows_tests zuvok_windows_unit_tests zuvok_windows_host_tests zuvok_windows_dist)

# One CTest test per program (each start of a program under Wine costs seconds); GoogleTest names
# every failing case in the output. The LV2 cases of the shared sources are Linux's.
set(wine ${tests}/windows/run-under-wine.sh)
add_test(NAME Windows.unitTests COMMAND ${wine} $<TARGET_FILE:zuvok_windows_unit_tests>)
add_test(NAME Windows.hostTests COMMAND ${wine} $<TARGET_FILE:zuvok_windows_host_tests> --gtest_filter=-*LV2*:*Lv2*:*lv2*)
add_test(NAME Windows.installerInstallsAndUninstalls
    COMMAND ${wine} --script ${tests}/windows/installer-round-trip.sh ${CMAKE_BINARY_DIR}/dist ${PROJECT_VERSION})
set_tests_properties(Windows.unitTests Windows.hostTests Windows.installerInstallsAndUninstalls PROPERTIES TIMEOUT 900)
