// Test helpers over the byte images: how a run ended, and what FatalError
// writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "byte_images.h"

namespace orvelt::testing {

// Runs f, which must end the program; returns how it ended.
template <class F>
EngineEnded EndOf(F&& f) {
  try {
    f();
  } catch (const EngineEnded& e) {
    return e;
  }
  ADD_FAILURE() << "the program did not end";
  return EngineEnded{-99};
}

// What FatalError(code) writes on row 13.
inline std::string ErrorLine(int code) {
  char line[40];
  std::snprintf(line, sizeof line, "ERROR %8d%8s%8s", code, "0", "0");
  return line;
}

}  // namespace orvelt::testing
