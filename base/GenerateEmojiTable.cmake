# Builds the emoji table from Unicode's emoji-test.txt:
#   cmake -DINPUT=emoji-test.txt -DOUTPUT=EmojiTable.inc -P GenerateEmojiTable.cmake
# Fully-qualified emoji of Emoji 13.0 or earlier, in the list's order, without the Component
# group. The card views' emoji picker has fixed group boundaries, checked at the end.

# Emoji 14.0 moved two emoji to other groups; they are put back where 13.x listed them, after
# the named emoji, so the groups keep the sizes the picker expects.
set(moved_emoji "1F4A3" "1F344")              # bomb, mushroom
set(moved_after "1F573 FE0F" "1F9C5")         # hole, onion
set(moved_subgroup "emotion" "food-vegetable")

set(expected_total 3295)
# Records per group number (group 2, Component, is left out).
set(expected_groups 151 1837 0 140 129 215 84 250 220 269)

file(STRINGS "${INPUT}" lines ENCODING UTF-8)

set(group -1)
set(subgroup "")
set(records "")          # one C++ initialiser per record, in table order
set(count 0)
foreach(i RANGE 9)
  set(group_count_${i} 0)
endforeach()

# Appends one record; sets `record` in the caller.
macro(make_record codes name subgroup_name group_number)
  string(REPLACE " " ";" code_list "${codes}")
  set(literal "")
  set(tones "")
  foreach(code ${code_list})
    string(LENGTH "${code}" code_length)
    math(EXPR pad "8 - ${code_length}")
    string(REPEAT "0" ${pad} zeros)
    string(APPEND literal "\\U${zeros}${code}")
    if(code MATCHES "^1F3F[B-F]$")
      string(SUBSTRING "${code}" 4 1 tone_digit)
      math(EXPR tone "0x${tone_digit} - 0xA")
      list(APPEND tones ${tone})
    endif()
  endforeach()
  list(LENGTH tones tone_count)
  if(tone_count EQUAL 0)
    set(tones 0 0)
  elseif(tone_count EQUAL 1)
    list(APPEND tones 0)
  endif()
  list(GET tones 0 tone0)
  list(GET tones 1 tone1)
  string(REPLACE "\\" "\\\\" escaped_name "${name}")
  string(REPLACE "\"" "\\\"" escaped_name "${escaped_name}")
  string(APPEND records "    {U\"${literal}\", \"${escaped_name}\", {${tone0}, ${tone1}}, \"${subgroup_name}\", ${group_number}, 1, ${count}},\n")
  math(EXPR count "${count} + 1")
  math(EXPR group_count_${group_number} "${group_count_${group_number}} + 1")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^# group: (.*)$")
    math(EXPR group "${group} + 1")
    set(group_name "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# subgroup: (.*)$")
    set(subgroup "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([0-9A-F ]*[0-9A-F]) *; fully-qualified *# [^ ]+ E([0-9]+\\.[0-9]+) (.*)$")
    set(codes "${CMAKE_MATCH_1}")
    set(version "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    if(version VERSION_GREATER 13.0 OR group_name STREQUAL "Component")
      continue()
    endif()
    list(FIND moved_emoji "${codes}" moved)
    if(NOT moved EQUAL -1)
      set(held_codes_${moved} "${codes}")
      set(held_name_${moved} "${name}")
      continue()
    endif()
    make_record("${codes}" "${name}" "${subgroup}" ${group})
    list(FIND moved_after "${codes}" anchor)
    if(NOT anchor EQUAL -1)
      # The moved emoji comes later in the list than its old place: leave a marker for it.
      set(anchor_group_${anchor} ${group})
      string(APPEND records "@MOVED${anchor}@\n")
    endif()
  endif()
endforeach()

# Fill the markers now that the moved emoji have been read; ordinals follow table order, so the
# records are renumbered afterwards.
list(LENGTH moved_emoji moved_count)
math(EXPR last_moved "${moved_count} - 1")
foreach(m RANGE ${last_moved})
  if(NOT DEFINED held_codes_${m})
    message(FATAL_ERROR "emoji ${m} to put back was not found in ${INPUT}")
  endif()
  list(GET moved_subgroup ${m} moved_sub)
  set(saved_records "${records}")
  set(records "")
  make_record("${held_codes_${m}}" "${held_name_${m}}" "${moved_sub}" ${anchor_group_${m}})
  string(REPLACE "@MOVED${m}@\n" "${records}" records "${saved_records}")
endforeach()

# Renumber the ordinals in table order.
string(REGEX REPLACE "\n$" "" records "${records}")
string(REPLACE "\n" ";" record_lines "${records}")
set(numbered "")
set(ordinal 0)
foreach(record IN LISTS record_lines)
  string(REGEX REPLACE ", [0-9]+},$" ", ${ordinal}}," record "${record}")
  string(APPEND numbered "${record}\n")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()

if(NOT count EQUAL expected_total)
  message(FATAL_ERROR "emoji table has ${count} records, expected ${expected_total}")
endif()
foreach(g RANGE 9)
  list(GET expected_groups ${g} expected)
  if(NOT group_count_${g} EQUAL expected)
    message(FATAL_ERROR "emoji group ${g} has ${group_count_${g}} records, expected ${expected}")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by GenerateEmojiTable.cmake; do not edit.\n"
  "${numbered}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
