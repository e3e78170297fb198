# One static library per folder under src/, built from every source in it and
# in its subject subfolders.
# QT turns on the meta-object compiler for the library's own sources. Where a
# folder holds two libraries, SOURCES names the files of one and EXCLUDE
# leaves them out of the other.
function(kv_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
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
endfunction()

# One test program per *Test.cpp in a folder under tests/, each linked with the
# library it tests and the shared test support. MAIN names a library that
# brings its own main() (the screen tests start a QApplication); without it
# GoogleTest's own main is used. ENVIRONMENT sets variables for every test of
# the folder.
function(kv_tests folder)
  cmake_parse_arguments(ARG "" "MAIN" "DEPS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  foreach(_src ${_tests})
    get_filename_component(_name ${_src} NAME_WE)
    set(_target ${folder}_${_name})
    add_executable(${_target} ${_src})
    target_link_libraries(${_target} PRIVATE ${ARG_DEPS} kv_test_support GTest::gtest GTest::gmock ${ARG_MAIN})
    if(ARG_ENVIRONMENT)
      gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}")
    else()
      gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# Compile options for some of the library's sources, named relative to the
# folder. set_source_files_properties takes any name without a word, so a
# source that moved would silently lose its options: a name that is no
# source of the library stops the configure instead.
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
  set_source_files_properties(${_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${ARG_OPTIONS}")
endfunction()
