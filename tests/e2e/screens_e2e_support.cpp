/*
 * Runs the headless program as a child process and turns the files it leaves behind into values a
 * test can compare. RunHeadless takes a data directory, copied from the built sample unless the
 * caller names one, waits for the child to end, and only then reads the snapshot and printer
 * files. Row and AttrAt pick single lines and attribute bytes out of one snapshot, while
 * SampleTexts supplies the expected wording from the sample's sources.
 */
#include "screens_e2e_support.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "text/cp437.h"

extern char** environ;

namespace orvelt::e2e {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a run that wrote no snapshot file
// yields an empty snapshot list.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

namespace {

// Thousands of runs each take a directory; they go when the test program
// ends, but not when a forked child of it exits.
class TestDirs {
 public:
  ~TestDirs() {
    if (getpid() != owner_) return;
    std::error_code ignored;
    for (const auto& dir : dirs_) fs::remove_all(dir, ignored);
  }
  void Add(const std::string& dir) { dirs_.push_back(dir); }

 private:
  // Taken when the first directory is requested; a forked child inherits this value but has
  // another pid, so its exit leaves the parent's directories alone.
  pid_t owner_ = getpid();
  std::vector<std::string> dirs_;
};

}  // namespace

std::string MakeTestDir(const std::string& stem) {
  static TestDirs dirs;
  std::string pattern = (fs::temp_directory_path() / ("orvelt-" + stem + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so from here on pattern holds the real directory name.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  dirs.Add(pattern);
  return pattern;
}

bool SampleDatabaseBuilt() {
  const fs::path built(ORVELT_BINARY_DIR);
  return fs::exists(built / "ORVELT.DAT") && fs::exists(built / "ORVELT.CMT");
}

std::string CopySampleDatabase() {
  const fs::path built(ORVELT_BINARY_DIR);
  if (!SampleDatabaseBuilt()) return {};
  const std::string dir = MakeTestDir("screens");
  if (dir.empty()) return {};
  for (const char* name : {"ORVELT.DAT", "ORVELT.CMT"}) {
    fs::copy_file(built / name, fs::path(dir) / name);
  }
  return dir;
}

namespace {

// Returns the child's exit code, 128 plus the signal number if a signal ended it (signal 11 gives
// 139), or -1 if it could not be started or waited for.
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> SplitSnapshots(const std::string& text) {
  std::vector<std::string> snaps;
  std::size_t at = text.find("--- snapshot ");
  while (at != std::string::npos) {
    std::size_t next = text.find("\n--- snapshot ", at);
    // The piece keeps its closing newline, and the next one starts at its own header; the last
    // piece runs to the end of the text.
    snaps.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    at = next == std::string::npos ? next : next + 1;
  }
  return snaps;
}

}  // namespace

HeadlessRun RunHeadless(const std::string& keys, const std::vector<std::string>& extra,
                        std::string dataDir) {
  HeadlessRun run;
  run.dataDir = dataDir.empty() ? CopySampleDatabase() : dataDir;
  if (run.dataDir.empty()) return run;
  const std::string snapshot = run.dataDir + "/snapshots.txt";
  const std::string printer = run.dataDir + "/printer.out";
  // A caller may pass a directory used by an earlier run, whose output would otherwise be read as
  // this run's.
  std::remove(snapshot.c_str());
  std::remove(printer.c_str());
  std::vector<std::string> args = {ORVELT_EXE, "--headless", "--data", run.dataDir, "--keys",
                                   keys,       "--snapshot", snapshot, "--printer", printer};
  args.insert(args.end(), extra.begin(), extra.end());
  run.exitCode = Spawn(args);
  run.snapshots = SplitSnapshots(ReadFile(snapshot));
  run.printed = ReadFile(printer);
  return run;
}

std::map<int, std::string> SampleTexts(int kind) {
  std::map<int, std::string> texts;
  std::ifstream in(std::string(ORVELT_SOURCE_DIR) + "/data/sample/texts/kind" +
                   std::to_string(kind) + ".txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::string raw = line.substr(bar + 1), text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Four characters such as \x41 become the one byte 0x41; an escape cut short at the end of
      // the line stays as plain text.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
        text += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        text += raw[i];
      }
    }
    texts[std::stoi(line.substr(0, bar))] = text;
  }
  return texts;
}

std::string Row(const std::string& snapshot, int r) {
  std::istringstream in(snapshot);
  std::string line;
  std::getline(in, line);
  // The header line is already consumed, so i counts screen rows from 1; a row past the end gives
  // an empty string.
  for (int i = 1; i <= r && std::getline(in, line); ++i) {
    if (i == r) return line;
  }
  return {};
}

int AttrAt(const std::string& snapshot, int c, int r) {
  const std::string line = Row(snapshot, 25 + r);
  if (line.size() < static_cast<std::size_t>(2 * c)) return -1;
  return std::stoi(line.substr(2 * (c - 1), 2), nullptr, 16);
}

}  // namespace orvelt::e2e
