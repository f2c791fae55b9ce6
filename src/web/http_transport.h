// HTTP/1.1 over TCP for the web server: connections are read and written
// without a thread of their own (an idle or slow connection costs a socket
// and a buffer, not a worker), requests are answered in the order they came
// on each connection, and the handlers run on a fixed set of workers with a
// bounded queue in front (past it, 503 with Retry-After).
//
// Each I/O thread runs an event loop of its own, and a connection stays on
// the loop that accepted it. Requests whose answer is known to be short work
// (answersInline says which) are answered on that loop: handing them to a
// worker and back cost more than answering them.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/request_record.h"

namespace orvelt::web {

struct RequestLimits;

struct TransportOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port
  int workers = 4;
  std::size_t maxWaiting = 256;  // requests read and waiting for a worker
  int idleSeconds = 5;           // a kept-alive connection that sends nothing
  int headSeconds = 10;          // from a request's first byte to its whole head
  int bodySeconds = 60;          // from the head to the whole body
  int writeSeconds = 30;
  int stopSeconds = 10;  // Stop() waits this long for answers in flight, then closes
  std::vector<std::string> hostsAllowed{};  // Host names answered besides loopback's
  int ioThreads = 0;                        // 0: DefaultIoThreads()
  // For a request's path: answered on the I/O thread instead of a worker.
  // Only for handlers that never wait and are done in microseconds.
  std::function<bool(std::string_view path)> answersInline{};
};

// The I/O threads a TransportOptions with ioThreads 0 gets.
int DefaultIoThreads();

class HttpTransport {
 public:
  // Fills the response; route gets the matched pattern (empty for none).
  using Answer =
      std::function<void(const httplib::Request&, httplib::Response&, std::string& route)>;
  using Observer = std::function<void(const RequestRecord&)>;

  HttpTransport(TransportOptions options, Answer answer, Observer observer);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  bool Bind(std::string& error);
  int Port() const;
  // Answers until Stop(); returns once every connection is closed.
  void Serve();
  // From any thread: no new connections, idle ones closed, requests being
  // read or answered finished, everything closed after stopSeconds.
  void Stop();

  std::uint64_t Rejected() const;
  std::size_t Waiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a response gets on its way out: the security headers, an ETag and
// 304 for a matching If-None-Match, gzip when the client takes it.
void FinishResponse(const httplib::Request& request, httplib::Response& response);

}  // namespace orvelt::web
