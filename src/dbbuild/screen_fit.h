// What of a database would not fit the 80 x 25 screen where the program
// shows it: a family's table menu, a line of a grid heading, a part number
// with its footnote marks. The files are sound either way, so these are
// warnings for whoever maintains the data.
#pragma once

#include <string>
#include <vector>

#include "dbbuild/source_model.h"

namespace orvelt::dbbuild {

std::vector<std::string> ScreenFitWarnings(const DatabaseSource& source);

}  // namespace orvelt::dbbuild
