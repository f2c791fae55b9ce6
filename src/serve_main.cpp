#include "web/serve_command.h"

// Started by `orvelt serve` with the command's own arguments after its name.
int main(int argc, char** argv) { return argc < 2 ? 2 : orvelt::web::RunServeCommand(argc - 1, argv + 1); }
