# Run by CTest as it starts (see TestShards.cmake): labels the cases of one test program and adds
# its shards. Input: shard_target, shard_command, shard_directory, shard_environment,
# shard_alone, shard_size, shard_cases.
foreach(case ${shard_cases})
  set_tests_properties("${case}" PROPERTIES LABELS case ENVIRONMENT "${shard_environment}")
endforeach()

list(LENGTH shard_cases case_count)
list(LENGTH shard_alone alone_count)
math(EXPR shard_count "(${case_count} - ${alone_count} + ${shard_size} - 1) / ${shard_size}")
if(shard_count LESS 1)
  set(shard_count 1)
endif()

set(sharded_environment ${shard_environment})
if(shard_alone)
  list(JOIN shard_alone ":" excluded)
  list(APPEND sharded_environment "GTEST_FILTER=-${excluded}")
endif()

math(EXPR last "${shard_count} - 1")
foreach(index RANGE ${last})
  math(EXPR number "${index} + 1")
  set(name "${shard_target}/shard-${number}-of-${shard_count}")
  add_test("${name}" ${shard_command})
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${shard_directory}" LABELS shard
    ENVIRONMENT "${sharded_environment};GTEST_TOTAL_SHARDS=${shard_count};GTEST_SHARD_INDEX=${index}")
endforeach()

foreach(pattern ${shard_alone})
  set(name "${shard_target}/${pattern}")
  add_test("${name}" ${shard_command} "--gtest_filter=${pattern}")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${shard_directory}" LABELS shard
    ENVIRONMENT "${shard_environment}")
endforeach()
