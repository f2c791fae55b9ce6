// Options of the program and of every subcommand, declared once through
// CLI11 so that what --help says and what the parser takes cannot drift
// apart.
//
// How a subcommand declares its options (then add its line to the table in
// commands.cpp):
//
//   int RunFooCommand(int argc, char** argv) {
//     CommandLine cli("foo", "[OPTIONS] TEXT",
//                     "One or two lines on what foo does.\n"
//                     "Exit code: 0 done, 1 nothing found, 2 usage or data error.\n");
//     std::string dataPath;
//     std::vector<std::string> args;
//     OutputFormat format = OutputFormat::kText;
//     cli.App().add_option("--limit", limit, "at most N lines")->type_name("N");
//     cli.AddFormatOptions(format);              // --json, --csv
//     cli.AddDataOption(dataPath);               // --data PATH
//     cli.AddArguments(args);                    // the words that are not options
//     if (auto done = cli.Parse(argc, argv)) return *done;  // --help: 0, bad options: 2
//     if (args.size() != 1) return cli.Fail("give one TEXT");
//     ...
//   }
//
// Options that take a value get a type_name (PATH, N, FILE): it is what the
// help shows after the option's name, and what the shell completions go by
// (PATH, FILE, BASE, OUT: a file; DIR: a directory). A value check that fails
// throws CLI::ValidationError(option, why); Parse turns it into a usage error.
// An option that takes one of a few words declares them once with Choices.
//
// The completions in completion/ are printed by orvelt-completions from these
// declarations: run it after changing an option (a test compares them).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "query/query_output.h"

namespace orvelt::cli {

inline constexpr int kUsageError = 2;

class CommandLine {
 public:
  // name: the command's word ("" for the program itself); usage: what
  // follows "usage: orvelt NAME " (several lines for the program); the
  // description follows the usage line; the footer comes after the options.
  CommandLine(std::string name, std::string usage, std::string description,
              std::string footer = "");

  CLI::App& App() { return app_; }

  // --data PATH: the data file set, as every command that reads one takes it.
  void AddDataOption(std::string& dataPath);
  // --json and --csv: one output form instead of aligned text.
  void AddFormatOptions(query::OutputFormat& format);
  // --table N: a table number from 1; help says what it means to the command.
  void AddTableOption(int& table, const std::string& help);
  // Every word that is not an option, in order ("--" ends the options).
  void AddArguments(std::vector<std::string>& args, const std::string& name = "ARGS");

  // The words an option takes, declared once: the command asks IsChoice of
  // a value given, and the shell completions offer them.
  const std::vector<std::string>& Choices(const std::string& option,
                                          std::vector<std::string> words);
  bool IsChoice(const std::string& option, const std::string& value) const;
  const std::map<std::string, std::vector<std::string>>& AllChoices() const { return choices_; }
  const CLI::App& App() const { return app_; }
  const std::string& Name() const { return name_; }

  // While set, every command line hands itself to describe when it would
  // parse, and the parse ends as --help does without printing: how the
  // completion generator reads each command's options.
  static void DescribeTo(std::function<void(const CommandLine&)> describe);

  // Parses argv (argv[0] is the command's word). Returns 0 after printing the
  // help for --help, 2 after printing the problem and the help on standard
  // error, nothing when the command goes on.
  std::optional<int> Parse(int argc, char** argv);

  // The same without printing: the problem, or "" when the options are
  // good; help is set for --help.
  std::string Problem(int argc, char** argv, bool& help);

  // A problem found after parsing: said as the parser's own are; returns 2.
  int Fail(const std::string& problem) const;

  std::string Help() const;

 private:
  std::string name_;
  CLI::App app_;
  bool takesArguments_ = false;
  bool described_ = false;
  std::map<std::string, std::vector<std::string>> choices_;
};

}  // namespace orvelt::cli
