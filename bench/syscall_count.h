#pragma once

// The system calls of running programs, counted by strace attached to each of them for a window
// of time. strace slows every call it sees, so the window runs apart from the one that times
// the programs and reads their processor time.

#include <sys/types.h>

#include <vector>

#include "bench/pty_process.h"

namespace tarvelin::bench {

// Attaches strace to each process now, and detaches once `to` has passed: the calls each made
// from `from` (at least half a second away, so that the attaching is over) up to `to`, by the
// instant each call was entered; -1 where strace is not installed or could not attach.
std::vector<long> CountSyscalls(const std::vector<pid_t>& pids, Nanos from, Nanos to);

}  // namespace tarvelin::bench
