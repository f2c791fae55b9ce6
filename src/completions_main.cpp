// Prints the bash or zsh completion for orvelt, made from the options each
// command declares: completion/ holds what it prints, and a test keeps the
// two equal.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/completions.h"
#include "cli/options.h"
#include "web/serve_command.h"

int main(int argc, char** argv) {
  using namespace orvelt;
  const std::string shell = argc == 2 ? argv[1] : "";
  if (shell != "bash" && shell != "zsh") {
    std::cerr << "usage: orvelt-completions bash|zsh\n";
    return 2;
  }
  std::vector<cli::CompletedCommand> commands;
  cli::CommandLine::DescribeTo([&commands](const cli::CommandLine& line) {
    commands.push_back(cli::DescribeForCompletion(line));
  });
  ParseViewerOptions({});
  for (const Subcommand& command : Subcommands()) {
    std::string name(command.name);
    char* args[] = {name.data(), nullptr};
    const std::size_t before = commands.size();
    // `orvelt serve` hands over to the server's program: its options are read here.
    const int code = name == "serve" ? web::RunServeCommand(1, args) : command.run(1, args);
    if (code != 0 || commands.size() != before + 1 || commands.back().name != name) {
      std::cerr << "orvelt-completions: " << name
                << " does not declare its options through CommandLine\n";
      return 1;
    }
  }
  std::cout << (shell == "bash" ? cli::BashCompletion(commands) : cli::ZshCompletion(commands));
  return 0;
}
