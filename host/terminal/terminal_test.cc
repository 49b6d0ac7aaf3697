#include "host/terminal/terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

TEST(Terminal, Utf8IsKnownByTheLocaleName) {
  for (const char* name : {"en_US.UTF-8", "C.utf8", "de_DE.Utf-8@euro", "UTF8", "x.uTf8"}) {
    EXPECT_TRUE(SaysUtf8(name)) << name;
  }
  for (const char* name : {"", "C", "POSIX", "en_US", "tr_TR.ISO-8859-9", "en_US.UTF_8", "utf"}) {
    EXPECT_FALSE(SaysUtf8(name)) << name;
  }
}

// The first of the three that is set and not empty decides; the locale that
// setlocale loaded (here the C locale, ASCII) decides when no name says UTF-8.
TEST(Terminal, TheFirstLocaleVariableSetDecides) {
  struct Case {
    std::optional<std::string> lc_all, lc_ctype, lang;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "en_US.UTF-8", true},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"C", std::nullopt, "en_US.UTF-8", false},
      {"", "", "en_US.utf8", true},
      {"", "C", "en_US.UTF-8", false},
      {std::nullopt, "xx_YY.UTF-8", "C", true},
      {"POSIX", "C.UTF-8", "C.UTF-8", false},
  };
  std::setlocale(LC_ALL, "C");
  for (const Case& c : cases) {
    int at = 0;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const std::optional<std::string>& value = at == 0 ? c.lc_all : at == 1 ? c.lc_ctype : c.lang;
      ++at;
      if (value) {
        setenv(variable, value->c_str(), 1);
      } else {
        unsetenv(variable);
      }
    }
    EXPECT_EQ(LocaleIsUtf8(), c.utf8)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
  }
  // A locale loaded with the UTF-8 codeset whatever its name.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(variable);
  if (std::setlocale(LC_ALL, "C.UTF-8") != nullptr) {
    EXPECT_TRUE(LocaleIsUtf8());
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tarvelin
