// The command-line front: the viewer (terminal or headless) and the tools.
#pragma once

namespace orvelt {

inline constexpr const char* kVersion = "2.0.0";

// Exit codes: 0 the user's exit, 1 a failure, 2 bad options, 3 a headless
// key script used up; a subcommand returns its own.
int RunCommandLine(int argc, char** argv);

}  // namespace orvelt
