// The router alone: which route answers, and the form of the errors it
// gives itself, taken from the route the path names.
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

#include "web/pages.h"
#include "web/server.h"

namespace orvelt::web {
namespace {

// One row of the table: the request to make and what must come back. Each row goes straight into
// the router's Handle with no socket or server, so only route choice and error form are under
// test. An empty allow means the answer must carry no Allow header.
struct Asked {
  std::string method;
  std::string path;
  int status;
  std::string answer;  // "json", "html" or the handler's own body
  std::string allow = {};
};

class RouterAnswers : public ::testing::TestWithParam<Asked> {};

// Routes given RouteKind::Page answer their errors in HTML, those given no kind in JSON. Each
// working handler sets its own body, so the body alone tells which one ran.
Router Sample() {
  Router routes;
  routes.Get(RouteKind::Page, "/page", [](const Call& c) { c.response.set_content("page", "x"); });
  routes.Post(RouteKind::Page, "/page",
              [](const Call& c) { c.response.set_content("posted", "x"); });
  routes.Get(RouteKind::Page, "/broken", [](const Call&) { throw std::runtime_error("no"); });
  // Paths are regular expressions, so the dot is escaped: /dot.png matches, while /dotXpng must
  // fall through to 404.
  routes.Get(RouteKind::Page, R"(/dot\.png)",
             [](const Call& c) { c.response.set_content("png", "x"); });
  // Echoes the captured digits, so /api/item/42 must answer "42".
  routes.Get("/api/item/(\\d+)", [](const Call& c) { c.response.set_content(c.match[1], "x"); });
  routes.Get("/api/broken", [](const Call&) { throw std::runtime_error("no"); });
  // An API route outside /api/ still answers its errors in JSON.
  routes.Get("/feed", [](const Call& c) { c.response.set_content("feed", "x"); });
  return routes;
}

TEST_P(RouterAnswers, RouteAndErrorForm) {
  const Asked& c = GetParam();
  const Router routes = Sample();
  httplib::Request request;
  request.method = c.method;
  request.path = c.path;
  httplib::Response response;
  std::string route;
  routes.Handle(request, response, &route);
  EXPECT_EQ(response.status, c.status);
  const std::string type = response.get_header_value("Content-Type");
  if (c.answer == "json") {
    EXPECT_EQ(type, kJsonType);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(response.body.rfind("{\"error\":", 0), 0u) << response.body;
  } else if (c.answer == "html") {
    EXPECT_EQ(type, kHtmlType);
    EXPECT_NE(response.body.find("<!DOCTYPE html>"), std::string::npos);
  } else {
    EXPECT_EQ(response.body, c.answer);
  }
  // A missing header reads as an empty string, so this also checks rows that expect none.
  EXPECT_EQ(response.get_header_value("Allow"), c.allow);
}

// HEAD is answered by the GET handler, and an unmatched path under /api, or /api itself, gets its
// 404 in JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterAnswers,
    ::testing::Values(
        Asked{"GET", "/page", 200, "page"}, Asked{"HEAD", "/page", 200, "page"},
        Asked{"POST", "/page", 200, "posted"}, Asked{"PUT", "/page", 405, "html", "GET, POST"},
        Asked{"GET", "/broken", 500, "html"}, Asked{"GET", "/dot.png", 200, "png"},
        Asked{"GET", "/dotXpng", 404, "html"}, Asked{"GET", "/api/item/42", 200, "42"},
        Asked{"POST", "/api/item/42", 405, "json", "GET"}, Asked{"GET", "/api/broken", 500, "json"},
        Asked{"GET", "/api/nothing", 404, "json"}, Asked{"GET", "/api", 404, "json"},
        Asked{"GET", "/nothing", 404, "html"}, Asked{"POST", "/feed", 405, "json", "GET"}),
    [](const ::testing::TestParamInfo<Asked>& asked) {
      // gtest allows only letters, digits and underscores here, and names must be unique: GET with
      // /api/item/42 becomes GET_api_item_42. A second row with the same method and path would
      // clash.
      std::string name = asked.param.method + asked.param.path;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Router, AnOverLongParameterIsRefusedInTheRoutesForm) {
  const Router routes = Sample();
  for (const char* path : {"/api/item/1", "/feed", "/page", "/nothing"}) {
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    // One character past the limit, the shortest value that must be refused.
    request.params.emplace("q", std::string(kMaxQueryLength + 1, 'x'));
    httplib::Response response;
    routes.Handle(request, response);
    // Even /nothing gives 400, not 404: the length check wins over the missing route.
    EXPECT_EQ(response.status, 400) << path;
    const bool json = std::string(path) != "/page" && std::string(path) != "/nothing";
    EXPECT_EQ(response.get_header_value("Content-Type"), json ? kJsonType : kHtmlType) << path;
  }
}

}  // namespace
}  // namespace orvelt::web
