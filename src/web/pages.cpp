// Placeholder for the HTML pages: only the start page, naming the API.
#include "web/server.h"

namespace orvelt::web {

void RegisterPageRoutes(WebServer& server) {
  server.Routes().Get("/", [](const Call& call) {
    call.response.set_content(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Orvelt</title></head>"
        "<body><p>The JSON API is described at <a href=\"/api/openapi.json\">/api/openapi.json</a>.</p></body></html>\n",
        kHtmlType);
  });
}

}  // namespace orvelt::web
