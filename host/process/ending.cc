/*
 * Ends the process through std::exit, so atexit handlers still run.
 */
#include "host/process/ending.h"

#include <cstdlib>

namespace tarvelin {

void ProcessEnding::Exit(int status) { std::exit(status); }

}  // namespace tarvelin
