#include "run/options.h"

#include <string_view>

namespace tarvelin {

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return Options{Action::kHelp, {}};
    if (argument == "--version" || argument == "-V") return Options{Action::kVersion, {}};
    if (argument == "--check") {
      check = true;
    } else if (argument == "--overnight") {
      options.overnight = true;
    } else if (argument.starts_with('-') && options.unknown.empty()) {
      options.unknown = argument;
    }
  }
  if (!options.unknown.empty()) {
    options.action = Action::kUsageError;
  } else if (check) {
    options.action = Action::kCheck;
  }
  return options;
}

}  // namespace tarvelin
