/*
 * Routes HTTP requests to handlers and ties the engines, the route table and the transport into
 * one server. A request comes from the transport into Router::Handle, which picks the first
 * registered route that fits both path and method, checks the parameter lengths, and runs the
 * handler or writes an error as JSON or as a page. WebServer is used in a fixed order: Open fills
 * the engine pool and the table, Bind creates the transport, Serve blocks until Stop. A few cheap
 * paths are answered on the I/O threads; the rest go to the workers.
 */
#include "web/server.h"

#include <chrono>
#include <optional>

#include "query/query_records.h"
#include "web/ops_routes.h"
#include "web/page_session.h"
#include "web/pages.h"

namespace orvelt::web {

void SetError(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  SetJson(response, {{"error", text}});
}

void SetRefusal(const httplib::Request& request, httplib::Response& response, int status,
                const std::string& text) {
  // A target without '?' is kept whole, since find then gives npos. The comparison below is with
  // exact page paths.
  const std::string path = request.target.substr(0, request.target.find('?'));
  bool page = false;
  for (const PageRoute& route : PageRoutes())
    page = page || (route.method == "POST" && route.path == path);
  if (status == 413 && page) {
    const PageResponse again = BomTooLargePage(kMaxBodyBytes);
    response.status = status;
    response.set_content(again.body, again.contentType.c_str());
    return;
  }
  SetError(response, status, text);
}

void SetJson(httplib::Response& response, const nlohmann::json& value) {
  // By default dump throws on bytes that are not UTF-8; the replace handler keeps one odd byte in
  // the data from turning the answer into an error.
  response.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                       kJsonType);
}

// Workers run the handlers only (connections wait without one); an engine
// costs about 0.6 MB.
int DefaultThreads() { return 64; }

// --- routing ---

void Router::Add(RouteKind kind, const std::string& method, const std::string& pattern,
                 Handler handler) {
  // The pattern is compiled once, here, so a malformed one throws at registration and not during a
  // request. Routes are tried in the order added.
  routes_.push_back({kind, method, pattern, std::regex(pattern), std::move(handler)});
}

std::vector<Router::Listed> Router::Routes() const {
  std::vector<Listed> listed;
  for (const Route& route : routes_) listed.push_back({route.method, route.pattern, route.kind});
  return listed;
}

namespace {

bool UnderApi(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

void SetRouteError(RouteKind kind, httplib::Response& response, int status,
                   const std::string& text) {
  if (kind == RouteKind::Api) {
    SetError(response, status, text);
    return;
  }
  const PageResponse page = ErrorPage(status, text);
  response.status = status;
  response.set_content(page.body, page.contentType.c_str());
}

}  // namespace

void Router::Handle(const httplib::Request& request, httplib::Response& response,
                    std::string* matched) const {
  if (matched) matched->clear();
  // HEAD is looked up as GET; the 405 text below still names the method as it was sent.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  // The route asked for, and the methods the path takes besides; the first
  // route taking the path names the error form.
  const Route* chosen = nullptr;
  // The match holds iterators into request.path, so it stays valid as long as the request does,
  // which covers the handler's call.
  std::smatch match;
  std::optional<RouteKind> pathKind;
  std::string allowed;
  for (const Route& route : routes_) {
    std::smatch taken;
    if (!std::regex_match(request.path, taken, route.regex)) continue;
    if (!pathKind) pathKind = route.kind;
    if (route.method == method) {
      chosen = &route;
      match = std::move(taken);
      break;
    }
    if (allowed.find(route.method) == std::string::npos)
      allowed += (allowed.empty() ? "" : ", ") + route.method;
  }
  const RouteKind kind = chosen                   ? chosen->kind
                         : pathKind               ? *pathKind
                         : UnderApi(request.path) ? RouteKind::Api
                                                  : RouteKind::Page;
  // Checked before the handler runs and for unknown paths too, so an over-long value gives 400
  // even where 404 or 405 would follow.
  for (const auto& [name, value] : request.params) {
    if (value.size() > kMaxQueryLength) {
      SetRouteError(kind, response, 400,
                    "parameter '" + name + "' is longer than " + std::to_string(kMaxQueryLength) +
                        " characters");
      return;
    }
  }
  if (chosen) {
    if (matched) *matched = chosen->pattern;
    try {
      chosen->handler(Call{request, response, match});
      // -1 is cpp-httplib's mark for a status not yet set; a handler that set its own keeps it.
      if (response.status == -1) response.status = 200;
    } catch (const std::exception& e) {
      // Headers set before the handler threw, such as a download's disposition, must not go out
      // with the error.
      response.headers.clear();
      SetRouteError(kind, response, 500, e.what());
    }
    return;
  }
  if (!allowed.empty()) {
    response.set_header("Allow", allowed);
    SetRouteError(kind, response, 405, request.method + " is not allowed here; use " + allowed);
    return;
  }
  SetRouteError(kind, response, 404, "no such path: " + request.path);
}

// --- server ---

WebServer::WebServer(ServerOptions options)
    : options_(std::move(options)), engines_(options_.baseName) {
  if (options_.threads <= 0) options_.threads = DefaultThreads();
}

WebServer::~WebServer() = default;

namespace {

// Answered on the I/O threads: no waiting, microseconds of work, and the
// routes asked most. Everything else goes to the workers.
bool AnsweredInline(std::string_view path) {
  static constexpr std::string_view kPaths[] = {
      kHealthzPath, kReadyzPath, "/api/health", "/api/lookup", "/api/v1/lookup", "/api/v1/suggest",
  };
  for (const std::string_view quick : kPaths)
    if (path == quick) return true;
  return false;
}

}  // namespace

bool WebServer::Open(std::string& error) {
  // The I/O threads take engines too, for the requests they answer
  // themselves: one each more, so that no checkout waits.
  if (!engines_.Open(options_.threads + DefaultIoThreads(), error)) return false;
  // Registration appends to the table, so a second successful Open would list the routes twice.
  RegisterOpsRoutes(*this);
  RegisterApiRoutes(*this);
  RegisterPageRoutes(*this);
  return true;
}

bool WebServer::Bind(std::string& error) {
  TransportOptions transport;
  transport.host = options_.host;
  transport.port = options_.port;
  transport.workers = options_.threads;
  transport.maxWaiting = options_.maxWaiting;
  transport.idleSeconds = options_.idleSeconds;
  transport.stopSeconds = options_.stopSeconds;
  transport.hostsAllowed = options_.hostsAllowed;
  transport.ioThreads = DefaultIoThreads();
  transport.answersInline = AnsweredInline;
  http_ = std::make_unique<HttpTransport>(
      transport,
      [this](const httplib::Request& request, httplib::Response& response, std::string& route) {
        router_.Handle(request, response, &route);
      },
      [this](const RequestRecord& record) {
        // observer_ is read at each call, so it may be set after Bind, as RunServeCommand does.
        if (observer_) observer_(record);
      });
  if (!http_->Bind(error)) {
    // Without a transport Serve and Stop do nothing, and Rejected and Waiting return 0.
    http_.reset();
    return false;
  }
  // With port 0 asked for, the transport knows the port taken, and Url() prints this one.
  port_ = http_->Port();
  return true;
}

std::string WebServer::Url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" +
         std::to_string(port_) + "/";
}

void WebServer::Serve() {
  if (http_) http_->Serve();
}

void WebServer::Stop() {
  if (http_) http_->Stop();
}

}  // namespace orvelt::web
