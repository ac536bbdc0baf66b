# Checks that release programs carry Debian's hardening, from the programs themselves:
#   cmake -DBUILD=<release tree> -DPROGRAMS="<program>;..." -P cmake/CheckHardening.cmake
# Each program must be position-independent (type DYN), bound at start (BIND_NOW) with its
# relocations read-only after (GNU_RELRO), call the stack protector's __stack_chk_fail and at least
# one checked C library call of FORTIFY (__*_chk); where the tree was compiled with -fcf-protection,
# a tenth of its functions at least begin with the indirect-branch landing (endbr64). Not all do:
# the compiler leaves it off local functions that are only called, and some code comes from
# libraries built without it (Google Benchmark's main, for one); a program compiled without the flag
# has next to none (none of the benchmark programs). Every program's faults are listed, then the
# check fails.
#
# The program's own control-flow notes are not asked for: the linker marks a program only when every
# object in it is marked, and the C library's start files of Debian 12 are not (neither is any
# program of the distribution).
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD OR NOT PROGRAMS)
  message(FATAL_ERROR "CheckHardening: give -DBUILD=<release tree> and -DPROGRAMS=<programs>")
endif()
find_program(READELF readelf REQUIRED)
find_program(GREP grep REQUIRED)

set(cf_protection OFF)
if(EXISTS ${BUILD}/CMakeCache.txt)
  file(STRINGS ${BUILD}/CMakeCache.txt cf_entry REGEX "^KESTRIN_HAS_CF_PROTECTION:INTERNAL=1$")
  if(cf_entry)
    set(cf_protection ON)
  endif()
endif()

# The percentage of the program's first functions (up to 400 defined in .text, from its symbol
# table) whose first bytes are endbr64 (f3 0f 1e fa); 0 for a program without a symbol table.
function(landing_share program out)
  execute_process(COMMAND ${READELF} -W --section-headers ${program} OUTPUT_VARIABLE sections ERROR_QUIET)
  if(NOT sections MATCHES "\\[ *([0-9]+)\\] \\.text +PROGBITS +([0-9a-f]+) ([0-9a-f]+)")
    set(${out} 0 PARENT_SCOPE)
    return()
  endif()
  set(text_index ${CMAKE_MATCH_1})
  math(EXPR text_address "0x${CMAKE_MATCH_2}")
  math(EXPR text_offset "0x${CMAKE_MATCH_3}")
  # Filtered as it is read, and kept in no file: the check runs from any folder, side by side.
  execute_process(COMMAND ${READELF} -W --syms ${program}
    COMMAND ${GREP} -E -m 400 "^ *[0-9]+: [0-9a-f]+ +[1-9][0-9]* FUNC +[A-Z]+ +[A-Z]+ +${text_index} "
    OUTPUT_VARIABLE listed ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" functions "${listed}")
  set(total 0)
  set(landing 0)
  foreach(function ${functions})
    string(REGEX MATCH "^ *[0-9]+: ([0-9a-f]+)" ignored "${function}")
    math(EXPR offset "0x${CMAKE_MATCH_1} - ${text_address} + ${text_offset}")
    file(READ ${program} bytes OFFSET ${offset} LIMIT 4 HEX)
    math(EXPR total "${total} + 1")
    if(bytes STREQUAL "f30f1efa")
      math(EXPR landing "${landing} + 1")
    endif()
  endforeach()
  if(total EQUAL 0)
    set(${out} 0 PARENT_SCOPE)
  else()
    math(EXPR share "${landing} * 100 / ${total}")
    set(${out} ${share} PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
foreach(program ${PROGRAMS})
  if(NOT EXISTS ${program})
    list(APPEND faults "${program}: no such program")
    continue()
  endif()
  execute_process(COMMAND ${READELF} -W --file-header --dynamic --program-headers --dyn-syms ${program}
    OUTPUT_VARIABLE elf RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    list(APPEND faults "${program}: not a program readelf can read")
    continue()
  endif()
  if(NOT elf MATCHES "Type:[ ]+DYN")
    list(APPEND faults "${program}: not position-independent")
  endif()
  if(NOT elf MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT elf MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
    list(APPEND faults "${program}: not bound at start (no BIND_NOW)")
  endif()
  if(NOT elf MATCHES "GNU_RELRO")
    list(APPEND faults "${program}: no read-only relocations (no GNU_RELRO)")
  endif()
  if(NOT elf MATCHES "UND __stack_chk_fail")
    list(APPEND faults "${program}: lacks the stack protector (no __stack_chk_fail)")
  endif()
  if(NOT elf MATCHES "UND __[a-z0-9_]+_chk@")
    list(APPEND faults "${program}: lacks FORTIFY (no checked call __*_chk)")
  endif()
  if(cf_protection)
    landing_share(${program} share)
    if(share LESS 10)
      list(APPEND faults
        "${program}: compiled without control-flow protection (${share} % of its functions begin with endbr64)")
    endif()
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "Release programs without the hardening:\n  ${listed}")
endif()
list(LENGTH PROGRAMS count)
set(carried "the stack protector, FORTIFY, PIE, BIND_NOW and RELRO")
if(cf_protection)
  string(APPEND carried ", and control-flow protection")
endif()
message(STATUS "Hardening: ${count} program(s) carry ${carried}")
