/*
 * Runs a program through the shell with its standard streams redirected to files in a directory
 * made for that run, then collects the exit code and both outputs and removes the directory.
 * RunOrvelt only adds arguments and goes through RunCommand. ParseCsv stands apart and works on
 * any text.
 */
#include "command_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "screens_e2e_support.h"

namespace orvelt::e2e {

namespace {
std::string Quote(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
  // and reopens it: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

CommandRun RunCommand(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& input) {
  namespace fs = std::filesystem;
  CommandRun run;
  const std::string dir = MakeTestDir("run");
  // The command never starts; exitCode stays -1, as after death by a signal.
  if (dir.empty()) return run;
  {
    // The block closes the stream, so the input is written out before the shell opens it.
    std::ofstream in(fs::path(dir) / "in", std::ios::binary);
    in << input;
  }
  std::string command = Quote(exe);
  for (const auto& a : args) command += " " + Quote(a);
  command += " <" + Quote(dir + "/in") + " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err");
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(dir + "/out");
  run.err = ReadFile(dir + "/err");
  fs::remove_all(dir);
  return run;
}

CommandRun RunOrvelt(std::vector<std::string> args, const std::string& input) {
  args.push_back("--data");
  args.push_back(ORVELT_BINARY_DIR);
  return RunCommand(ORVELT_EXE, args, input);
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  // True once a record has begun: a final line break adds no row, but a last record of just ""
  // does.
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(field), field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // Taken as one break; otherwise a CR LF b would give an empty row between.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field), field.clear();
      rows.push_back(row), row.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) row.push_back(field), rows.push_back(row);
  return rows;
}

}  // namespace orvelt::e2e
