#include "testing/host_config.h"

namespace tarvelin::test_support {

std::string HostConfig(std::string_view line52, std::string_view line55, int lines) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    if (line == 52) {
      text += line52;
    } else if (line == 55) {
      text += line55;
    } else {
      text += "setting " + std::to_string(line);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace tarvelin::test_support
