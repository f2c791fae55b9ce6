// The pages on the web server: each page route checks out an engine of its
// own for the request, as the API routes do.
#include <httplib.h>

#include "web/page_session.h"
#include "web/pages.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

PageRequest FromHttp(const httplib::Request& request) {
  PageRequest r;
  r.method = request.method;
  r.path = request.path;
  r.params = Params(request.params.begin(), request.params.end());
  // Multipart forms bring their text fields as parts too.
  for (const auto& [name, part] : request.files) {
    // A part without a filename is an ordinary text field and joins the query parameters, so a
    // page reads both from params; a part with one goes to files.
    if (part.filename.empty())
      r.params.emplace(name, part.content);
    else
      r.files.emplace(name, part.content);
  }
  return r;
}

void ToHttp(const PageResponse& page, httplib::Response& response) {
  response.status = page.status;
  // An empty location or disposition means the page has none, and no header is set for it.
  if (!page.location.empty()) response.set_header("Location", page.location);
  if (!page.disposition.empty()) response.set_header("Content-Disposition", page.disposition);
  response.set_content(page.body, page.contentType.c_str());
}

}  // namespace

void AddPageRoutes(Router& routes, EngineRunner run, BomUploads* uploads) {
  for (const PageRoute& page : PageRoutes()) {
    routes.Add(RouteKind::Page, std::string(page.method), std::string(page.path),
               [run, uploads, answer = page.answer](const Call& call) {
                 // The request is converted before run is called, so no engine is held during the
                 // copying.
                 const PageRequest request = FromHttp(call.request);
                 run(call.response, [&](query::QueryDatabase& db) {
                   // The session keeps a reference to db, so it is built anew inside the step and
                   // ends with it.
                   PageSession session(db, uploads);
                   ToHttp(answer(session, request), call.response);
                 });
               });
  }
  // Assets need no database and bypass run. The pattern admits no further slash after /assets/.
  routes.Get(RouteKind::Page, "/assets/[A-Za-z0-9._-]+",
             [](const Call& call) { ToHttp(AssetResponse(call.request.path), call.response); });
}

void RegisterPageRoutes(WebServer& server) {
  // The server is captured by reference and its uploads are passed by address, so it must outlive
  // the routes.
  AddPageRoutes(
      server.Routes(),
      [&server](httplib::Response& response,
                const std::function<void(query::QueryDatabase&)>& step) {
        return server.Engines().Run(response, step);
      },
      &server.Uploads());
}

}  // namespace orvelt::web
