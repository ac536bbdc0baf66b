# kestrin_discover_tests(TARGET [ENVIRONMENT var=value...] [ALONE pattern...] [CASE_MS ms])
# Registers a GoogleTest program with CTest twice, both from the cases it lists when CTest starts:
# - each case on its own, labelled "case", to run a few by name (tools/test -R Json);
# - its cases in shards of at most eight, labelled "shard", each shard one process: the whole suite
#   runs these (tools/test), since a sanitizer program's start costs as much as a typical case.
#   A shard holds at most about KESTRIN_SHARD_BUDGET_MS of cases by their times in a whole run on a
#   machine loaded to six times its cores (KESTRIN_CASE_TIMES, written by tools/test-times; a case
#   not listed there counts as KESTRIN_CASE_DEFAULT_MS, or as the program's CASE_MS where its cases
#   are slow as a rule), so that no shard needs more than a third of its 600 s at that load; a
#   slower case has a shard of its own.
# Cases matching an ALONE pattern (GoogleTest's * and ?) need a process of their own, and have it.
set(KESTRIN_CASES_PER_SHARD 8)
set(KESTRIN_SHARD_BUDGET_MS 100000)
set(KESTRIN_CASE_DEFAULT_MS 2000)
set(KESTRIN_CASE_TIMES ${CMAKE_CURRENT_LIST_DIR}/TestCaseTimes.tsv)

function(kestrin_discover_tests target)
  cmake_parse_arguments(ARG "" "CASE_MS" "ENVIRONMENT;ALONE" ${ARGN})
  if(NOT ARG_CASE_MS)
    set(ARG_CASE_MS ${KESTRIN_CASE_DEFAULT_MS})
  endif()
  # A loaded machine may take longer than the default 5 s to list a sanitizer build's tests, and a
  # listing that times out stops the whole ctest run.
  # The cases' properties are set with the shards': a list-valued property given here would lose
  # all but its first element.
  # Cases are named as GoogleTest names them (no parameter values or type names in the name), so
  # that a shard can name its cases.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_TYPES NO_PRETTY_VALUES)

  set(command "[==[$<TARGET_FILE:${target}>]==]")
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(emulator)
    set(command "[==[${emulator}]==] ${command}")
  endif()
  set(shards_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake")
  file(GENERATE OUTPUT "${shards_file}" CONTENT "\
set(shard_target [==[${target}]==])
set(shard_command ${command})
set(shard_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(shard_environment [==[${ARG_ENVIRONMENT}]==])
set(shard_alone [==[${ARG_ALONE}]==])
set(shard_size ${KESTRIN_CASES_PER_SHARD})
set(shard_budget_ms ${KESTRIN_SHARD_BUDGET_MS})
set(shard_default_ms ${ARG_CASE_MS})
set(shard_times_file [==[${KESTRIN_CASE_TIMES}]==])
set(shard_cases \${${target}_TESTS})
include([==[${PROJECT_SOURCE_DIR}/cmake/AddTestShards.cmake]==])
")
  # After the per-case file, which sets the list of cases.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${shards_file}")
endfunction()
