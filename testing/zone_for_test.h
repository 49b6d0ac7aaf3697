// Sets TZ for the life of the object, for tests of the local time. A POSIX
// rule needs no time zone files.
#pragma once

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvelin::test_support {

class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneForTest(const ZoneForTest&) = delete;
  ZoneForTest& operator=(const ZoneForTest&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace tarvelin::test_support
