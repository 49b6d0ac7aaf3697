/*
 * Collects what the line holds in one pass and chooses the action after it, so that the order of
 * the options does not decide which kind wins; only a question returns from inside the loop.
 */
#include "run/options.h"

#include <string_view>

namespace tarvelin {

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  bool check = false, options_end = false;
  std::string clash;
  Action asked = Action::kRun;  // --now or --status, the last of them
  std::vector<std::string> others;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (!options_end) {
      if (argument == "--") {
        options_end = true;
        continue;
      }
      // A fresh Options drops what was gathered so far: "-x --help" leaves unknown empty.
      if (argument == "--help" || argument == "-h")
        return Options{Action::kHelp, {}, false, {}, false};
      if (argument == "--version" || argument == "-V")
        return Options{Action::kVersion, {}, false, {}, false};
      if (argument == "--check" || argument == "--now" || argument == "--status") {
        // Each goes alone: the second of them is the one that clashes.
        if ((check || asked != Action::kRun) && clash.empty()) clash = argument;
        // Set only after the test above, or a lone --now would clash with itself.
        if (argument == "--check") {
          check = true;
        } else {
          asked = argument == "--now" ? Action::kNow : Action::kStatus;
        }
        continue;
      }
      if (argument == "--overnight") {
        options.overnight = true;
        continue;
      }
      if (argument.starts_with('-')) {
        // The argument holds at least "-", so an empty unknown means none yet.
        if (options.unknown.empty()) options.unknown = argument;
        continue;
      }
    }
    others.emplace_back(argument);
  }
  // An unknown option outranks a clash: "--now --status -x" reports "-x", with clash false.
  if (options.unknown.empty() && !clash.empty()) {
    options.unknown = clash;
    options.clash = true;
  }
  if (!options.unknown.empty()) {
    options.action = Action::kUsageError;
  } else if (asked != Action::kRun) {
    options.action = asked;
    options.directories = others.empty() ? std::vector<std::string>{"."} : others;
  } else if (check) {
    options.action = Action::kCheck;
  }
  return options;
}

}  // namespace tarvelin
