/*
 * Serves HTTP connections on a few event loops and runs the handlers on separate worker threads.
 * Bind opens the port and makes the workers, then Serve runs the loops until Stop has wound the
 * connections down. A session stays on one loop and goes round from waiting through head, body and
 * answer to the written response, then waits again or closes. Its state is touched on that loop,
 * so a worker hands its finished answer back there to be written. Pending operations and queued
 * jobs hold the session by shared pointer, which is what keeps it alive.
 */
#include "web/http_transport.h"

#include <malloc.h>
#include <zlib.h>

// clang-format off
// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>
#include <boost/asio.hpp>
// clang-format on
#include <array>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "web/http_request.h"
#include "web/server.h"

namespace orvelt::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Scripts and styles come from the server's own files only: no inline
// script, nothing fetched from elsewhere, no framing by other sites.
const httplib::Headers& SecurityHeaders() {
  // Defaults: FinishResponse adds one of these where the handler has not set a header of that
  // name.
  static const httplib::Headers kHeaders = {
      {"Content-Security-Policy",
       "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; object-src "
       "'none'; "
       "base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  return kHeaders;
}

// zlib's default level; not yet chosen by measurement against the others.
constexpr int kGzipLevel = 6;
constexpr std::size_t kSmallestCompressed = 1024;

bool Compressible(const std::string& type) {
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type.rfind("image/svg", 0) == 0 || type.rfind("application/javascript", 0) == 0;
}

// Whether the Accept-Encoding value takes gzip (and not with q=0).
bool TakesGzip(const std::string& accept) {
  std::size_t at = 0;
  while (at < accept.size()) {
    std::size_t end = accept.find(',', at);
    if (end == std::string::npos) end = accept.size();
    std::string item = accept.substr(at, end - at);
    at = end + 1;
    const std::size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    item = item.substr(first);
    const std::size_t semi = item.find(';');
    std::string coding = item.substr(0, semi);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.pop_back();
    if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
    // A weight of zero means the coding is not wanted: gzip;q=0 is passed over, gzip;q=0.5 is
    // taken, and no weight at all counts as wanted.
    if (semi != std::string::npos) {
      const std::size_t q = item.find("q=", semi);
      if (q != std::string::npos && std::strtod(item.c_str() + q + 2, nullptr) <= 0) continue;
    }
    return true;
  }
  return false;
}

bool Gzip(const std::string& in, std::string& out) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  if (deflateInit2(&z, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // The output has room for the worst case, so the single deflate call with Z_FINISH can end the
  // stream; any other result is reported as failure. The string is cut to the bytes written
  // afterwards.
  out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

std::string ETagOf(const std::string& body) {
  // The library's string hash takes eight bytes a step (a byte-wise hash was
  // 3 % of a lookup's time); tags need only hold within one build.
  const std::uint64_t hash = std::hash<std::string_view>{}(body);
  // Sixteen hex digits and the closing zero fit.
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  // Weak: the same answer, gzipped or not, is the same for the client.
  return std::string("W/\"") + text + "\"";
}

bool MatchesETag(const std::string& ifNoneMatch, const std::string& etag) {
  // Drops the W/ and keeps the quotes, since If-None-Match is compared weakly: a client's "x" and
  // W/"x" both match the tag W/"x".
  const std::string opaque = etag.substr(2);
  std::size_t at = 0;
  while (at < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', at);
    if (end == std::string::npos) end = ifNoneMatch.size();
    std::string item = ifNoneMatch.substr(at, end - at);
    at = end + 1;
    const std::size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (item == "*") return true;
    if (item.rfind("W/", 0) == 0) item = item.substr(2);
    if (item == opaque) return true;
  }
  return false;
}

}  // namespace

// Every answer passes through here once before it is written, refusals included. The order
// matters: the tag is taken from the plain body before any compression, so it does not depend on
// the client's encodings, and a 304 leaves before work is spent on packing a body it will not
// send.
void FinishResponse(const httplib::Request& request, httplib::Response& response) {
  for (const auto& [name, value] : SecurityHeaders()) {
    if (!response.has_header(name.c_str())) response.headers.emplace(name, value);
  }
  const bool asset = request.path.rfind("/assets/", 0) == 0;
  if (!response.has_header("Cache-Control")) {
    // Pages and answers are checked again on every use (cheap with the
    // ETag); the page's own files are kept a day.
    response.headers.emplace(
        "Cache-Control", response.status == 200 && asset ? "public, max-age=86400" : "no-cache");
  }
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (get && response.status == 200 && !response.has_header("ETag")) {
    const std::string etag = ETagOf(response.body);
    response.headers.emplace("ETag", etag);
    if (MatchesETag(request.get_header_value("If-None-Match"), etag)) {
      // The client keeps the body it has, so the body and the headers that describe it go; the tag
      // and caching headers stay.
      response.status = 304;
      response.body.clear();
      response.headers.erase("Content-Type");
      response.headers.erase("Content-Disposition");
      return;
    }
  }
  if (response.body.size() >= kSmallestCompressed && !response.has_header("Content-Encoding") &&
      Compressible(response.get_header_value("Content-Type"))) {
    // Set even when this client gets the plain body, because a shared cache must know that another
    // client's answer may differ.
    response.headers.emplace("Vary", "Accept-Encoding");
    if (TakesGzip(request.get_header_value("Accept-Encoding"))) {
      std::string packed;
      // When packing fails the plain body goes out, with no Content-Encoding.
      if (Gzip(response.body, packed)) {
        response.body = std::move(packed);
        response.headers.emplace("Content-Encoding", "gzip");
      }
    }
  }
}

// --- the workers ---

namespace {

// A fixed set of threads and a queue of bounded length in front of them.
class Workers {
 public:
  Workers(int count, std::size_t maxWaiting)
      : maxWaiting_(maxWaiting), count_(static_cast<std::size_t>(count)) {
    // Threads start in the constructor's body, when the mutex, queue and counters they use at once
    // have all been constructed.
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex, so a worker cannot check the flag, miss the change and then sleep
      // through the notification.
      ending_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  // False when the queue is full (the job is not taken).
  bool Offer(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A queue at its bound still takes a job while a worker is idle, so with maxWaiting 0 a job
      // is taken whenever a thread is free. A worker counts as idle until it has woken and holds
      // the mutex.
      if (jobs_.size() >= maxWaiting_ && idle_ == 0) return false;
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
  }
  std::size_t Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
  }
  // A large answer was made: once every worker has been idle a moment, the
  // heap's free pages go back to the system. Each worker's arena otherwise
  // keeps what its largest answer took, long after the burst.
  void TrimLater() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Just the flag is set and nobody is woken; a worker sees it when it next goes round its
    // waiting loop.
    trimDue_ = true;
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ++idle_;
      while (!ending_ && jobs_.empty()) {
        // Of the idle workers only the one that completes the count takes the timed wait; the
        // others sleep until notified. With 4 workers, three wait without limit and the fourth to
        // go idle waits the 200 ms.
        if (!trimDue_ || idle_ < count_) {
          ready_.wait(lock);
          continue;
        }
        // The mutex was released during the wait, so everything is checked again: a job may have
        // come or another worker may have left the idle count.
        if (ready_.wait_for(lock, kQuietBeforeTrim) == std::cv_status::timeout && trimDue_ &&
            jobs_.empty() && idle_ == count_) {
          // Cleared before unlocking, so no second worker trims for the same burst, and a large
          // answer made during the trim can ask for another.
          trimDue_ = false;
          // The trim may take a while, and Offer must not wait for it on the mutex.
          lock.unlock();
          malloc_trim(0);
          lock.lock();
        }
      }
      --idle_;
      // An empty queue at this point means ending_ is set. With jobs left the worker goes on, so
      // the queue is emptied before the threads end.
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // The job runs without the mutex, so other workers can take jobs and the loops can offer
      // more meanwhile.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  static constexpr std::chrono::milliseconds kQuietBeforeTrim{200};
  const std::size_t maxWaiting_;
  const std::size_t count_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  bool trimDue_ = false;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// Answers at least this large (before gzip) leave a burst's heap to trim.
constexpr std::size_t kLargeAnswer = 64 * 1024;

}  // namespace

// --- connections ---

struct HttpTransport::Impl {
  class Session;

  Impl(TransportOptions o, Answer a, Observer ob)
      : options(std::move(o)), answer(std::move(a)), observer(std::move(ob)) {
    const int count = options.ioThreads > 0 ? options.ioThreads : DefaultIoThreads();
    // One thread runs each loop: Asio can then leave out most of its locking.
    for (int i = 0; i < count; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    acceptor = std::make_unique<tcp::acceptor>(*loops[0]);
    stopTimer = std::make_unique<asio::steady_timer>(*loops[0]);
    // A server listening on loopback checks the Host of its requests; on any other address any
    // name is answered.
    limits.checkHost = IsLoopbackHost(options.host) || options.host == "127.0.0.1";
    limits.hostsAllowed = options.hostsAllowed;
  }

  // The handlers still queued hold their sessions; they go with the
  // loops, while what the sessions touch is still there.
  ~Impl() {
    // The sessions destroyed below still call Unregister, which must not reach for the loops while
    // they are being cleared.
    destroying = true;
    // The workers go first, since their jobs dispatch answers to the loops; the acceptor and timer
    // belong to loop 0 and go before it as well.
    workers.reset();
    acceptor.reset();
    stopTimer.reset();
    loops.clear();
  }

  void StopLoops() {
    for (auto& loop : loops) loop->stop();
  }

  void Accept();
  void Register(Session* session, const std::weak_ptr<Session>& weak) {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions.emplace(session, weak);
  }
  void Unregister(Session* session) {
    bool last = false;
    {
      std::lock_guard<std::mutex> lock(sessionsMutex);
      sessions.erase(session);
      // While stopping, the last session to go ends the loops and with them Serve. It is decided
      // under the mutex, but the loops are stopped after it is released.
      last = sessions.empty() && stopping.load() && !destroying;
    }
    if (last) StopLoops();
  }
  std::vector<std::shared_ptr<Session>> Sessions() {
    // The sessions are returned as strong pointers so that the caller can use them without this
    // mutex, which a session's destructor takes. One that can no longer be locked is already being
    // destroyed and is left out.
    std::lock_guard<std::mutex> lock(sessionsMutex);
    std::vector<std::shared_ptr<Session>> all;
    for (auto& [raw, weak] : sessions) {
      if (auto strong = weak.lock()) all.push_back(std::move(strong));
    }
    return all;
  }

  TransportOptions options;
  RequestLimits limits;
  Answer answer;
  Observer observer;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::size_t nextLoop = 0;  // the loop the next connection goes to; the acceptor's own
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> stopTimer;
  std::unique_ptr<Workers> workers;
  std::atomic<bool> stopping{false};
  // Unlike stopping, this is set while the transport is being destroyed, when the loops no longer
  // run.
  bool destroying = false;
  std::atomic<std::uint64_t> rejected{0};
  std::mutex sessionsMutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  int port = 0;
};

class HttpTransport::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl* server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
    beast::error_code ignored;
    // Read now, because the address is needed for requests and records later, when the peer may be
    // gone. If it cannot be read, the address stays empty and the port 0.
    const auto peer = stream_.socket().remote_endpoint(ignored);
    if (!ignored) {
      remote_ = peer.address().to_string();
      remotePort_ = peer.port();
    }
    // Small answers go out at once and are not held back to be joined with later ones.
    stream_.socket().set_option(tcp::no_delay(true), ignored);
  }
  ~Session() { server_->Unregister(this); }

  void Start() {
    // weak_from_this works once a shared pointer owns the session, so registering has to wait
    // until after the constructor.
    server_->Register(this, weak_from_this());
    // The accept handler runs on a thread that may not be this session's loop, so the first step
    // is passed to the right one.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // From Stop(): a connection between requests is closed now, one in the
  // middle of a request after its answer.
  void Wind() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      // Bytes already come are a request begun: it is answered.
      beast::error_code ignored;
      // idle_ is changed on the session's loop, which is why the question is asked there. A
      // session not closed here sees stopping in Write and closes after its answer.
      if (self->idle_ && self->stream_.socket().available(ignored) == 0) self->Close();
    });
  }
  void Kill() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

 private:
  const TransportOptions& Options() const { return server_->options; }

  void WaitForRequest() {
    if (server_->stopping.load()) return Close();
    // A client may send its next request before it has the last answer. Those bytes are already in
    // the buffer, so waiting for more could wait forever.
    if (buffer_.size() > 0) return ReadHead();
    idle_ = true;
    stream_.expires_after(std::chrono::seconds(Options().idleSeconds));
    // The first bytes are awaited apart from the head, so that a quiet connection gets the idle
    // time and a request once begun gets the head's own limit.
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                              self->idle_ = false;
                              if (error) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHead();
                            });
  }

  void ReadHead() {
    // A parser reads one message, so each request gets a new one. The buffer is kept, as it may
    // hold bytes of what follows.
    parser_.emplace();
    SetLimits(*parser_, server_->limits);
    stream_.expires_after(std::chrono::seconds(Options().headSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              // Timing starts when the head read ends, so the recorded time covers
                              // the body, the queue, the handler and the write, but not the wait
                              // for the head.
                              self->started_ = Clock::now();
                              if (error) return self->Failed(error);
                              const Refusal refusal =
                                  CheckHead(*self->parser_, self->server_->limits);
                              if (refusal.status != 0) return self->Refuse(refusal);
                              self->ReadBody();
                            });
  }

  void ReadBody() {
    // A request without a body is whole as soon as its head is.
    if (parser_->is_done()) return Dispatch();
    const auto& head = parser_->get();
    // The client holds its body back until told to go on. CheckHead has passed by now, so a
    // refused request is answered without asking for the body.
    if (head[http::field::expect] == "100-continue") {
      // A member, because the write needs the bytes until it completes.
      continueSent_ = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      stream_.expires_after(std::chrono::seconds(Options().writeSeconds));
      asio::async_write(stream_, asio::buffer(*continueSent_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return self->Close();
                          self->ReadRest();
                        });
      return;
    }
    ReadRest();
  }

  void ReadRest() {
    // One deadline for the whole body: TakeBody does not set it anew between reads, so a client
    // sending slowly cannot stretch it.
    stream_.expires_after(std::chrono::seconds(Options().bodySeconds));
    // Eager lets one put take as much of the body as the buffer holds, not one piece at a time.
    parser_->eager(true);
    TakeBody();
  }

  // The body a read at a time, so that what the parser cannot take yet (a
  // chunk-size line it has not seen the end of) is bounded between reads.
  void TakeBody() {
    beast::error_code error;
    while (buffer_.size() > 0 && !parser_->is_done()) {
      const std::size_t used = parser_->put(buffer_.data(), error);
      buffer_.consume(used);
      // Not a failure: the parser has taken what it can and wants more bytes, so the loop leaves
      // to check the remainder and read.
      if (error == http::error::need_more) break;
      if (error) return Failed(error);
      // Without progress another turn would be the same again, without end.
      if (used == 0) break;
    }
    if (parser_->is_done()) return Dispatch();
    const auto untaken = buffer_.data();
    const Refusal refusal =
        CheckUntakenBody(std::string_view(static_cast<const char*>(untaken.data()), untaken.size()),
                         server_->limits);
    if (refusal.status != 0) return Refuse(refusal);
    stream_.async_read_some(buffer_.prepare(65536),
                            [self = shared_from_this()](beast::error_code failed, std::size_t n) {
                              // A timeout or a lost connection in the middle of a body ends here
                              // without an answer.
                              if (failed) return self->Close();
                              self->buffer_.commit(n);
                              self->TakeBody();
                            });
  }

  // A read that ended without a request: a closed or silent connection is
  // closed; a request the parser refused gets its status first.
  void Failed(const beast::error_code& error) {
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::eof || error == asio::error::operation_aborted ||
        error == asio::error::connection_reset || error == http::error::partial_message) {
      return Close();
    }
    Refuse(RefusalOf(error, server_->limits));
  }

  // Answered without a handler; the connection then ends, since what
  // follows on it cannot be trusted to start a request.
  void Refuse(const Refusal& refusal) {
    httplib::Request request;
    // The request is rebuilt from what was parsed, for the record and for the headers
    // FinishResponse and Write look at. After a parser error it may be incomplete.
    if (parser_) {
      const auto& head = parser_->get();
      request.method = std::string(head.method_string());
      request.target = std::string(head.target());
      for (const auto& field : head)
        request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    httplib::Response response;
    SetRefusal(request, response, refusal.status, refusal.reason);
    FinishResponse(request, response);
    keepAlive_ = false;
    // Tells the write's completion to go to Linger and not straight to Close.
    refused_ = true;
    Write(std::move(request), response, "");
  }

  struct Answered {
    httplib::Request request;
    httplib::Response response;
    std::string route;
  };

  // Runs the handler on the request; what goes back, finished.
  void AnswerOn(WireRequest&& wire, Answered& done) const {
    // This may run on a worker thread. It touches nothing of the session that changes during a
    // request, and the result goes into done, not into the session.
    const Refusal refusal = ToHandlerRequest(std::move(wire), done.request);
    done.request.remote_addr = remote_;
    done.request.remote_port = remotePort_;
    if (refusal.status != 0) {
      SetError(done.response, refusal.status, refusal.reason);
    } else {
      try {
        server_->answer(done.request, done.response, done.route);
      } catch (const std::exception& e) {
        // A fresh response, so that nothing the handler had set before it threw goes out with the
        // error.
        done.response = httplib::Response();
        SetError(done.response, 500, "internal server error");
      }
      // httplib's -1 means that the handler set no status.
      if (done.response.status == -1) done.response.status = 200;
    }
    // Asked before FinishResponse, which may swap the body for a much smaller gzipped one.
    if (done.response.body.size() >= kLargeAnswer) server_->workers->TrimLater();
    FinishResponse(done.request, done.response);
  }

  void Dispatch() {
    // Read before release() takes the message out of the parser.
    keepAlive_ = parser_->get().keep_alive() && !server_->stopping.load();
    const auto& answersInline = Options().answersInline;
    if (answersInline) {
      const std::string_view target = parser_->get().target();
      // Such a path is answered on the loop's own thread, even when the workers are all busy. The
      // other connections of this loop wait meanwhile, so its handler has to be short. The path is
      // compared as sent, without its query and not decoded.
      if (answersInline(target.substr(0, target.find('?')))) {
        WireRequest wire = parser_->release();
        parser_.reset();
        Answered done;
        AnswerOn(std::move(wire), done);
        return Write(std::move(done.request), done.response, std::move(done.route));
      }
    }
    // Shared, because the request is needed here again when the queue refuses the job. Once the
    // job is taken, the worker alone uses it.
    auto wire = std::make_shared<WireRequest>(parser_->release());
    parser_.reset();
    auto self = shared_from_this();
    const bool taken = server_->workers->Offer([self, wire] {
      auto done = std::make_shared<Answered>();
      self->AnswerOn(std::move(*wire), *done);
      // The stream is not for use from a worker thread, so the answer goes back to the session's
      // loop.
      asio::dispatch(self->stream_.get_executor(), [self, done] {
        self->Write(std::move(done->request), done->response, std::move(done->route));
      });
    });
    // The body has been read whole, so unlike a refusal this 503 can leave the connection open for
    // the next request.
    if (!taken) {
      server_->rejected.fetch_add(1, std::memory_order_relaxed);
      httplib::Request request;
      request.method = std::string(wire->method_string());
      request.target = std::string(wire->target());
      for (const auto& field : *wire)
        request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
      httplib::Response response;
      SetError(response, 503, "the server is busy; try again in a moment");
      response.set_header("Retry-After", "1");
      FinishResponse(request, response);
      Write(std::move(request), response, "");
    }
  }

  void Write(httplib::Request request, httplib::Response& reply, std::string route) {
    // Asked again, as Stop may have come while the handler ran.
    if (server_->stopping.load()) keepAlive_ = false;
    auto out = std::make_shared<http::response<http::string_body>>();
    out->version(request.version == "HTTP/1.0" ? 10 : 11);
    out->result(static_cast<unsigned>(reply.status));
    for (const auto& [name, value] : reply.headers) {
      // How the message is framed is settled below; a handler's own values could contradict it.
      if (name == "Content-Length" || name == "Transfer-Encoding" || name == "Connection") continue;
      // insert, not set, keeps several headers of one name, such as Set-Cookie.
      out->insert(name, value);
    }
    // Taken before the body is moved away. A HEAD answer sends no body but still gives this size
    // as its length.
    const std::size_t bytes = reply.body.size();
    const bool head = request.method == "HEAD";
    if (!head) out->body() = std::move(reply.body);
    if (reply.status != 304 && reply.status >= 200) out->content_length(bytes);
    if (head) out->set(http::field::content_length, std::to_string(bytes));
    // Comes after the version, which decides the Connection header needed: HTTP/1.1 has to say
    // close, HTTP/1.0 has to say keep-alive.
    out->keep_alive(keepAlive_);

    RequestRecord record;
    record.method = std::move(request.method);
    record.target = std::move(request.target);
    record.route = std::move(route);
    record.status = reply.status;
    record.bytes = head ? 0 : bytes;
    record.remote = remote_;
    record.userAgent = request.get_header_value("User-Agent");
    record.referer = request.get_header_value("Referer");

    stream_.expires_after(std::chrono::seconds(Options().writeSeconds));
    // The handler holds out, since the message must live until the write is done.
    http::async_write(stream_, *out,
                      [self = shared_from_this(), out, record = std::move(record)](
                          beast::error_code error, std::size_t) mutable {
                        record.micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                            Clock::now() - self->started_)
                                            .count();
                        // Called for failed writes too, on the session's loop. With several loops,
                        // calls can overlap, so the observer must allow for that.
                        if (self->server_->observer) self->server_->observer(record);
                        if (error) return self->Close();
                        if (self->refused_) return self->Linger();
                        if (!self->keepAlive_) return self->Close();
                        self->WaitForRequest();
                      });
  }

  // After a refusal the client may still be sending (a body too large):
  // closing on unread bytes would reset the connection and lose the answer
  // on the way, so what comes is read and dropped for a moment first.
  void Linger() {
    beast::error_code ignored;
    // Ends the sending side, so the client sees that the answer is complete while its own bytes
    // are still read.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set on the first round and kept, so that the rounds share two seconds in all however much
    // the client sends.
    if (!lingerUntil_) lingerUntil_ = Clock::now() + std::chrono::seconds(2);
    stream_.expires_at(*lingerUntil_);
    stream_.async_read_some(asio::buffer(drop_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->Close();
                              self->Linger();
                            });
  }

  void Close() {
    // Several paths can lead here: closing cancels the pending operation, whose handler then comes
    // with an error and calls Close again.
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.cancel();
    stream_.close();
  }

  Impl* server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<WireParser> parser_;
  std::shared_ptr<std::string> continueSent_;
  std::string remote_;
  int remotePort_ = 0;
  Clock::time_point started_ = Clock::now();
  bool keepAlive_ = true;
  bool idle_ = false;
  bool closed_ = false;
  bool refused_ = false;
  std::optional<Clock::time_point> lingerUntil_;
  std::array<char, 16384> drop_{};
};

