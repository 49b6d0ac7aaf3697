# Run by ctest as `cmake -DVERSION=... -DSOURCE_DIR=... -P check_version.cmake`: the version
# stands in the project() call alone, and every other place that names it must agree with it.
function(expect_version where found)
  if(NOT found STREQUAL VERSION)
    message(SEND_ERROR "${where} says version '${found}', the project is ${VERSION}")
  endif()
endfunction()

file(STRINGS "${SOURCE_DIR}/debian/changelog" changelog LIMIT_COUNT 1)
string(REGEX REPLACE "^tarvelin \\(([^)]*)\\).*" "\\1" found "${changelog}")
expect_version("debian/changelog" "${found}")

file(STRINGS "${SOURCE_DIR}/doc/tarvelin.1" title REGEX "^\\.TH ")
string(REGEX REPLACE "^\\.TH [^\"]*\"tarvelin ([^\"]*)\".*" "\\1" found "${title}")
expect_version("the .TH line of doc/tarvelin.1" "${found}")

# What the page says --version prints.
file(STRINGS "${SOURCE_DIR}/doc/tarvelin.1" answers REGEX "^\\.RB .*\"tarvelin [0-9]")
if(NOT answers)
  message(SEND_ERROR "doc/tarvelin.1 no longer shows the answer to --version")
endif()
foreach(answer IN LISTS answers)
  string(REGEX REPLACE ".*\"tarvelin ([^\"]*)\".*" "\\1" found "${answer}")
  expect_version("the --version answer in doc/tarvelin.1" "${found}")
endforeach()
