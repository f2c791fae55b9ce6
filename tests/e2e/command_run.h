// Running an orvelt command as a user runs it, with files as its standard
// input and output, and reading the CSV it writes.
#pragma once

#include <string>
#include <vector>

namespace orvelt::e2e {

struct CommandRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// exe with args; input goes to its standard input. Output and error are
// files, as in a pipe.
CommandRun RunCommand(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& input = "");
// orvelt with args and --data on the built sample database.
CommandRun RunOrvelt(std::vector<std::string> args, const std::string& input = "");

// Records of an RFC 4180 text: quoted fields with commas, doubled quotes
// and line breaks; CR LF or LF line ends.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

}  // namespace orvelt::e2e
