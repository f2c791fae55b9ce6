/*
 * Turns the program's arguments into one run: help, a subcommand, or the viewer on a terminal or
 * headless. RunCommandLine looks at the first word, and parses viewer options when that word is
 * neither help nor a command. Both viewer paths build a platform, hand it to RunProgram and print
 * the reason for the end, if there is one, on standard error. The exit code is that of whichever
 * path ran, except that output which could not be written turns a command's result into a failure.
 */
#include "cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "core/failure_words.h"
#include "core/file_replacement.h"
#include "platform/headless/headless_platform.h"
#include "platform/terminal/terminal_platform.h"
#include "query/query_output.h"
#include "startup/program.h"

namespace orvelt {

namespace {

// Also read back from subcommands: RunCommandLine takes this code to mean that the command has
// already explained its failure.
constexpr int kUsageExitCode = 2;

// Changes o: the contents of a key file replace any keys given directly, and the snapshot goes to
// standard output when no path is set.
int RunHeadless(ViewerOptions& o) {
  if (!o.keysFile.empty()) {
    std::ifstream in(o.keysFile, std::ios::binary);
    if (!in) {
      std::cerr << "orvelt: " << o.keysFile
                << ": cannot read the key file: " << std::strerror(errno) << "\n";
      return kUsageExitCode;
    }
    std::ostringstream text;
    text << in.rdbuf();
    o.machine.keys = text.str();
  }
  if (o.machine.snapshotPath.empty()) o.machine.snapshotStream = &std::cout;
  HeadlessPlatform platform(o.machine);
  // A bad key script is reported before the program starts, with the usage code.
  if (!platform.ScriptOk()) {
    std::cerr << "orvelt: key script: " << platform.ScriptError() << "\n";
    return kUsageExitCode;
  }
  EndReport end;
  ProgramOptions program = o.program;
  // RunProgram fills end through this pointer, so end has to outlive the call.
  program.endReport = &end;
  const int code = RunProgram(platform, program);
  // The snapshot shows the screen's code; a script's runner reads why too.
  if (const std::string line = EndLine(end); !line.empty()) std::cerr << "orvelt: " << line << "\n";
  return code;
}

int RunTerminal(const ViewerOptions& o) {
  TerminalDisplay display;
  std::string error;
  if (!display.Open(error)) {
    std::cerr << "orvelt: " << error << "\n";
    return 1;
  }
  TerminalOptions terminal;
  // NO_COLOR asks for the display without colours: the monochrome one.
  terminal.mono = o.machine.mono || query::NoColourAsked();
  terminal.printer = o.machine.printerPath;
  EndReport end;
  ProgramOptions program = o.program;
  program.endReport = &end;
  int code = 0;
  {
    // The inner block destroys the platform before the closing words are printed, while display
    // lives on until the function returns.
    TerminalPlatform platform(display, terminal);
    code = RunProgram(platform, program);
  }
  // The screen's code alone tells a user nothing: say it in words.
  if (const std::string line = EndLine(end); !line.empty()) std::cerr << "orvelt: " << line << "\n";
  return code;
}

// Exact match on the name; null when there is no such command.
const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& command : Subcommands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int UnknownCommand(std::string_view name) {
  std::cerr << "orvelt: unknown command " << name << " (orvelt --help lists the commands)\n";
  return kUsageExitCode;
}

// `help` and `help COMMAND` answer as --help does.
int RunHelp(int argc, char** argv) {
  if (argc == 1) {
    std::cout << UsageText();
    return 0;
  }
  // Stays null for any other count. More than one word is rejected next, so UnknownCommand below
  // is reached with exactly one.
  const Subcommand* command = argc == 2 ? FindSubcommand(argv[1]) : nullptr;
  if (argc > 2) {
    std::cerr << "orvelt help: give one COMMAND\n" << UsageText();
    return kUsageExitCode;
  }
  if (command == nullptr) return UnknownCommand(argv[1]);
  // A writable array, because run takes char**. `help bom` thus becomes the argument list of `bom
  // --help`.
  char help[] = "--help";
  char* helpArgv[] = {argv[1], help, nullptr};
  return command->run(2, helpArgv);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  ReportOversizedWrites();
  if (argc >= 2) {
    std::string_view first = argv[1];
    if (first == "help") return RunHelp(argc - 1, argv + 1);
    if (const Subcommand* command = FindSubcommand(first)) {
      // Shifted by one so that the command finds its own word in argv[0], as CommandLine::Parse
      // expects.
      const int code = command->run(argc - 1, argv + 1);
      // Output that could not be written (a full disk) is no success; a
      // command that failed has said why already.
      if (!std::cout.flush() && code != kUsageExitCode && !query::ReaderGone(STDOUT_FILENO)) {
        // Replaces results such as 0, 1 or 3. A reader that closed the pipe early is excepted and
        // leaves the command's own code.
        std::cerr << "orvelt " << first << ": cannot write to standard output\n";
        return kUsageExitCode;
      }
      return code;
    }
    // The viewer takes options only: a word here is a mistyped command.
    if (!first.empty() && first[0] != '-') return UnknownCommand(first);
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  ViewerOptions o = ParseViewerOptions(args);
  // Checked before help and version, so a bad option wins over both.
  if (!o.error.empty()) {
    std::cerr << "orvelt: " << o.error << "\n" << UsageText();
    return kUsageExitCode;
  }
  if (o.help) {
    std::cout << UsageText();
    return 0;
  }
  if (o.version) {
    std::cout << "orvelt " << kVersion << "\n";
    return 0;
  }
  return o.headless ? RunHeadless(o) : RunTerminal(o);
}

}  // namespace orvelt
