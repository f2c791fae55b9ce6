// Where the terminal program prints when no --printer was given.
#pragma once

#include <string>

namespace orvelt {

// baseName + ".PRN" when it can be written there; otherwise (an installed,
// read-only data directory) ORVELT.PRN in $XDG_STATE_HOME/orvelt, by default
// ~/.local/state/orvelt, which is created. With neither variable set the
// file beside the data is kept, and printing says it is not ready.
std::string DefaultPrinterFile(const std::string& baseName);

}  // namespace orvelt
