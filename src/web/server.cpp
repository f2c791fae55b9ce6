#include "web/server.h"

#include <sys/socket.h>

#include <chrono>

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
