// Every request starts from the same engine state: a route asked after any
// other routes on one engine answers what it answers on a fresh server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "web/server.h"

namespace orvelt::web {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Route {
  const char* path;
  Params params;
};

// Lookups that end on cross-reference entries with link codes 2 and 0, a
// maker's number, and the lists and pages that show marks of rows.
const std::vector<Route>& Routes() {
  static const std::vector<Route> kRoutes = {
      {"/api/lookup", {{"q", "2N2060"}}},
      {"/api/lookup", {{"q", "1N4001S2"}}},
      {"/api/lookup", {{"q", "OV2222A"}}},
      {"/api/tables/5/rows", {}},
      {"/api/tables/5/rows", {{"where", "Vceo (V) >= 80"}}},
      {"/api/tables/5/facets", {}},
      {"/api/search", {{"q", "22"}}},
      {"/api/xref", {{"q", "2N29"}}},
      {"/search", {{"q", "2N2060"}}},
      {"/search", {{"q", "2N3810"}}},
      {"/table", {{"t", "5"}}},
      {"/table", {{"t", "20"}}},
      {"/device", {{"t", "5"}, {"r", "3"}}},
      {"/compare", {{"d", "5-1"}, {"d", "5-2"}}},
  };
  return kRoutes;
}

std::string Base() { return std::string(ORVELT_BINARY_DIR) + "/ORVELT"; }

std::string Ask(WebServer& server, const Route& route) {
  httplib::Request request;
  request.method = "GET";
  request.path = route.path;
  for (const auto& [name, value] : route.params) request.params.emplace(name, value);
  httplib::Response response;
  server.Routes().Handle(request, response);
  return std::to_string(response.status) + "\n" + response.body;
}

TEST(RequestState, EveryRouteAnswersInAnyOrderAsOnAFreshServer) {
  if (!std::filesystem::exists(Base() + ".DAT")) GTEST_SKIP() << "the sample database is not built";
  std::vector<std::string> fresh;
  for (const Route& route : Routes()) {
    WebServer server({.baseName = Base(), .threads = 1});
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    fresh.push_back(Ask(server, route));
  }
  // One engine, so that whatever a request leaves behind the next one meets.
  WebServer server({.baseName = Base(), .threads = 1});
  std::string error;
  ASSERT_TRUE(server.Open(error)) << error;
  std::vector<std::size_t> order(Routes().size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) {
      const Route& route = Routes()[i];
      EXPECT_EQ(Ask(server, route), fresh[i]) << route.path << " (order seed " << seed << ")";
    }
  }
}

// The fault as it was seen: the table's rows after a lookup of a competitor's
// number whose entry asks for two devices carry no mark of it.
TEST(RequestState, RowsAfterALinkedLookupCarryNoLinkMark) {
  if (!std::filesystem::exists(Base() + ".DAT")) GTEST_SKIP() << "the sample database is not built";
  WebServer server({.baseName = Base(), .threads = 1});
  std::string error;
  ASSERT_TRUE(server.Open(error)) << error;
  const Route rows{"/api/tables/5/rows", {}};
  const std::string before = Ask(server, rows);
  const std::string lookup = Ask(server, {"/api/lookup", {{"q", "2N2060"}}});
  ASSERT_NE(lookup.find("2 required"), std::string::npos) << lookup.substr(0, 400);
  EXPECT_EQ(Ask(server, rows), before);
  EXPECT_EQ(before.find("2 required"), std::string::npos);
}

}  // namespace
}  // namespace orvelt::web
