# Run by CTest as it starts (see TestShards.cmake): labels the cases of one test program and adds
# its shards. Input: shard_target, shard_command, shard_directory, shard_environment, shard_alone,
# shard_size, shard_cases (the cases' GoogleTest names).
# A shard names its cases in --gtest_filter, never through GoogleTest's sharding variables: a case
# that runs its own program as a child with a filter of its own would pass those on to the child.
# CTest reads this with the oldest policies.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

set(alone_cases "")
foreach(pattern ${shard_alone})
  string(REPLACE "." "\\." regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  foreach(case ${shard_cases})
    if(case MATCHES "^${regex}$")
      list(APPEND alone_cases "${case}")
    endif()
  endforeach()
endforeach()

# A typed test's case is listed as Suite.Case<N>; GoogleTest's filter knows it as Suite/N.Case.
function(kestrin_gtest_filter_name case out)
  string(REGEX REPLACE "^(.+)\\.([^.]+)<([0-9]+)>$" "\\1/\\3.\\2" name "${case}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

set(shared_cases "")
foreach(case ${shard_cases})
  set_tests_properties("${case}" PROPERTIES LABELS case ENVIRONMENT "${shard_environment}")
  if(NOT case IN_LIST alone_cases)
    kestrin_gtest_filter_name("${case}" name)
    list(APPEND shared_cases "${name}")
  endif()
endforeach()

# Case k goes to shard k mod count, which spreads a suite's slow cases over the shards.
list(LENGTH shared_cases case_count)
math(EXPR shard_count "(${case_count} + ${shard_size} - 1) / ${shard_size}")
if(shard_count GREATER 0)
  math(EXPR last "${shard_count} - 1")
  foreach(index RANGE ${last})
    set(filter "")
    foreach(position RANGE ${index} ${case_count} ${shard_count})
      if(position LESS case_count)
        list(GET shared_cases ${position} case)
        string(APPEND filter ":${case}")
      endif()
    endforeach()
    string(SUBSTRING "${filter}" 1 -1 filter)
    math(EXPR number "${index} + 1")
    set(name "${shard_target}/shard-${number}-of-${shard_count}")
    add_test("${name}" ${shard_command} "--gtest_filter=${filter}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${shard_directory}" LABELS shard
      ENVIRONMENT "${shard_environment}")
  endforeach()
endif()

foreach(case ${alone_cases})
  set(name "${shard_target}/alone/${case}")
  kestrin_gtest_filter_name("${case}" filter)
  add_test("${name}" ${shard_command} "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${shard_directory}" LABELS shard
    ENVIRONMENT "${shard_environment}")
endforeach()

cmake_policy(POP)
