// Running the program as a bounded subprocess, many at a time, and judging
// how it ended: its own message or a normal run, never a signal, a
// sanitizer report or a hang.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvelt::fault {

struct Outcome {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // when it exited
  int signal = 0;     // when a signal ended it
  std::string stdErr;
  std::string snapshots;  // what --snapshot wrote
};

struct Job {
  std::vector<std::string> args;
  std::string stdErrPath;
  std::string snapshotPath;
  std::string label;
};

// Runs every job, at most `parallel` at once; a job still running after
// `limit` is killed and marked timed out. done(i, outcome) is called as
// each ends.
void RunJobs(const std::vector<Job>& jobs, int parallel, std::chrono::milliseconds limit,
             const std::function<void(std::size_t, const Outcome&)>& done);

// Empty when the outcome is an acceptable end of a headless run: exit code
// 0 or 3, or 1 with the program's message on row 13 of its last screen;
// otherwise what went wrong.
std::string JudgeHeadless(const Outcome& o);

// One run of the program to its end, its output and errors kept in the
// files stdout and stderr of `dir`.
struct Ran {
  int exitCode = -1;  // when it exited
  int signal = 0;     // when a signal ended it
  std::string out;
  std::string err;
};
// fileSizeLimit > 0 runs it under that `ulimit -f` (in bytes).
Ran RunOrvelt(const std::vector<std::string>& args, const std::string& dir,
              unsigned long fileSizeLimit = 0);

std::string MakeTempDir(const std::string& stem);
std::string Slurp(const std::string& path);
// False when the file cannot be written whole.
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string Shell(const std::string& command);

// A tmux server of its own on a private socket.
class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  static bool Available();
  // Starts the session running `command` in a w x h pane.
  void Start(const std::string& command, int width = 80, int height = 25);
  std::string Run(const std::string& args);
  std::string Capture();
  // With the colours, so that a moved highlight shows as a change.
  std::string CaptureStyled();
  void Keys(const std::string& keys);
  // Polls until pred() holds; false after timeoutMs.
  static bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 15000);
  bool WaitForText(const std::string& text, int timeoutMs = 15000);

 private:
  std::string socket_;
};

}  // namespace orvelt::fault
