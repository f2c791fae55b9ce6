// orvelt serve: the web page and JSON API over the data file set.
#pragma once

namespace orvelt::web {

int RunServeCommand(int argc, char** argv);

}  // namespace orvelt::web
