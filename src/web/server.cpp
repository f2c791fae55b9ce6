#include "web/server.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>

#include "query/closest_match.h"
#include "query/number_index.h"
#include "query/query_records.h"
#include "web/ops_routes.h"
#include "web/pages.h"

namespace orvelt::web {

namespace {

// Scripts and styles come from the server's own files only: no inline
// script, nothing fetched from elsewhere, no framing by other sites.
const httplib::Headers& SecurityHeaders() {
  static const httplib::Headers kHeaders = {
      {"Content-Security-Policy",
       "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; object-src 'none'; "
       "base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  return kHeaders;
}

const char* Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 413: return "request body larger than 8 MB";
    case 414: return "request URI too long";
    case 431: return "request header fields too large";
    case 500: return "internal server error";
    default: return "request failed";
  }
}

// 64-bit FNV-1a over the files' bytes in turn, as 16 hex digits: tells
// one edition of a data set from another; "" when a file cannot be read.
std::string FilesDigest(const std::vector<std::string>& paths) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  std::vector<char> buffer(1 << 16);
  for (const std::string& path : paths) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
      for (std::size_t i = 0; i < got; ++i) {
        hash ^= static_cast<unsigned char>(buffer[i]);
        hash *= 0x100000001b3ull;
      }
    }
    std::fclose(file);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The request the current worker is answering.
thread_local std::chrono::steady_clock::time_point started;
thread_local std::string route;

}  // namespace

void SetError(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  SetJson(response, {{"error", text}});
}

void SetJson(httplib::Response& response, const nlohmann::json& value) {
  response.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

// A worker holds one connection while it is kept alive, so there are enough
// for many clients at once; an engine costs about 0.6 MB.
int DefaultThreads() { return 64; }

// --- engines ---

std::unique_ptr<query::QueryDatabase> EnginePool::OpenEngine(std::string& error) {
  auto engine = std::make_unique<query::QueryDatabase>();
  if (!engine->Open(baseName_)) {
    error = engine->Error();
    return nullptr;
  }
  if (!matchIndex_) {
    // Built once, up front, so that no request waits for it.
    if (!engine->Run([&] { matchIndex_ = std::make_shared<const query::ClosestMatchIndex>(*engine); })) {
      error = engine->Error();
      return nullptr;
    }
  }
  if (!numberIndex_) {
    // The searches over every table read it instead of every table.
    std::vector<std::string> notes;
    std::shared_ptr<query::NumberIndex> index = query::OpenNumberIndex(*engine, baseName_, notes);
    for (const std::string& note : notes) std::cerr << "orvelt-serve: " << note << "\n";
    if (!index) {
      error = engine->Error();
      return nullptr;
    }
    index->BuildPostings();
    numberIndex_ = std::move(index);
  }
  engine->ShareMatchIndex(matchIndex_);
  engine->ShareNumberIndex(numberIndex_);
  return engine;
}

bool EnginePool::Open(int count, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < count; ++i) {
    auto engine = OpenEngine(error);
    if (!engine) return false;
    free_.push_back(std::move(engine));
    ++opened_;
  }
  edition_ = FilesDigest({baseName_ + ".DAT", baseName_ + ".CMT"});
  loadedAt_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  ready_.store(true, std::memory_order_relaxed);
  return true;
}

std::string EnginePool::Edition() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return edition_;
}

double EnginePool::LoadedAt() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadedAt_;
}

EnginePool::Load EnginePool::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {opened_, opened_ - static_cast<int>(free_.size()), waiting_};
}

std::unique_ptr<query::QueryDatabase> EnginePool::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  returned_.wait(lock, [&] { return !free_.empty(); });
  --waiting_;
  auto engine = std::move(free_.back());
  free_.pop_back();
  return engine;
}

void EnginePool::Release(std::unique_ptr<query::QueryDatabase> engine) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(engine));
  }
  returned_.notify_one();
}

bool EnginePool::Run(httplib::Response& response, const std::function<void(query::QueryDatabase&)>& step) {
  std::unique_ptr<query::QueryDatabase> engine = Acquire();
  bool ok = false;
  try {
    ok = engine->Run([&] { step(*engine); });
  } catch (...) {
    Release(std::move(engine));
    throw;
  }
  if (!ok) {
    SetError(response, 500, engine->Error());
    // An engine that ended mid-step keeps no state worth trusting.
    std::string ignored;
    if (auto fresh = OpenEngine(ignored)) engine = std::move(fresh);
  }
  Release(std::move(engine));
  return ok;
}

