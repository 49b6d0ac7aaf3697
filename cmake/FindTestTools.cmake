# What the end-to-end tests and the benchmarks run the program with, found once for both and for
# the architecture being built:
#   PkgConfig::VTERM   libvterm, the terminal emulator that reads the program's screen back;
#   FAKETIME_LIBRARY   libfaketime.so.1, preloaded into the program to set its clock.
# pkg-config answers for the target's libraries (a cross build names its own, as debhelper does).
# libfaketime is preloaded, never linked, and has no pkg-config file: its file is looked for in a
# faketime/ folder of the library directories, where find_library looks first in
# lib/<CMAKE_LIBRARY_ARCHITECTURE> (Debian's multiarch folder, such as lib/x86_64-linux-gnu),
# then in lib64 and lib. -DFAKETIME_LIBRARY=<file> names another.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
find_library(FAKETIME_LIBRARY NAMES libfaketime.so.1 PATH_SUFFIXES faketime
  DOC "libfaketime.so.1, preloaded by the end-to-end tests and the benchmarks")

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(TestTools
  REQUIRED_VARS FAKETIME_LIBRARY VTERM_FOUND
  REASON_FAILURE_MESSAGE "the tests need libvterm-dev and faketime (./deps.sh installs them)")
