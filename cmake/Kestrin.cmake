# Outside test data (public test suites) beside the clone; never committed.
set(KESTRIN_SHARED_TESTDATA_DIR ${PROJECT_SOURCE_DIR}/../shared/testdata)

include(${CMAKE_CURRENT_LIST_DIR}/UnityApart.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestShards.cmake)

# kestrin_unity_build(TARGET)
# Eight sources a translation unit when KESTRIN_UNITY_BUILD is on: they share the headers' parsing
# and the code of their inline functions and templates.
# Sources named in KESTRIN_UNITY_APART (cmake/UnityApart.cmake) are compiled on their own.
function(kestrin_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KESTRIN_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    if(path IN_LIST KESTRIN_UNITY_APART)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(KESTRIN_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a source included into the batch for a header, and warns of classes whose members
    # use that source's anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kestrin_library(NAME [DIRS dir...] [LIBS lib...])
# One static library from the *.cpp files of the calling folder (and of DIRS, relative to it).
function(kestrin_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_DIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  kestrin_unity_build(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY KESTRIN_LIBRARIES ${name})
endfunction()

# kestrin_tests(NAME [DIRS dir...] LIBS lib... [ALONE pattern...] [CASE_MS ms])
# One GoogleTest program from tests/*.cpp of the calling folder (and of DIRS, relative to it),
# registered with CTest (see TestShards.cmake; ALONE: cases that need a process of their own;
# CASE_MS: what a case of it not yet timed counts as when shards are filled).
# Tests find their fixtures through KESTRIN_TEST_DATA (the folder's tests/data).
function(kestrin_tests name)
  cmake_parse_arguments(ARG "" "CASE_MS" "DIRS;LIBS;ALONE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(dir ${ARG_DIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  kestrin_unity_build(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KESTRIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KESTRIN_SHARED_TESTDATA="${KESTRIN_SHARED_TESTDATA_DIR}")
  kestrin_discover_tests(${name} ENVIRONMENT QT_QPA_PLATFORM=offscreen KESTRIN_PASSWORD_KEY_MS=0
    ALONE ${ARG_ALONE} CASE_MS ${ARG_CASE_MS})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/KestrinFuzz.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KestrinBuildSettings.cmake)
