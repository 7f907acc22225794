include(GoogleTest)

# The test programs share one precompiled header of GoogleTest and the Qt headers most tests
# use: it takes about a quarter off the time the suite takes to build.
file(WRITE ${CMAKE_BINARY_DIR}/test_pch.cpp "")
add_library(test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch.cpp)
target_link_libraries(test_pch PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
set_target_properties(test_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(test_pch PRIVATE
    <gtest/gtest.h> <QApplication> <QDialog> <QDir> <QFile> <QImage> <QLabel> <QObject>
    <QPainter> <QPushButton> <QString> <QStringList> <QTimer> <QVector> <QWidget>
    <functional> <memory> <string> <vector>)

# Each test program's sources are compiled as one file (TONVALE_UNITY, CMakeLists.txt): the test
# headers, GoogleTest's and Qt's are then read and instantiated once a program instead of once a
# file, which halves the time the tests take to build. File-scope names in test files must
# therefore differ between the files of one program (or sit in a namespace named after the
# file); a file that cannot join is marked SKIP_UNITY_BUILD_INCLUSION.
function(_tonvale_unity_test name)
  if(NOT TONVALE_UNITY)
    return()
  endif()
  # Types of a file's unnamed namespace used in its fixtures are no longer in "the main file"
  # once the file is included by the combined one; GCC would warn about each.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The moc file stays apart and, in most programs nearly empty, compiles faster than the
  # shared header loads.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# tonvale_add_test(<name> SOURCES <files...> LIBS <libs...> [PLATFORM <platform>] [OWN_MOUNTS] [OWN_NETWORK] [WHO_RUNS])
# One GoogleTest executable per module's tests/ folder, run offscreen by the shared test main.
# PLATFORM gives the offscreen platform's options (default "offscreen"), such as a file of
# screens to simulate: "offscreen:configfile=<file.json>". OWN_MOUNTS runs each test in a mount
# namespace of its own (scripts/in-own-mounts), where it may mount small file systems
# (common/testing/ownfilesystem.h). OWN_NETWORK runs each test in a network namespace of its own
# (scripts/in-own-network), where it may make a network of computers whose packets it loses
# (common/testing/ownnetwork.h). WHO_RUNS (implied by both) labels the tests whose outcome may
# depend on who runs them ("whoruns"): a data folder's lock, a folder or disk that refuses
# writing, a namespace a plain user may not make. Run as root, .ci/run runs them once more as a plain user (scripts/test-as-user).
function(tonvale_add_test name)
  cmake_parse_arguments(T "OWN_MOUNTS;OWN_NETWORK;WHO_RUNS" "PLATFORM" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testmain ${T_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM test_pch)
  _tonvale_unity_test(${name})
  target_compile_definitions(${name} PRIVATE
      TEST_OUTPUT_DIR="${TONVALE_TEST_OUTPUT}"
      TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_OWN_MOUNTS)
    # The test discovery runs each test through it: it is the program's "emulator".
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/in-own-mounts)
  elseif(T_OWN_NETWORK)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/in-own-network)
  endif()
  set(labels "")
  if(T_OWN_MOUNTS OR T_OWN_NETWORK OR T_WHO_RUNS)
    set(labels LABELS whoruns)
  endif()
  # One variable only: the discovery hands the properties on as a plain list, so a second entry
  # would be read as a property of its own and shift every property after it (the test-output
  # folder is built into the program as TEST_OUTPUT_DIR instead).
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM}"
                 TIMEOUT 300
                 ${labels})
endfunction()

# tonvale_add_xvfb_test(<name> SOURCES <files...> LIBS <libs...> [SCREENS <WxH>=<gtest filter>...])
# A test that takes pictures of windows on a real X server. The executable is always built, so
# it cannot rot; the test is registered only where Xvfb is available. By default it runs
# once on a 1280x1024 screen; SCREENS runs the tests of each filter on an X server of its own
# with the screen size given (test <name>_<WxH>). The display is the test's own
# (scripts/on-private-display): the test fails when Xvfb is there but its server does not start.
# The time allowed only bounds a hang: fifteen display tests side by side on a busy 8-core
# machine took up to 70 s each.
find_program(XVFB Xvfb)
function(_tonvale_xvfb_run test target size filter)
  add_test(NAME ${test}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/on-private-display ${size} $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;TONVALE_TEST_OUTPUT=${TONVALE_TEST_OUTPUT}"
      SKIP_RETURN_CODE 77
      TIMEOUT 300)
endfunction()
# The private displays themselves: two servers' cookies keep each one's clients out of the
# other, and Xvfb there but not starting fails its callers instead of skipping them.
if(XVFB)
  add_test(NAME PrivateDisplays
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/private_display_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(PrivateDisplays PROPERTIES TIMEOUT 300)
endif()
# scripts/start-tonvale in a copy of the tree, with stand-ins for cmake and the programs. Starts at
# the same moment while a build is due: one builds, the others wait for it, and one program runs.
# A start stopped while it configures or builds: it says so and stops its build, and the next
# start builds. A change: a new build folder is none, a top-level file added or removed is one.
function(_tonvale_start_test name part)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/start_tonvale_test.sh ${PROJECT_SOURCE_DIR} ${part})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
_tonvale_start_test(StartsAtOnce together)
_tonvale_start_test(StartsAfterStop stopped)
_tonvale_start_test(StartsAfterChange changes)
function(tonvale_add_xvfb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testmain ${T_LIBS} GTest::gtest)
  target_precompile_headers(${name} REUSE_FROM test_pch)
  _tonvale_unity_test(${name})
  target_compile_definitions(${name} PRIVATE TEST_OUTPUT_DIR="${TONVALE_TEST_OUTPUT}")
  if(NOT XVFB)
    return()
  endif()
  if(NOT T_SCREENS)
    _tonvale_xvfb_run(${name} ${name} 1280x1024 "*")
  endif()
  foreach(screen IN LISTS T_SCREENS)
    string(REGEX REPLACE "=.*" "" size "${screen}")
    string(REGEX REPLACE "^[^=]*=" "" filter "${screen}")
    _tonvale_xvfb_run(${name}_${size} ${name} ${size} "${filter}")
  endforeach()
endfunction()