// --- routing ---

void Router::Add(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, pattern, std::regex(pattern), std::move(handler)});
}

std::vector<std::string> Router::Patterns() const {
  std::vector<std::string> patterns;
  for (const Route& route : routes_) patterns.push_back(route.pattern);
  return patterns;
}

void Router::Handle(const httplib::Request& request, httplib::Response& response, std::string* matched) const {
  if (matched) matched->clear();
  for (const auto& [name, value] : request.params) {
    if (value.size() > kMaxQueryLength) {
      SetError(response, 400,
               "parameter '" + name + "' is longer than " + std::to_string(kMaxQueryLength) + " characters");
      return;
    }
  }
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  std::string allowed;
  for (const Route& route : routes_) {
    std::smatch match;
    if (!std::regex_match(request.path, match, route.regex)) continue;
    if (route.method != method) {
      if (allowed.find(route.method) == std::string::npos) allowed += (allowed.empty() ? "" : ", ") + route.method;
      continue;
    }
    if (matched) *matched = route.pattern;
    try {
      route.handler(Call{request, response, match});
      if (response.status == -1) response.status = 200;
    } catch (const std::exception& e) {
      response.headers.clear();
      SetError(response, 500, e.what());
    }
    return;
  }
  if (!allowed.empty()) {
    response.set_header("Allow", allowed);
    SetError(response, 405, request.method + " is not allowed here; use " + allowed);
    return;
  }
  SetError(response, 404, "no such path: " + request.path);
}

// --- server ---

WebServer::WebServer(ServerOptions options) : options_(std::move(options)), engines_(options_.baseName) {
  if (options_.threads <= 0) options_.threads = DefaultThreads();
}

WebServer::~WebServer() = default;

bool WebServer::Open(std::string& error) {
  if (!engines_.Open(options_.threads, error)) return false;
  RegisterOpsRoutes(*this);
  RegisterApiRoutes(*this);
  RegisterPageRoutes(*this);
  return true;
}

bool WebServer::Bind(std::string& error) {
  http_ = std::make_unique<httplib::Server>();
  const int threads = options_.threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http_->set_default_headers(SecurityHeaders());
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_read_timeout(options_.idleSeconds, 0);
  http_->set_write_timeout(options_.idleSeconds, 0);
  http_->set_keep_alive_timeout(options_.idleSeconds);
  // Headers and body leave in separate writes: with Nagle's algorithm the
  // second waits for the client's delayed ACK, 40 ms a request.
  http_->set_tcp_nodelay(true);
  // The library's default lets a second server bind the same port and take
  // part of its connections; an address already served must fail instead.
  // The socket is kept to widen the accept queue once bound.
  listenSocket_ = -1;
  http_->set_socket_options([this](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  // Errors the library answers itself (a malformed request, a body too
  // large) get the same JSON form as ours.
  http_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) SetError(response, response.status, Reason(response.status));
  });
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    SetError(response, 500, Reason(500));
  });
  // The library gives its logger no start time and no route: the worker
  // thread that reads a request also answers it, so they wait here.
  http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    started = std::chrono::steady_clock::now();
    route.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (observer_) {
      RequestRecord record;
      record.method = request.method;
      record.target = request.target;
      record.route = route;
      record.status = response.status;
      record.bytes = response.body.size();
      record.micros = started == std::chrono::steady_clock::time_point{}
                          ? 0
                          : std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
      record.remote = request.remote_addr;
      record.userAgent = request.get_header_value("User-Agent");
      record.referer = request.get_header_value("Referer");
      observer_(record);
    }
    started = {};
    route.clear();
  });
  auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    router_.Handle(request, response, &route);
  };
  http_->Get(".*", dispatch);
  http_->Post(".*", dispatch);
  http_->Put(".*", dispatch);
  http_->Patch(".*", dispatch);
  http_->Delete(".*", dispatch);
  http_->Options(".*", dispatch);

  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else {
    port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
            " (the address is in use or not this machine's)";
    return false;
  }
  // The library listens with a queue of 5: clients that connect at once
  // beyond it lose their first SYN and wait a second or more to retry.
  if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
  return true;
}

std::string WebServer::Url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_) + "/";
}

void WebServer::Serve() {
  if (http_) http_->listen_after_bind();
}

void WebServer::Stop() {
  if (http_) http_->stop();
}

}  // namespace orvelt::web
