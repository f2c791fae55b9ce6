#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvelt {

namespace {

// A signal handler can reach nothing but process-wide state; this is the
// one place that has any, and only one SignalWatch exists at a time.
struct HandlerState {
  int pipeRead = -1;
  int pipeWrite = -1;
  int tty = -1;
  termios startMode{};
  char restore[256] = {};
  std::size_t restoreLength = 0;
};
HandlerState gState;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void NoteSignal(int signo) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(signo);
  [[maybe_unused]] ssize_t n = write(gState.pipeWrite, &b, 1);
  errno = saved;
}

void OnCrash(int signo) {
  // Memory may be damaged: give the terminal back, save nothing, and let
  // the signal do what it does by default.
  if (gState.tty >= 0) {
    [[maybe_unused]] ssize_t n = write(gState.tty, gState.restore, gState.restoreLength);
    tcsetattr(gState.tty, TCSANOW, &gState.startMode);
  }
  signal(signo, SIG_DFL);
  raise(signo);
}

void Install(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signo, &action, nullptr);
}

}  // namespace

SignalWatch::SignalWatch(int tty, const termios& startMode, std::string restoreBytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    gState.pipeRead = fds[0];
    gState.pipeWrite = fds[1];
  }
  gState.tty = tty;
  gState.startMode = startMode;
  gState.restoreLength = std::min(restoreBytes.size(), sizeof gState.restore);
  std::memcpy(gState.restore, restoreBytes.data(), gState.restoreLength);
  for (int signo : kEndSignals) Install(signo, NoteSignal, SA_RESTART);
  Install(SIGWINCH, NoteSignal, SA_RESTART);
  Install(SIGTSTP, NoteSignal, SA_RESTART);
  Install(SIGCONT, NoteSignal, SA_RESTART);
  for (int signo : kCrashSignals) Install(signo, OnCrash, SA_RESETHAND);
  // A printer pipe that closes must not end the program.
  signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
  for (int signo : kEndSignals) signal(signo, SIG_DFL);
  for (int signo : kCrashSignals) signal(signo, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  gState.tty = -1;
  if (gState.pipeRead >= 0) close(gState.pipeRead);
  if (gState.pipeWrite >= 0) close(gState.pipeWrite);
  gState.pipeRead = gState.pipeWrite = -1;
}

int SignalWatch::Fd() const { return gState.pipeRead; }

SignalEvents SignalWatch::Take() {
  SignalEvents events;
  unsigned char b = 0;
  while (gState.pipeRead >= 0 && read(gState.pipeRead, &b, 1) == 1) {
    switch (b) {
      case SIGWINCH:
      case SIGCONT:
        events.resize = true;
        break;
      case SIGTSTP:
        events.suspend = true;
        break;
      default:
        if (events.terminate == 0) events.terminate = b;
        break;
    }
  }
  return events;
}

void SignalWatch::SuspendSelf() {
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued: watch for the next Ctrl-Z again.
  Install(SIGTSTP, NoteSignal, SA_RESTART);
}

}  // namespace orvelt
