# Checks that release programs carry Debian's hardening, from the programs themselves:
#   cmake -DBUILD=<release tree> -DPROGRAMS="<program>;..." -P cmake/CheckHardening.cmake
# Each program must be position-independent (type DYN), bound at start (BIND_NOW) with its
# relocations read-only after (GNU_RELRO), call the stack protector's __stack_chk_fail and at least
# one checked C library call of FORTIFY (__*_chk); where the tree was compiled with -fcf-protection,
# its main begins with the indirect-branch landing (endbr64). Every program's faults are listed, then
# the check fails.
#
# The program's own control-flow notes are not asked for: the linker marks a program only when every
# object in it is marked, and the C library's start files of Debian 12 are not (neither is any
# program of the distribution).
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD OR NOT PROGRAMS)
  message(FATAL_ERROR "CheckHardening: give -DBUILD=<release tree> and -DPROGRAMS=<programs>")
endif()
find_program(READELF readelf REQUIRED)
find_program(OBJDUMP objdump REQUIRED)

set(cf_protection OFF)
if(EXISTS ${BUILD}/CMakeCache.txt)
  file(STRINGS ${BUILD}/CMakeCache.txt cf_entry REGEX "^KESTRIN_HAS_CF_PROTECTION:INTERNAL=1$")
  if(cf_entry)
    set(cf_protection ON)
  endif()
endif()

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
    execute_process(COMMAND ${OBJDUMP} --no-show-raw-insn --disassemble=main ${program}
      OUTPUT_VARIABLE main_code ERROR_QUIET)
    if(NOT main_code MATCHES "<main>:[ \t\r\n]+[0-9a-f]+:[ \t]+endbr64")
      list(APPEND faults "${program}: compiled without control-flow protection (main does not begin with endbr64)")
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
