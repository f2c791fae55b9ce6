/*
 * Runs the program under test as child processes and turns the way each ended into data a test can
 * check. One path runs a single process to its end with its output kept in files; the other keeps
 * a pool of jobs going, kills the overdue ones and hands each result to a callback, whose outcome
 * can then be judged as acceptable or described as a failure. A separate part drives a terminal
 * session through tmux commands and polls its screen text.
 */
#include "fault_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; Spawn passes it on so that jobs inherit the
// environment.
extern char** environ;

namespace orvelt::fault {

// A file that cannot be opened reads as empty, so polls may start before it exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out write errors that would otherwise stay in the buffer until the
  // destructor, which cannot report them.
  return static_cast<bool>(out.flush());
}

std::string MakeTempDir(const std::string& stem) {
  std::string pattern = "/tmp/orvelt-" + stem + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name; empty means failure.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Returns standard output only; the exit status is dropped, and errors are included only if the
// command redirects them.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

Ran RunOrvelt(const std::vector<std::string>& args, const std::string& dir,
              unsigned long fileSizeLimit) {
  const std::string outPath = dir + "/stdout";
  const std::string errPath = dir + "/stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    if (fileSizeLimit > 0) {
      // The limit is inherited across exec and also covers the stdout and stderr files opened
      // above.
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(ORVELT_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  Ran ran;
  int status = 0;
  // This wait has no time limit; a failed fork or wait leaves exitCode -1 and signal 0.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return ran;
  if (WIFEXITED(status)) ran.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
  ran.out = Slurp(outPath);
  ran.err = Slurp(errPath);
  return ran;
}

namespace {

// Unlike RunOrvelt, this takes the program's path from args[0], with no PATH search; -1 means it
// did not start.
pid_t Spawn(const Job& job) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, job.stdErrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

// Single-threaded: done runs on the caller's thread, in order of ending rather than of jobs.
// parallel must be at least 1, or waiting jobs never start and the loop does not end.
void RunJobs(const std::vector<Job>& jobs, int parallel, std::chrono::milliseconds limit,
             const std::function<void(std::size_t, const Outcome&)>& done) {
  struct Running {
    std::size_t index;
    pid_t pid;
    std::chrono::steady_clock::time_point start;
    bool killed = false;
  };
  std::vector<Running> running;
  std::size_t next = 0;
  auto finish = [&](const Running& r, int status) {
    Outcome o;
    o.started = true;
    o.timedOut = r.killed;
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    const Job& job = jobs[r.index];
    o.stdErr = Slurp(job.stdErrPath);
    if (!job.snapshotPath.empty()) o.snapshots = Slurp(job.snapshotPath);
    done(r.index, o);
  };
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      const pid_t pid = Spawn(jobs[next]);
      if (pid < 0) {
        // A failed start is still reported, with started false, and takes up no slot.
        done(next, Outcome{});
      } else {
        running.push_back({next, pid, std::chrono::steady_clock::now()});
      }
      ++next;
    }
    bool reaped = false;
    for (std::size_t i = 0; i < running.size();) {
      int status = 0;
      if (waitpid(running[i].pid, &status, WNOHANG) == running[i].pid) {
        finish(running[i], status);
        // The next entry moves into slot i, so i must not advance.
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        reaped = true;
        continue;
      }
      if (!running[i].killed && std::chrono::steady_clock::now() - running[i].start > limit) {
        kill(running[i].pid, SIGKILL);
        // The entry stays until a later pass reaps it; the flag prevents a second kill and lets
        // finish report a time-out.
        running[i].killed = true;
      }
      ++i;
    }
    // After a reaping, go straight back to fill the freed slots.
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

namespace {

// Row r (1..25) of the last snapshot in a snapshot file.
std::string LastSnapshotRow(const std::string& snapshots, int r) {
  const std::size_t at = snapshots.rfind("--- snapshot ");
  if (at == std::string::npos) return {};
  std::istringstream in(snapshots.substr(at));
  std::string line;
  // Drops the marker line, so the next line read is row 1.
  std::getline(in, line);
  for (int i = 1; i <= r && std::getline(in, line); ++i) {
    if (i == r) return line;
  }
  return {};
}

}  // namespace

std::string JudgeHeadless(const Outcome& o) {
  if (!o.started) return "could not be started";
  // Comes before the signal test because a timed-out job normally also shows SIGKILL.
  if (o.timedOut) return "did not end in time (hang)";
  // Checked before the exit code, since a sanitizer may report an error and still let the process
  // exit with an accepted code.
  for (const char* report : {"Sanitizer", "runtime error:"}) {
    if (o.stdErr.find(report) != std::string::npos)
      return "sanitizer report: " + o.stdErr.substr(0, 2000);
  }
  if (o.signal != 0)
    return "killed by signal " + std::to_string(o.signal) + ": " + o.stdErr.substr(0, 500);
  if (o.exitCode == 0 || o.exitCode == 3) return {};
  if (o.exitCode == 1) {
    const std::string row = LastSnapshotRow(o.snapshots, 13);
    // A missing snapshot or one with under 13 rows gives an empty row, which counts as no message.
    if (row.find_first_not_of(' ') == std::string::npos)
      return "exit code 1 without a message on row 13";
    return {};
  }
  return "exit code " + std::to_string(o.exitCode) + ": " + o.stdErr.substr(0, 500);
}

Tmux::Tmux()
    : socket_("/tmp/orvelt-fault-tmux-" + std::to_string(getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFF)) {}

Tmux::~Tmux() {
  Run("kill-server 2>/dev/null");
  std::remove(socket_.c_str());
}

bool Tmux::Available() { return !Shell("command -v tmux").empty(); }

std::string Tmux::Run(const std::string& args) {
  // An empty configuration keeps the user's tmux settings out; args pass through the shell, so
  // callers do the quoting.
  return Shell("tmux -S " + socket_ + " -f /dev/null " + args);
}

void Tmux::Start(const std::string& command, int width, int height) {
  // The command sits inside single quotes and so must contain none itself.
  Run("new-session -d -s main -x " + std::to_string(width) + " -y " + std::to_string(height) +
      " '" + command + "' 2>&1");
}

// Keeps trailing spaces but leaves out colour codes, which could split a searched text.
std::string Tmux::Capture() { return Run("capture-pane -p -N -t main"); }

std::string Tmux::CaptureStyled() { return Run("capture-pane -p -e -N -t main"); }

// tmux reads key names here, so "Enter" is one key press, not five letters.
void Tmux::Keys(const std::string& keys) { Run("send-keys -t main " + keys); }

bool Tmux::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the final sleep. Only sleeps count towards the limit: 15000 ms means 300
  // of them, plus whatever time pred() takes.
  return pred();
}

bool Tmux::WaitForText(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return Capture().find(text) != std::string::npos; }, timeoutMs);
}

}  // namespace orvelt::fault
