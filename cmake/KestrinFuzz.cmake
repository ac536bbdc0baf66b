# Fuzz targets. A target is one source file defining LLVMFuzzerTestOneInput plus folders of seed
# inputs. With -DKESTRIN_FUZZ=ON (clang; tools/fuzz sets this up in build-fuzz/) it becomes the
# libFuzzer program fuzz_NAME. Otherwise the same entry point is linked with a driver that feeds it
# every seed file, registered with CTest as fuzz_NAME_seeds, so the seeds are a regression test.

option(KESTRIN_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
if(KESTRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRIN_FUZZ needs clang (libFuzzer); tools/fuzz configures it")
  endif()
  # Coverage for every library, so the fuzzer sees inside the code under test.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# kestrin_fuzz_target(NAME SOURCE file [MAX_LEN bytes] [LIBS lib...] [SEEDS dir...])
# SEEDS are folders relative to the calling folder, or absolute; a missing one is skipped.
# MAX_LEN raises libFuzzer's largest input (4096 bytes by default) for formats whose faults only
# show in larger inputs.
function(kestrin_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;MAX_LEN" "LIBS;SEEDS" ${ARGN})
  set(seeds)
  foreach(dir ${ARG_SEEDS})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND seeds ${dir})
  endforeach()
  if(KESTRIN_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # tools/fuzz reads the program's path, its libFuzzer options (lines starting with "-") and
    # its seed folders from here.
    set(options)
    if(ARG_MAX_LEN)
      set(options "-max_len=${ARG_MAX_LEN}\n")
    endif()
    list(JOIN seeds "\n" seedLines)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets/${name}
         CONTENT "$<TARGET_FILE:fuzz_${name}>\n${options}${seedLines}\n")
  else()
    add_executable(fuzz_${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME fuzz_${name}_seeds COMMAND fuzz_${name}_replay ${seeds})
    set_tests_properties(fuzz_${name}_seeds PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endif()
endfunction()