void HttpTransport::Impl::Accept() {
  // Connections are dealt to the loops in turn; each stays on its own.
  asio::io_context& loop = *loops[nextLoop++ % loops.size()];
  acceptor->async_accept(loop, [self = this](beast::error_code error, tcp::socket socket) {
    // Not accepting again ends the chain; otherwise each accept starts the next, so one is pending
    // at a time.
    if (self->stopping.load()) return;
    if (!error) std::make_shared<Session>(self, std::move(socket))->Start();
    self->Accept();
  });
}

// --- the transport ---

HttpTransport::HttpTransport(TransportOptions options, Answer answer, Observer observer)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(answer), std::move(observer))) {}

HttpTransport::~HttpTransport() {
  // Serve must have returned before the transport is destroyed, as it works on the same loops. If
  // it never ran, the step Stop posts is dropped with them.
  Stop();
  impl_->StopLoops();
}

bool HttpTransport::Bind(std::string& error) {
  Impl& s = *impl_;
  beast::error_code ec;
  tcp::resolver resolver(*s.loops[0]);
  const auto found = resolver.resolve(s.options.host, std::to_string(s.options.port),
                                      tcp::resolver::numeric_service | tcp::resolver::passive, ec);
  if (!ec && found.empty()) ec = asio::error::host_not_found;
  if (!ec) {
    // The first address the name resolves to is the one listened on.
    const tcp::endpoint endpoint = found.begin()->endpoint();
    s.acceptor->open(endpoint.protocol(), ec);
    // Another server on the same address must fail to bind, not share it.
    if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    // Read back from the socket, so that with port 0 the one the system chose is known.
    if (!ec) s.port = s.acceptor->local_endpoint(ec).port();
  }
  if (ec) {
    beast::error_code ignored;
    s.acceptor->close(ignored);
    error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
            " (the address is in use or not this machine's)";
    return false;
  }
  // Made once the port is bound, and before Serve, since Dispatch relies on it. Until then
  // Waiting() gives 0.
  s.workers = std::make_unique<Workers>(std::max(1, s.options.workers), s.options.maxWaiting);
  return true;
}

