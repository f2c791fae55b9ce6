// A running `orvelt serve` on a free loopback port, and raw connections to
// it for what a well-behaved client would never send.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvelt::e2e {

class ServedProgram {
 public:
  // Starts the server on dataDir (the built sample when empty); Port() is 0
  // when it did not come up, with what it said in Said().
  explicit ServedProgram(const std::string& dataDir = "",
                         const std::vector<std::string>& extra = {});
  ~ServedProgram();
  ServedProgram(const ServedProgram&) = delete;
  ServedProgram& operator=(const ServedProgram&) = delete;

  int Port() const { return port_; }
  // What it wrote on standard error so far (read all along, so that it
  // never blocks on a full pipe).
  std::string Said() const;
  // True once what it wrote holds text, at or after byte from of it;
  // false when seconds pass or it closes standard error first.
  bool WaitForSaid(const std::string& text, std::size_t from = 0, int seconds = 30) const;
  pid_t Pid() const { return pid_; }
  // The process's resident memory in KB (0 when it is gone).
  long ResidentKb() const;
  // Sends a signal to the running program.
  void Signal(int number) const;
  bool Running();
  // SIGTERM, then the exit code (-1 when it did not end within the wait or
  // ended by a signal).
  int Stop(int waitSeconds = 15);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable saidMore_;
  std::string said_;
  bool saidAll_ = false;
  std::thread reader_;
};

// Connects to 127.0.0.1:port; -1 when it cannot.
int Connect(int port);
// Sends bytes (false when the connection is gone).
bool SendAll(int fd, const std::string& bytes);
// What the server sends until it closes or seconds pass.
std::string ReceiveAll(int fd, int seconds);
// What the kernel shows of the server's side of loopback TCP (/proc/net/tcp),
// for tests that wait on the event itself rather than on a guess of time:
// true when every byte sent on fd has been read by the server's program
// (acknowledged, and none left unread in the server's socket).
bool ServerReadAll(int fd, int port);
// True while a socket listens on 127.0.0.1:port.
bool Listening(int port);
// Polls until pred() holds; false after `seconds`.
bool WaitUntil(const std::function<bool()>& pred, int seconds = 15);

// One connection: send the bytes, close the sending side when halfClose
// (the server then takes the request as abandoned), read the answer.
std::string RawExchange(int port, const std::string& bytes, int seconds = 5, bool halfClose = true);

}  // namespace orvelt::e2e
