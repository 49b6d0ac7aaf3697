# Run by ctest as `cmake -DSOURCE_DIR=... -P check_layers.cmake`: every folder of ours includes
# only from the folders below it. The program points one way, run -> calendar -> host; the unit
# tests beside it may also use the shared test support in testing/; testing/ serves the tests and
# the benchmarks and knows nothing of them; nothing includes from tests/, bench/ or fuzz/ but
# they themselves. A C++ file in a folder without a rule here fails too, so that a new folder
# gets one.
cmake_policy(VERSION 3.22)
set(folders host calendar run testing tests bench fuzz)
set(allowed_host host)
set(allowed_calendar calendar host)
set(allowed_run run calendar host)
set(allowed_testing testing host)
set(allowed_tests tests testing host)
set(allowed_bench bench testing)
set(allowed_fuzz fuzz run calendar host)

# What a file in `folder` may include from: a unit test (foo_test.cc) also from testing/.
function(allowed_for file folder result)
  set(allowed ${allowed_${folder}})
  if(file MATCHES "_test\\.cc$" AND folder MATCHES "^(host|calendar|run)$")
    list(APPEND allowed testing)
  endif()
  set(${result} ${allowed} PARENT_SCOPE)
endfunction()

function(check_folder folder)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    allowed_for("${file}" ${folder} allowed)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" from "${line}")
      if(NOT from IN_LIST allowed)
        list(JOIN allowed ", " may)
        message(SEND_ERROR "${name}: ${line}: ${folder}/ may include only from ${may}")
      endif()
    endforeach()
  endforeach()
endfunction()

foreach(folder IN LISTS folders)
  check_folder(${folder})
endforeach()

# Inside host/: four rooms (terminal, files, record, process) over a base at host/'s top
# (failure, text, descriptors), tied together by the Host (host.h, host.cc). The program's files
# of a room include from their own room and the base; the base from itself alone. An include
# from one room into another is allowed only where it is listed here, with its reason.
set(host_rooms terminal files record process)
set(host_base failure text descriptors)
set(between_rooms
  # The crash handler gives the terminal back.
  "host/process/signals.cc -> host/terminal/terminal.h"
  # The keys' times are the clock's milliseconds.
  "host/terminal/keys.h -> host/process/clock.h"
  # A status says since when the run does what it does, by the clock; a caller waits for its
  # answer until a deadline of the monotonic clock.
  "host/record/control.h -> host/process/clock.h")

# The room of host/ path `path` ("host/process/clock.h"), "base" or "top".
function(room_of path result)
  if(path MATCHES "^host/([^/]+)/")
    set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^host/([^/.]+)\\.")
    if(CMAKE_MATCH_1 IN_LIST host_base)
      set(${result} base PARENT_SCOPE)
    else()
      set(${result} top PARENT_SCOPE)
    endif()
  endif()
endfunction()

file(GLOB_RECURSE host_files "${SOURCE_DIR}/host/*.cc" "${SOURCE_DIR}/host/*.h")
foreach(file IN LISTS host_files)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
  room_of("${name}" from_room)
  if(name MATCHES "_test\\.cc$" OR from_room STREQUAL "top")
    continue()
  endif()
  if(NOT from_room STREQUAL "base" AND NOT from_room IN_LIST host_rooms)
    message(SEND_ERROR "${name}: host/${from_room}/ is no room of check_layers.cmake")
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"host/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    room_of("${included}" to_room)
    if(to_room STREQUAL from_room OR to_room STREQUAL "base" OR "${name} -> ${included}" IN_LIST between_rooms)
      continue()
    endif()
    message(SEND_ERROR "${name}: ${line}: a file of host/${from_room} includes from host/${to_room}, "
                       "which is not listed in between_rooms")
  endforeach()
endforeach()

# Every listed include between rooms is still made, so the list says only what is true.
foreach(entry IN LISTS between_rooms)
  string(REGEX MATCH "^([^ ]+) -> (.+)$" _ "${entry}")
  file(STRINGS "${SOURCE_DIR}/${CMAKE_MATCH_1}" found REGEX "#[ \t]*include[ \t]*\"${CMAKE_MATCH_2}\"")
  if(NOT found)
    message(SEND_ERROR "check_layers.cmake lists \"${entry}\", but no such include is made")
  endif()
endforeach()

# Every folder that holds C++ of ours has a rule above.
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${SOURCE_DIR}/${top}" AND NOT top IN_LIST folders AND NOT top MATCHES "^(\\.|build)")
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${top}/*.cc" "${SOURCE_DIR}/${top}/*.h")
    if(sources)
      message(SEND_ERROR "${top}/ holds C++ sources but has no rule in check_layers.cmake")
    endif()
  endif()
endforeach()
