// How a platform ends the program: it throws this once, and only the driver
// that started the program catches it, after every module has been left.
#pragma once

namespace orvelt {

struct ProgramEnded {
  int code = 0;
};

}  // namespace orvelt
