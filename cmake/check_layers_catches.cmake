# Run by ctest as `cmake -DSOURCE_DIR=... -P check_layers_catches.cmake`: the layer check fails on
# each kind of include it is there to refuse. Each case plants one include in a fresh copy of the
# program's folders (or takes a listed one away) and runs check_layers.cmake on it, which must
# fail and name the file; the copy as it is must pass. The copies are made outside the source
# tree, where the layer check itself would find them as a folder without a rule.
cmake_policy(VERSION 3.22)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(scratch "$ENV{TMPDIR}")
else()
  set(scratch /tmp)
endif()
string(RANDOM LENGTH 12 tail)
set(WORK_DIR "${scratch}/tarvelin-layers-${tail}")

# Each case: a name, the file, the include planted at its end ("-": the file's include of
# host/terminal/terminal.h, a listed one, taken away instead), and what the check must say.
set(cases
  "between rooms|host/terminal/screen.h|#include \"host/files/channels.h\"|host/terminal/screen.h: .*a file of host/terminal includes from host/files"
  "base into a room|host/failure.h|#include \"host/terminal/screen.h\"|host/failure.h: .*a file of host/base includes from host/terminal"
  "room up to the Host|host/process/clock.h|#include \"host/host.h\"|host/process/clock.h: .*includes from host/top"
  "folder upwards|calendar/number.h|#include \"run/tarvelin.h\"|calendar/number.h: .*calendar/ may include only from"
  "listed but not made|host/process/signals.cc|-|lists \"host/process/signals.cc -> host/terminal/terminal.h\", but no such include is made")

# A fresh copy of the folders the check reads, as `copy` in the caller.
function(check_copy name)
  set(copy "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${copy}")
  file(MAKE_DIRECTORY "${copy}")
  file(COPY "${SOURCE_DIR}/host" "${SOURCE_DIR}/calendar" "${SOURCE_DIR}/run" "${SOURCE_DIR}/cmake"
       DESTINATION "${copy}")
  set(copy "${copy}" PARENT_SCOPE)
endfunction()

function(run_check copy result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${copy} -P "${copy}/cmake/check_layers.cmake"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps a message's lines: the words are compared, not the wrapping.
  string(REGEX REPLACE "[ \t\n]+" " " out "${out}")
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

check_copy(as-it-is)
run_check("${copy}" code out)
if(NOT code EQUAL 0)
  file(REMOVE_RECURSE "${WORK_DIR}")
  message(FATAL_ERROR "the layer check fails on the program as it is:\n${out}")
endif()

set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 planted)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  check_copy(case-${index})
  file(READ "${copy}/${file}" text)
  if(planted STREQUAL "-")
    string(REGEX REPLACE "#include \"host/terminal/terminal.h\"\n" "" text "${text}")
  else()
    string(APPEND text "${planted}\n")
  endif()
  file(WRITE "${copy}/${file}" "${text}")
  run_check("${copy}" code out)
  if(code EQUAL 0 OR NOT out MATCHES "${expected}")
    message(SEND_ERROR "${name}: the layer check does not refuse it (status ${code}):\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
