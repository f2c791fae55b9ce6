#include "platform/terminal/printer_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace orvelt {

namespace {

using Clock = std::chrono::steady_clock;

// True once the child has ended (and is reaped) before the deadline.
bool ReapBy(pid_t child, Clock::time_point deadline) {
  while (true) {
    int status = 0;
    pid_t got = waitpid(child, &status, WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

PrinterSink::PrinterSink(std::string target, int timeoutMs)
    : target_(std::move(target)), timeoutMs_(timeoutMs) {}

PrinterSink::~PrinterSink() { CloseSink(); }

bool PrinterSink::OpenSink() {
  if (fd_ >= 0) return true;
  if (target_.empty()) return false;
  if (target_[0] == '|') {
    // A spooler that goes away must give a not-ready status, not kill us.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      // Its own process group, so that a command that outlives its input
      // can be ended whole, pipelines included.
      setpgid(0, 0);
      // Ours is ignored; the command's own pipes must behave as usual.
      signal(SIGPIPE, SIG_DFL);
      dup2(fds[0], STDIN_FILENO);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);  // keep the screen clean
      if (null > STDOUT_FILENO) close(null);
      execl("/bin/sh", "sh", "-c", target_.c_str() + 1, static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid, pid);  // also here: no race with the child's own call
    close(fds[0]);
    fd_ = fds[1];
    child_ = pid;
  } else {
    // Non-blocking already at the open: a FIFO without a reader answers
    // ENXIO instead of waiting for one, a device does not hang the open.
    fd_ = open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      if (openFailure_.empty())
        openFailure_ = "printer file " + target_ + ": cannot be opened: " + std::strerror(errno);
      return false;
    }
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PrinterSink::CloseInput() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (child_ > 0) finishing_.push_back(child_);
  child_ = -1;
}

void PrinterSink::ReapFinished() {
  std::erase_if(finishing_, [](pid_t child) {
    int status = 0;
    pid_t got = waitpid(child, &status, WNOHANG);
    return got == child || (got < 0 && errno != EINTR);
  });
}

void PrinterSink::CloseSink() {
  CloseInput();
  // Give the commands the sink's time-out to finish, then end them, so that
  // the end of the program never hangs on a spooler.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  for (pid_t child : finishing_) {
    if (ReapBy(child, deadline)) continue;
    kill(-child, SIGTERM);
    if (ReapBy(child, Clock::now() + std::chrono::milliseconds(kKillGraceMs))) continue;
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  finishing_.clear();
}

void PrinterSink::EndJob() {
  broken_ = false;
  if (child_ > 0) CloseInput();
  ReapFinished();
}

std::uint8_t PrinterSink::Send(std::uint8_t c) {
  if (broken_ || !OpenSink()) return kIoError;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  while (true) {
    ssize_t n = write(fd_, &c, 1);
    if (n == 1) return kReady;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return kTimeOut;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    // A closed pipe (EPIPE) or a failing device: drop the sink, so the next
    // job tries it afresh.
    broken_ = child_ > 0;
    CloseInput();
    ReapFinished();
    return kIoError;
  }
}

}  // namespace orvelt
