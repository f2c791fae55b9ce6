// Signals of the terminal program. Handlers only note what came in (through
// a pipe the key wait polls); the program acts on it at its next wait. A
// crash restores the terminal from the handler and then dies as it would.
#pragma once

#include <termios.h>

#include <string>

namespace orvelt {

struct SignalEvents {
  int terminate = 0;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT; 0 none
  bool resize = false;
  bool suspend = false;
};

class SignalWatch {
 public:
  // tty: the terminal's descriptor and mode at start, and the bytes that
  // give the terminal back, for the crash path.
  SignalWatch(int tty, const termios& startMode, std::string restoreBytes);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int Fd() const;  // readable when a signal came in
  SignalEvents Take();
  // Stops the process as Ctrl-Z asks; returns once it is continued.
  void SuspendSelf();
};

}  // namespace orvelt
