// Preloaded into the program under test to make exactly one allocation fail, the way a machine
// that runs short of memory for a moment would.
//
// Once a file whose name ends in $FAIL_NEW_AFTER_OPENING has been opened, the
// $FAIL_NEW_NUMBER-th allocation through operator new after that open fails: the throwing forms
// throw std::bad_alloc, the others give nullptr. Every other allocation succeeds. When the
// allocation fails, the file $FAIL_NEW_MARK is created, so that the test knows it came.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "testing/preload/open_hook.h"

namespace {

const char* trigger = nullptr;  // the end of the name whose opening starts the count
long number = 0;                // which allocation after it fails; 0: none
const char* mark = nullptr;
bool counting = false;
long counted = 0;

__attribute__((constructor)) void ReadSettings() {
  trigger = std::getenv("FAIL_NEW_AFTER_OPENING");
  const char* text = std::getenv("FAIL_NEW_NUMBER");
  number = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  mark = std::getenv("FAIL_NEW_MARK");
}

}  // namespace

void test_support::OpeningFile(const char* path) {
  if (!counting) counting = test_support::NameEndsIn(path, trigger);
}

namespace {

// Whether this allocation is the one to fail.
bool FailsNow() {
  if (!counting || number <= 0 || ++counted != number) return false;
  if (mark != nullptr) {
    static const test_support::OpenFunction open_file = test_support::RealOpen("open");
    const int fd = open_file(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  return true;
}

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  void* memory = nullptr;
  const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  if (::posix_memalign(&memory, align, size == 0 ? 1 : size) != 0) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) {
  if (FailsNow()) throw std::bad_alloc();
  return Allocate(size);
}

void* operator new[](std::size_t size) {
  if (FailsNow()) throw std::bad_alloc();
  return Allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (FailsNow()) throw std::bad_alloc();
  return AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (FailsNow()) throw std::bad_alloc();
  return AllocateAligned(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (FailsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (FailsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (FailsNow()) return nullptr;
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& nothrow) noexcept {
  return operator new(size, alignment, nothrow);
}

// Everything above comes from malloc, so everything goes back to free; this keeps a sanitizer's
// allocator, which checks that the two match, content.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
