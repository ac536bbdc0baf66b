# kestrin_build_setting(NAME PATTERN LENGTH DESCRIPTION TARGETS target...)
# A value the packager gives when configuring, never a user setting: the CMake cache value NAME,
# empty by default. A value that is set must match PATTERN and be LENGTH characters long, else the
# configuration stops with DESCRIPTION. The targets' sources see it as the string macro NAME.
function(kestrin_build_setting name pattern length description)
  cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
  set(${name} "" CACHE STRING "${description}")
  set(value "${${name}}")
  string(LENGTH "${value}" value_length)
  if(value AND (NOT value MATCHES "${pattern}" OR NOT value_length EQUAL ${length}))
    message(FATAL_ERROR "${name} must be ${description}")
  endif()
  foreach(target ${ARG_TARGETS})
    if(TARGET ${target})
      target_compile_definitions(${target} PRIVATE ${name}="${value}")
    endif()
  endforeach()
endfunction()
