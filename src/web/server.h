// The web server: HTTP through web/http_transport.h (handlers take
// cpp-httplib's request and response types), a routing table of our own (so
// that handlers can be called without a network), JSON errors, and the
// engines the handlers run on.
//
// For page routes (src/web/pages*.cpp implements RegisterPageRoutes):
//   void RegisterPageRoutes(WebServer& server) {
//     server.Routes().Get(R"(/device/(\d+)/(\d+))", [&server](const Call& call) {
//       const int table = std::stoi(call.match[1]);
//       server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
//         ... read db as the query commands do (cli/query_answers.h,
//         cli/query_selection.h, cli/query_records.h) ...
//       });
//       call.response.set_content(html, kHtmlType);
//     });
//   }
// Patterns are whole-path regular expressions; query parameters arrive
// already checked for length in call.request. Escape every text written
// into a page with web/escape.h. Engines().Run sets a 500 JSON error and
// returns false when the data file turns out damaged.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "query/query_database.h"
#include "web/engine_pool.h"
#include "web/http_transport.h"
#include "web/metrics.h"
#include "web/request_record.h"

namespace orvelt::web {

inline constexpr char kJsonType[] = "application/json; charset=utf-8";
inline constexpr char kHtmlType[] = "text/html; charset=utf-8";
inline constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;

struct ServerOptions {
  std::string baseName;  // the data file set, as the query commands find it
  std::string host = "127.0.0.1";
  int port = 8080;               // 0: a free port
  int threads = 0;               // 0: DefaultThreads()
  int idleSeconds = 5;           // a connection that sends nothing for this long is closed
  std::size_t maxWaiting = 256;  // requests waiting for a worker; past it 503
  int stopSeconds = 10;          // Stop() waits this long for answers in flight
  std::vector<std::string> hostsAllowed{};  // Host names answered besides loopback's
};

// Sets status and a {"error": text} body.
void SetError(httplib::Response& response, int status, const std::string& text);
// A compact JSON body; bytes that are not UTF-8 become U+FFFD.
void SetJson(httplib::Response& response, const nlohmann::json& value);

// What a handler gets: the request, the response to fill, the path's match.
struct Call {
  const httplib::Request& request;
  httplib::Response& response;
  const std::smatch& match;
};
using Handler = std::function<void(const Call&)>;

class Router {
 public:
  void Get(const std::string& pattern, Handler handler) { Add("GET", pattern, std::move(handler)); }
  void Post(const std::string& pattern, Handler handler) {
    Add("POST", pattern, std::move(handler));
  }
  // Finds the route: 404 for an unknown path, 405 (with Allow) for a known
  // path asked with another method, 400 for an over-long parameter; a
  // handler's exception becomes a 500. route, when given, gets the matched
  // pattern (empty when none matched).
  void Handle(const httplib::Request& request, httplib::Response& response,
              std::string* route = nullptr) const;
  // Paths of the routes as registered, for the API description and tests.
  std::vector<std::string> Patterns() const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::regex regex;
    Handler handler;
  };
  void Add(const std::string& method, const std::string& pattern, Handler handler);
  std::vector<Route> routes_;
};

class WebServer {
 public:
  explicit WebServer(ServerOptions options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Opens the engines and registers every route; false with the reason.
  bool Open(std::string& error);
  // Binds the address; false with the reason. Port() is then known.
  bool Bind(std::string& error);
  int Port() const { return port_; }
  std::string Url() const;
  // Answers until Stop(); requests in flight are finished first.
  void Serve();
  void Stop();
  // Opens the data set now at the base name beside the one serving and
  // swaps it in (SIGHUP); false with the reason, the old set kept serving.
  bool Reload(std::string& error) { return engines_.Reload(error); }

  // Called once for every answered request, from the thread that answered
  // it (so it must be thread-safe); set before Serve().
  void SetObserver(std::function<void(const RequestRecord&)> observer) {
    observer_ = std::move(observer);
  }
  // Requests refused because too many were waiting, and those waiting now.
  std::uint64_t Rejected() const { return http_ ? http_->Rejected() : 0; }
  std::size_t Waiting() const { return http_ ? http_->Waiting() : 0; }

  // What the answered requests add up to, for /metrics; the observer of
  // the program feeds it.
  Metrics& RequestMetrics() { return metrics_; }

  Router& Routes() { return router_; }
  EnginePool& Engines() { return engines_; }
  const ServerOptions& Options() const { return options_; }

 private:
  ServerOptions options_;
  EnginePool engines_;
  Router router_;
  std::unique_ptr<HttpTransport> http_;
  int port_ = 0;
  std::function<void(const RequestRecord&)> observer_;
  Metrics metrics_;
};

// The JSON API under /api/ (api.cpp) and the pages (pages*.cpp).
void RegisterApiRoutes(WebServer& server);
void RegisterPageRoutes(WebServer& server);

// The worker count a ServerOptions with threads 0 gets.
int DefaultThreads();

}  // namespace orvelt::web
