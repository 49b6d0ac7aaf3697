// How many descriptors the test's process holds, for tests that an owner leaves none behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace tarvelin::test_support {

// As /proc/self/fd lists them now; the listing's own descriptor counts in every call alike.
inline std::size_t OpenDescriptors() {
  namespace fs = std::filesystem;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}  // namespace tarvelin::test_support
