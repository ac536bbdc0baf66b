# One of the project's programs built as tools/run and tools/bench build it in build/ (the default
# compiler, RelWithDebInfo, lld, the tree's program flags), and the hardening check run on it: the
# test tree is a sanitizer tree, which has none of the hardening.
#   cmake -DSOURCE=<project> -DBUILD=<release tree to make> -P ReleaseProgram.cmake
cmake_minimum_required(VERSION 3.25)

# The compiler is the default one, as in tools/run, whatever the test tree was given.
unset(ENV{CC})
unset(ENV{CXX})
# A tree an earlier form of this test made there from the whole project cannot be configured again
# from this one's folder: it is made afresh.
set(program_source ${SOURCE}/cmake/tests/hardening/program)
if(EXISTS ${BUILD}/CMakeCache.txt)
  file(STRINGS ${BUILD}/CMakeCache.txt home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  if(NOT home STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${program_source}")
    file(REMOVE_RECURSE ${BUILD})
  endif()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${program_source} -B ${BUILD} -G Ninja
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_SOURCE=${SOURCE} -DKESTRIN_USE_LLD=ON
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The release program's tree could not be configured:\n${output}")
endif()
# A program of one source that links only Qt: the build takes seconds.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j2 --target kestrin_cardtype_generator
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The release program could not be built:\n${output}")
endif()

# The check runs from a folder it may not write, as tools/run started from "/" by a user: it must pass
# and leave the folder as it was.
set(folder ${BUILD}/check-from-here)
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
# The superuser writes anywhere: the check then runs as nobody.
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
if(user STREQUAL "0")
  set(as_user setpriv --reuid=65534 --regid=65534 --clear-groups)
endif()
execute_process(
  COMMAND ${as_user} ${CMAKE_COMMAND} -DBUILD=${BUILD} -DPROGRAMS=${BUILD}/kestrin_cardtype_generator
          -P ${SOURCE}/cmake/CheckHardening.cmake
  WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
file(GLOB left ${folder}/*)
file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The hardening check failed on the release program")
endif()
if(NOT output MATCHES "and control-flow protection")
  message(FATAL_ERROR "The hardening check did not read the program's functions")
endif()
if(left)
  message(FATAL_ERROR "The hardening check wrote in the folder it was started from: ${left}")
endif()
