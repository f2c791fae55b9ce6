// Shell completions made from the options each command declares through
// CommandLine, so that what bash and zsh offer cannot fall behind the parser.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace orvelt::cli {

enum class Completes { kNothing, kWords, kFiles, kDirectories };

struct CompletedOption {
  std::string name;  // --long, or -s when the option has no long name
  bool takesValue = false;
  Completes value = Completes::kNothing;
  std::vector<std::string> words;  // the choices, for kWords
};

struct CompletedCommand {
  std::string name;                      // "" for the program itself
  std::vector<CompletedOption> options;  // in the order of their names
  Completes arguments = Completes::kNothing;
};

// What a value named by its type name (or an argument by its name) completes
// to: PATH, FILE, BASE and OUT a file, DIR a directory, anything else nothing.
Completes CompletionOfTypeName(const std::string& typeName);

CompletedCommand DescribeForCompletion(const CommandLine& line);

// commands: the program's own first, then the subcommands in their order.
std::string BashCompletion(const std::vector<CompletedCommand>& commands);
std::string ZshCompletion(const std::vector<CompletedCommand>& commands);

}  // namespace orvelt::cli
