// orvelt bom: a bill of materials answered line by line.
#pragma once

namespace orvelt::cli {

int RunBomCommand(int argc, char** argv);

}  // namespace orvelt::cli
