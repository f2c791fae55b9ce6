#include "web/serve_command.h"

// Run directly or started by `orvelt serve` with the command's arguments
// after the program's name; argv[0] stands for the command's word.
int main(int argc, char** argv) { return orvelt::web::RunServeCommand(argc, argv); }
