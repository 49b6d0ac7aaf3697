# Run by ctest as `cmake -DSOURCE_DIR=... -P check_layers.cmake`: the folders depend on each other
# one way only, run -> calendar -> host. Neither host/ nor calendar/ may include a header from a
# folder above it.
function(expect_no_include folder above)
  file(GLOB files "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"(${above})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      message(SEND_ERROR "${name}: ${line} points against run -> calendar -> host")
    endforeach()
  endforeach()
endfunction()

expect_no_include(host "run|calendar")
expect_no_include(calendar "run")
