# Precompiled headers: the standard library's, GoogleTest's and the Qt
# headers most sources include, one set per kind of target (KV_PCH_<KIND>).
# Clang reads its precompiled header in a fraction of the time the headers
# take to parse (about half of a screen source's compile); GCC's are several
# hundred megabytes and cost more to load than they save, so only clang
# builds (the ThreadSanitizer build) use them.
option(KV_PCH "Precompile the common headers in clang builds" ON)
set(KV_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <sstream> <string> <thread> <utility> <vector>)
set(KV_PCH_CORE ${KV_PCH_STD} <QByteArray> <QList> <QObject> <QString>)
set(KV_PCH_GUI ${KV_PCH_CORE} <QColor> <QImage> <QPainter>)
set(KV_PCH_WIDGETS ${KV_PCH_GUI} <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QLabel> <QLineEdit>
    <QPushButton> <QVBoxLayout> <QWidget>)
set(KV_PCH_TEST ${KV_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)
set(KV_PCH_GUI_TEST ${KV_PCH_WIDGETS} <QTest> <gtest/gtest.h> <gmock/gmock.h>)

# Gives target the precompiled headers of a kind (STD, CORE, GUI, WIDGETS,
# TEST, GUI_TEST).
function(kv_precompile target)
  cmake_parse_arguments(ARG "" "KIND" "" ${ARGN})
  if(NOT KV_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${KV_PCH_${ARG_KIND}})
endfunction()

# Sources compiled as one: most of a source's compile is the headers it
# includes (Qt's above all), so the libraries and the simulated unit are
# built KV_UNITY_BATCH sources at a time, which takes a third of the time
# for the screens. What a source keeps to itself (its anonymous namespace)
# must not clash with the other sources of its library. -DKV_UNITY=OFF
# compiles every library source alone, which also shows a source that lacks
# an include of its own.
option(KV_UNITY "Compile the libraries' sources several at a time" ON)
set(KV_UNITY_BATCH 8 CACHE STRING "Sources of a library compiled as one")
function(kv_unity target)
  if(KV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
  endif()
endfunction()

# One static library per folder under src/, built from every source in it and
# in its subject subfolders.
# QT turns on the meta-object compiler for the library's own sources. Where a
# folder holds two libraries, SOURCES names the files of one and EXCLUDE
# leaves them out of the other. PCH names the kind of precompiled headers
# (kv_precompile); without it a library of Qt-free sources gets STD's and
# one on Qt CORE's.
function(kv_library name)
  cmake_parse_arguments(ARG "QT" "PCH" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE _sources)
  else()
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    list(TRANSFORM ARG_EXCLUDE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM _sources ${ARG_EXCLUDE})
    endif()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(NOT ARG_PCH)
    set(ARG_PCH STD)
    if(ARG_QT)
      set(ARG_PCH CORE)
    endif()
  endif()
  kv_precompile(${name} KIND ${ARG_PCH})
  kv_unity(${name})
endfunction()

# One test program per folder under tests/, from every *Test.cpp in it and
# in its subject subfolders, linked with the library it tests and the shared
# test support; CTest still runs each test in a process of its own. The
# headers a test file includes (GoogleTest's, Qt's, the library's) take
# nearly all of its compile, so the files are compiled KV_TEST_BATCH at a
# time as one source (a unity build): what a test file keeps to itself (its
# anonymous namespace) must not clash with the other files of its folder.
# MAIN names a library that brings its own main() (the screen tests start a
# QApplication); without it GoogleTest's own main is used. ENVIRONMENT sets
# variables for every test of the folder.
set(KV_TEST_BATCH 8 CACHE STRING "Test files compiled as one source (1: each on its own, 0: all of a folder)")
function(kv_tests folder)
  cmake_parse_arguments(ARG "" "MAIN" "DEPS;ENVIRONMENT" ${ARGN})
  set(_pch GUI_TEST)
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
    set(_pch TEST)
  endif()
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  set(_target ${folder}_tests)
  add_executable(${_target} ${_tests})
  target_link_libraries(${_target} PRIVATE ${ARG_DEPS} kv_test_support GTest::gtest GTest::gmock ${ARG_MAIN})
  # The normal build's tests themselves without optimisation: it takes a
  # quarter of their compile time and they spend it waiting on units.
  target_compile_options(${_target} PRIVATE $<$<CONFIG:Release>:-O0>)
  set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_TEST_BATCH})
  # GCC takes the included test files for headers and warns of every test
  # whose fixture lives in that file's anonymous namespace.
  target_compile_options(${_target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  kv_precompile(${_target} KIND ${_pch})
  # The ThreadSanitizer build's tests carry the test command's options, so
  # that CTest alone runs them as it does (the suppressions of what happens
  # inside libraries built without the sanitizer).
  if(KV_TSAN)
    set(ARG_ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/scripts/tsan.supp")
  endif()
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# Compile options for some of the library's sources, named relative to the
# folder. set_source_files_properties takes any name without a word, so a
# source that moved would silently lose its options: a name that is no
# source of the library stops the configure instead. Such sources are built
# without the library's precompiled header, which is made at the library's
# own options, and each on its own, outside the unity build.
function(kv_source_options target)
  cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_OPTIONS)
    message(FATAL_ERROR "kv_source_options(${target}) needs SOURCES and OPTIONS")
  endif()
  get_target_property(_compiled ${target} SOURCES)
  set(_sources "")
  foreach(_source ${ARG_SOURCES})
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE _path)
    if(NOT EXISTS "${_path}" OR NOT _path IN_LIST _compiled)
      message(FATAL_ERROR "kv_source_options(${target}): ${_source} is no source of ${target} "
                          "in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    list(APPEND _sources "${_path}")
  endforeach()
  set_source_files_properties(${_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${ARG_OPTIONS}"
                              SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
