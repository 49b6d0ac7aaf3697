// The open, openat and their 64 forms of a preload that wants to know which files the program
// opens: each tells OpeningFile, which the preload defines, then opens as the C library does. The
// program opens its files a component at a time (openat), so the name told may be the last part
// alone. Included once, by the preload's one source file.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstring>

namespace test_support {

void OpeningFile(const char* path);

// Whether the name ends in this text: a test names a file without the directory it is in.
inline bool NameEndsIn(const char* path, const char* end) {
  if (path == nullptr || end == nullptr) return false;
  const std::size_t length = std::strlen(path);
  const std::size_t end_length = std::strlen(end);
  return length >= end_length && std::strcmp(path + length - end_length, end) == 0;
}

using OpenFunction = int (*)(const char*, int, ...);

inline OpenFunction RealOpen(const char* name) {
  return reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
}

inline int OpenWith(const char* name, const char* path, int flags, va_list arguments) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
  OpeningFile(path);
  return RealOpen(name)(path, flags, mode);
}

using OpenAtFunction = int (*)(int, const char*, int, ...);

inline int OpenAtWith(const char* name, int directory, const char* path, int flags,
                      va_list arguments) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
  OpeningFile(path);
  return reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, name))(directory, path, flags, mode);
}

}  // namespace test_support

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = test_support::OpenWith("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = test_support::OpenWith("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = test_support::OpenAtWith("openat", directory, path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = test_support::OpenAtWith("openat64", directory, path, flags, arguments);
  va_end(arguments);
  return fd;
}
