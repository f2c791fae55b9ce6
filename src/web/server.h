// The web server: HTTP through web/http_transport.h (handlers take
// cpp-httplib's request and response types), a routing table of our own (so
// that handlers can be called without a network), JSON errors, and the
// engines the handlers run on.
//
// A route is a line of the one table (Router): method, whole-path pattern,
// handler and kind, the form of the router's own errors for that path. An
// API route:
//   server.Routes().Get(R"(/api/v1/tables/(\d+)/rows)", [&server](const Call& call) {
//     server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
//       ... answer from src/query/ ...
//     });
//   });
// Pages are lines of kPageRoutes (pages.cpp), registered by AddPageRoutes.
// Query parameters arrive already checked for length in call.request.
// Escape every text written into a page with web/escape.h. Engines().Run
// sets a 500 JSON error and returns false when the data file turns out
// damaged.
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
#include "web/bom_uploads.h"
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
// A request refused before any handler: JSON, except that an upload page's
// too-large form gets that page again with words about its file field.
void SetRefusal(const httplib::Request& request, httplib::Response& response, int status,
                const std::string& text);

// What a handler gets: the request, the response to fill, the path's match.
struct Call {
  const httplib::Request& request;
  httplib::Response& response;
  const std::smatch& match;
};
using Handler = std::function<void(const Call&)>;

// The form of the errors a route's path gets from the router (wrong method,
// over-long parameter, a handler's exception): a page where a browser asks,
// JSON where a script does. A path no route knows is answered by its prefix:
// JSON under /api/, a page elsewhere.
enum class RouteKind { Page, Api };

// The one table of the server's routes: pages, API and probes.
class Router {
 public:
  struct Listed {
    std::string method;
    std::string pattern;
    RouteKind kind;
  };

  // pattern: a regular expression over the whole path, its groups in
  // Call::match.
  void Add(RouteKind kind, const std::string& method, const std::string& pattern, Handler handler);
  void Get(RouteKind kind, const std::string& pattern, Handler handler) {
    Add(kind, "GET", pattern, std::move(handler));
  }
  void Post(RouteKind kind, const std::string& pattern, Handler handler) {
    Add(kind, "POST", pattern, std::move(handler));
  }
  // API routes.
  void Get(const std::string& pattern, Handler handler) {
    Get(RouteKind::Api, pattern, std::move(handler));
  }
  void Post(const std::string& pattern, Handler handler) {
    Post(RouteKind::Api, pattern, std::move(handler));
  }
  // Finds the route: 404 for an unknown path, 405 (with Allow) for a known
  // path asked with another method, 400 for an over-long parameter; a
  // handler's exception becomes a 500. route, when given, gets the matched
  // pattern (empty when none matched).
  void Handle(const httplib::Request& request, httplib::Response& response,
              std::string* route = nullptr) const;
  // The routes as registered, for the API description and tests.
  std::vector<Listed> Routes() const;

 private:
  struct Route {
    RouteKind kind;
    std::string method;
    std::string pattern;
    std::regex regex;
    Handler handler;
  };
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
  // Bills of materials kept for the upload page's downloads.
  BomUploads& Uploads() { return uploads_; }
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
  BomUploads uploads_;
};

// The JSON API under /api/ (api.cpp) and the pages (page_routes.cpp).
void RegisterApiRoutes(WebServer& server);
void RegisterPageRoutes(WebServer& server);

// Runs a step on an engine; false with a 500 set when the engine failed
// (EnginePool::Run in the server, a database at hand in tests).
using EngineRunner =
    std::function<bool(httplib::Response&, const std::function<void(query::QueryDatabase&)>&)>;
// The page routes of pages.h's table, and the assets, answered on run's engines.
// uploads: where the upload page keeps its lists (none in some tests).
void AddPageRoutes(Router& routes, EngineRunner run, BomUploads* uploads = nullptr);

// The worker count a ServerOptions with threads 0 gets.
int DefaultThreads();

}  // namespace orvelt::web
