/*
 * Hands the arguments to RunCommandLine and returns its result as the exit code.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return orvelt::RunCommandLine(argc, argv); }
