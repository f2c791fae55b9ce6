// The web page: every screen a person sees in the browser, rendered as plain
// HTML by the server from the same table layer and query code as the
// command line. Not tied to the HTTP library: a request is its path, its
// parameters and its uploaded files, so the pages are tested without a
// network.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_string.h"
#include "query/query_database.h"

namespace orvelt::web {

// Query-string and form fields in the order given; a name may repeat.
using Params = std::multimap<std::string, std::string>;

struct PageRequest {
  std::string method = "GET";
  std::string path;
  Params params;
  // Uploaded files by field name (multipart forms).
  std::map<std::string, std::string> files;
};

struct PageResponse {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::string location;     // set with 303
  std::string disposition;  // Content-Disposition of a download
};

// Longest parameter or search text: as long as a counted text, which is
// what the screens' entry fields take.
inline constexpr std::size_t kMaxQueryLength = kMaxTextLength;

class PageSession;

// A page the server routes: method, path (a regular expression over the
// whole path) and what answers it. The server's router registers each
// (page_routes.cpp); a path taking two methods has a line for each.
struct PageRoute {
  std::string_view method;
  std::string_view path;
  PageResponse (*answer)(PageSession&, const PageRequest&);
};
std::span<const PageRoute> PageRoutes();
// /assets/NAME from the compiled-in files; 404 for any other name.
PageResponse AssetResponse(const std::string& path);

}  // namespace orvelt::web