int HttpTransport::Port() const { return impl_->port; }

// Measured on 15 vCPUs: the floor was highest with 4 loops, and more gave
// lookups no steady gain at that machine's load.
int DefaultIoThreads() { return 4; }

void HttpTransport::Serve() {
  Impl& s = *impl_;
  // A closed acceptor means that Bind has not succeeded.
  if (!s.acceptor->is_open() || s.stopping.load()) return;
  s.Accept();
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  // run() returns when a loop has nothing to do, as one without connections has; the guards hold
  // it until StopLoops.
  for (auto& loop : s.loops) guards.push_back(asio::make_work_guard(*loop));
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < s.loops.size(); ++i)
    others.emplace_back([&s, i] { s.loops[i]->run(); });
  // The calling thread runs loop 0 itself, so the count of loops includes it. Serve returns after
  // every loop has stopped.
  s.loops[0]->run();
  for (auto& thread : others) thread.join();
}

void HttpTransport::Stop() {
  Impl* s = impl_.get();
  // The first call does the work; later ones, the destructor's among them, return at once.
  if (s->stopping.exchange(true)) return;
  // Stop may be called from another thread, so the acceptor and the timer are handled on the loop
  // they belong to.
  asio::post(*s->loops[0], [s] {
    beast::error_code ignored;
    s->acceptor->close(ignored);
    const auto all = s->Sessions();
    // With no session left to unregister, nothing else would stop the loops.
    if (all.empty()) return s->StopLoops();
    for (const auto& session : all) session->Wind();
    // Requests under way have this long to finish. If the last session goes sooner, Unregister
    // stops the loops and the timer never fires.
    s->stopTimer->expires_after(std::chrono::seconds(s->options.stopSeconds));
    s->stopTimer->async_wait([s](beast::error_code error) {
      if (error) return;
      for (const auto& session : s->Sessions()) session->Kill();
      s->StopLoops();
    });
  });
}

std::uint64_t HttpTransport::Rejected() const {
  return impl_->rejected.load(std::memory_order_relaxed);
}

std::size_t HttpTransport::Waiting() const {
  return impl_->workers ? impl_->workers->Waiting() : 0;
}

}  // namespace orvelt::web
