// For tests: what a failing call raised, without a try block in every case.
#pragma once

#include <string>

#include "host/failure.h"

namespace tarvelin::test_support {

// The failure number `run` raises, or 0 when it returns.
template <typename Run>
int FailureNumberOf(Run&& run) {
  try {
    run();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

// The location of the failure `run` raises, or "no failure".
template <typename Run>
std::string FailureLocationOf(Run&& run) {
  try {
    run();
  } catch (const Failure& failure) {
    return failure.location();
  }
  return "no failure";
}

}  // namespace tarvelin::test_support
