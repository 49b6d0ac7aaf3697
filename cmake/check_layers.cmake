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
