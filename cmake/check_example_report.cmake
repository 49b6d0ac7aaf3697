# Run by ctest as `cmake -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=... -P
# check_example_report.cmake`: the error report that the README and the manual page show for a
# missing TARVELIN.DAT is the one the program writes, and so is the line that --check gives for
# it. Its address follows the line of the failing call, so moving that call must bring the
# documents along.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORK_DIR}" INPUT_FILE /dev/null
  OUTPUT_VARIABLE report RESULT_VARIABLE status)
string(STRIP "${report}" report)
if(NOT status EQUAL 0 OR NOT report MATCHES "^File not found in module TARVELIN at address ")
  message(FATAL_ERROR "a run without TARVELIN.DAT gave status ${status} and '${report}'")
endif()
# The manual page also shows the line the same failure leaves in the system log.
string(REGEX REPLACE "^.* at address " "" address "${report}")
file(READ "${SOURCE_DIR}/doc/tarvelin.1" manual)
string(FIND "${manual}" "Stopped by a failure: File not found, error 53, at address ${address}" at)
if(at LESS 0)
  message(SEND_ERROR "doc/tarvelin.1 does not show the log line of the report at ${address}")
endif()
execute_process(COMMAND "${PROGRAM}" --check WORKING_DIRECTORY "${WORK_DIR}" INPUT_FILE /dev/null
  OUTPUT_VARIABLE check RESULT_VARIABLE check_status)
set(check_line "failure: opening TARVELIN.DAT: 53 ${report}")
string(FIND "${check}" "${check_line}\n" check_at)
if(NOT check_status EQUAL 1 OR check_at LESS 0)
  message(FATAL_ERROR "--check without TARVELIN.DAT gave status ${check_status} and '${check}'")
endif()
foreach(document README.md doc/tarvelin.1)
  file(READ "${SOURCE_DIR}/${document}" text)
  foreach(shown "${report}" "${check_line}")
    string(FIND "${text}" "${shown}" at)
    if(at LESS 0)
      message(SEND_ERROR "${document} does not show the program's line '${shown}'")
    endif()
  endforeach()
endforeach()
