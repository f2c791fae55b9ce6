// The command-line front: the viewer (terminal or headless) and the tools.
#pragma once

namespace orvelt {

int RunCommandLine(int argc, char** argv);

}  // namespace orvelt
