# A release tree of the project configured as tools/run and tools/bench configure build/ (the
# default compiler, RelWithDebInfo, lld), one of its programs built, and the hardening check run on
# it: the test tree is a sanitizer tree, which has none of the hardening.
#   cmake -DSOURCE=<project> -DBUILD=<release tree to make> -P ReleaseProgram.cmake
cmake_minimum_required(VERSION 3.25)

# The compiler is the default one, as in tools/run, whatever the test tree was given.
unset(ENV{CC})
unset(ENV{CXX})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DKESTRIN_BUILD_BENCHMARKS=OFF -DKESTRIN_USE_LLD=ON
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The release tree could not be configured:\n${output}")
endif()
# A program of one source that links only Qt: the build takes seconds.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j2 --target kestrin_cardtype_generator
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The release program could not be built:\n${output}")
endif()

set(PROGRAMS ${BUILD}/walletdb/kestrin_cardtype_generator)
include(${SOURCE}/cmake/CheckHardening.cmake)
