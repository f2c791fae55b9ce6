/*
 * Runs `orvelt serve` as a child process and gives tests raw loopback sockets to reach it. The
 * constructor forks the program with its standard error on a pipe; a reader thread appends what
 * arrives to said_ under mutex_ and wakes waiters, so the wait for the URL line and WaitForSaid
 * share one buffer. pid_ turns to -1 once Running or Stop has reaped the child, which keeps later
 * calls from signalling a process id the kernel may have given away again. The free functions hold
 * no state: they move bytes on plain descriptors or read /proc/net/tcp.
 */
#include "web_server_support.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace orvelt::e2e {

ServedProgram::ServedProgram(const std::string& dataDir, const std::vector<std::string>& extra) {
  int err[2];
  if (pipe(err) != 0) return;
  // Port 0 lets the kernel pick a free port; the number is read back from the URL line below.
  std::vector<std::string> args = {
      ORVELT_EXE,    "serve",  "--listen",
      "127.0.0.1:0", "--data", dataDir.empty() ? std::string(ORVELT_BINARY_DIR) : dataDir};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ == 0) {
    // Descriptor 2 becomes the child's one write end, so the pipe ends when the program does.
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    close(err[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit, since the forked copy must not run the test program's exit handlers or flush its
    // buffers.
    _exit(127);
  }
  // With the parent's write end still open, read would never report the end of the pipe.
  close(err[1]);
  reader_ = std::thread([this, fd = err[0]] {
    char buffer[512];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      // End of the pipe or a real error: waiters are woken now instead of sitting out their
      // deadline.
      if (got <= 0) {
        saidAll_ = true;
        saidMore_.notify_all();
        break;
      }
      said_.append(buffer, static_cast<std::size_t>(got));
      saidMore_.notify_all();
    }
    close(fd);
  });
  // The URL line comes once the address is bound.
  const std::regex url(R"(serving http://127\.0\.0\.1:(\d+)/)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::unique_lock<std::mutex> lock(mutex_);
  std::smatch m;
  // The whole text is searched again after each read, as one read may end in the middle of the URL
  // line. On a timeout or an early end port_ stays 0.
  while (!std::regex_search(said_, m, url)) {
    if (saidAll_ || saidMore_.wait_until(lock, deadline) == std::cv_status::timeout) return;
  }
  // m points into said_, so it is read while the lock still keeps the reader out.
  port_ = std::stoi(m[1]);
}

std::string ServedProgram::Said() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return said_;
}

bool ServedProgram::WaitForSaid(const std::string& text, std::size_t from, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::unique_lock<std::mutex> lock(mutex_);
  while (said_.find(text, std::min(from, said_.size())) == std::string::npos) {
    if (saidAll_ || saidMore_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // The wait can time out just as the reader has added the text, so the buffer is searched
      // once more.
      return said_.find(text, std::min(from, said_.size())) != std::string::npos;
    }
  }
  return true;
}

ServedProgram::~ServedProgram() {
  // The kill must come before the join, as the reader returns only when the pipe ends.
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The pipe ends with the program (its children hold no copy of it).
  if (reader_.joinable()) reader_.join();
}

bool ServedProgram::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // 0 means still alive. Otherwise the child is reaped here and its exit code dropped, so a later
  // Stop gives -1.
  if (waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int ServedProgram::Stop(int waitSeconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  // Twenty steps of 50 ms make a second: a wait of 15 is 300 tries.
  for (int i = 0; i < waitSeconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // pid_ is kept, so the destructor can still kill the program.
  return -1;
}

long ServedProgram::ResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void ServedProgram::Signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

int Connect(int port) {
  // Close-on-exec keeps the connection out of commands a test starts, which would otherwise hold
  // it open after close.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only a part. MSG_NOSIGNAL turns a closed connection into an error instead of a
    // SIGPIPE that ends the tests.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReceiveAll(int fd, int seconds) {
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 100 ms brings a silent connection back to the deadline check.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

namespace {

struct TcpSocket {
  unsigned localPort = 0;
  unsigned remotePort = 0;
  unsigned state = 0;  // 1 established, 10 listening
  unsigned long unread = 0;
};

std::vector<TcpSocket> LoopbackSockets() {
  std::vector<TcpSocket> found;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    // sl local_address rem_address st tx_queue:rx_queue ...
    unsigned localAddress = 0, remoteAddress = 0, unsent = 0;
    TcpSocket s;
    if (std::sscanf(line.c_str(), " %*u: %X:%X %X:%X %X %X:%lX", &localAddress, &s.localPort,
                    &remoteAddress, &s.remotePort, &s.state, &unsent, &s.unread) == 7 &&
        localAddress == htonl(INADDR_LOOPBACK) /* printed in memory order */) {
      found.push_back(s);
    }
  }
  return found;
}

}  // namespace

bool ServerReadAll(int fd, int port) {
  int unacknowledged = 0;
  // Asked first: bytes still on their way would not show in the server's queue, which could then
  // look empty too early.
  if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged != 0) return false;
  sockaddr_in own{};
  socklen_t length = sizeof own;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0) return false;
  for (const TcpSocket& s : LoopbackSockets()) {
    // The client's end has a row too, with the two ports swapped; this picks the server's.
    if (s.state == 1 && s.localPort == static_cast<unsigned>(port) &&
        s.remotePort == ntohs(own.sin_port)) {
      return s.unread == 0;
    }
  }
  return false;
}

bool Listening(int port) {
  for (const TcpSocket& s : LoopbackSockets()) {
    if (s.state == 10 && s.localPort == static_cast<unsigned>(port)) return true;
  }
  return false;
}

bool WaitUntil(const std::function<bool()>& pred, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string RawExchange(int port, const std::string& bytes, int seconds, bool halfClose) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  // The result is ignored: a server may refuse and close before it has taken the whole request,
  // and its answer is still wanted.
  SendAll(fd, bytes);
  if (halfClose) shutdown(fd, SHUT_WR);
  std::string answer = ReceiveAll(fd, seconds);
  close(fd);
  return answer;
}

}  // namespace orvelt::e2e
