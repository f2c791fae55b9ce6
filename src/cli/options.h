// Parsing of the viewer's options: the terminal program and the headless
// virtual PC.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "startup/program.h"

namespace orvelt {

struct ViewerOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  ProgramOptions program;
  HeadlessOptions machine;  // headless only, except mono and printerPath
  std::string keysFile;     // headless: --keys-file
  bool haveKeys = false;
  std::string error;  // empty when the options are good
};

ViewerOptions ParseViewerOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace orvelt
