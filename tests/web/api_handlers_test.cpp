// The API's handlers called without a network, on the sample database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "web/server.h"

namespace orvelt::web {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// One server is opened per test suite and shared by its tests through a static pointer. When the
// sample database is missing the pointer stays null and each test is skipped, so test bodies may
// use the server without checking it.
class ApiHandlers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (!std::filesystem::exists(base + ".DAT")) return;
    server_ = new WebServer({.baseName = base, .threads = 2});
    std::string error;
    ASSERT_TRUE(server_->Open(error)) << error;
  }
  // The pointer is reset because ApiErrors inherits this fixture and runs the same set-up again as
  // a suite of its own. A stale pointer would get past the null check in SetUp.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "the sample database is not built";
  }

  // Builds the request by hand and passes it straight to the router, which fills in the response.
  // Nothing here parses a URL, so a query belongs in params and not in the path. A name may occur
  // more than once there, which is how several "where" criteria are sent.
  static httplib::Response Ask(const std::string& method, const std::string& path,
                               const Params& params = {}) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    for (const auto& [name, value] : params) request.params.emplace(name, value);
    httplib::Response response;
    server_->Routes().Handle(request, response);
    return response;
  }
  // A body that is not JSON makes parse throw, which fails the calling test.
  static nlohmann::json Json(const httplib::Response& response) {
    return nlohmann::json::parse(response.body);
  }

  static WebServer* server_;
};

WebServer* ApiHandlers::server_ = nullptr;

struct ErrorCase {
  const char* name;
  const char* method;
  const char* path;
  Params params;
  int status;
  // Matched with find, so a case can leave out wording that it does not depend on.
  const char* error;  // a part of the message
};

// Adds the case table to the fixture, so the error cases use the same Ask and the same skip when
// there is no database.
class ApiErrors : public ApiHandlers, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ApiErrors, AnswerTheStatusWithAnErrorObject) {
  const ErrorCase& c = GetParam();
  const httplib::Response r = Ask(c.method, c.path, c.params);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.get_header_value("Content-Type"), kJsonType);
  const nlohmann::json j = Json(r);
  // This has to stop the test: j is const, and operator[] on a const object must not be given a
  // key that is missing.
  ASSERT_TRUE(j.contains("error")) << r.body;
  EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << j["error"];
}

// The status separates input that cannot be read from input that names nothing. Table 99 is a
// readable number with no table, so it gets 404, while the eleven digits of 12345678901 are
// refused as a table number with 400. Several cases sit right at a bound: a limit of 0 or 1001
// falls just outside 1 to 1000, and a query of 256 characters is one over the 255 allowed. A query
// of blanks counts as empty. The messages quote the refused value back, and paths with and without
// v1 are both covered.
INSTANTIATE_TEST_SUITE_P(
    Requests, ApiErrors,
    ::testing::Values(
        ErrorCase{"UnknownPath", "GET", "/api/nothing", {}, 404, "no such path"},
        ErrorCase{"UnknownTable", "GET", "/api/tables/99/rows", {}, 404, "no table 99"},
        ErrorCase{"TableZero", "GET", "/api/tables/0/facets", {}, 404, "no table 0"},
        ErrorCase{"TableNumberTooLong",
                  "GET",
                  "/api/tables/12345678901/rows",
                  {},
                  400,
                  "the path needs a table number, not '12345678901'"},
        ErrorCase{"TableNumberTooLongV1",
                  "GET",
                  "/api/v1/tables/00012345678901/facets",
                  {},
                  400,
                  "needs a table number, not '00012345678901'"},
        ErrorCase{"EmptySearchV1", "GET", "/api/v1/search", {{"q", ""}}, 400, "'q' is empty"},
        ErrorCase{"EmptyXrefV1", "GET", "/api/v1/xref", {{"q", " "}}, 400, "'q' is empty"},
        ErrorCase{"UnknownTableV1", "GET", "/api/v1/tables/99/rows", {}, 404, "no table 99"},
        ErrorCase{"TableParameterUnknown",
                  "GET",
                  "/api/search",
                  {{"q", "22"}, {"table", "77"}},
                  404,
                  "no table 77"},
        ErrorCase{"TableParameterNoNumber",
                  "GET",
                  "/api/lookup",
                  {{"q", "2N2222"}, {"table", "x"}},
                  400,
                  "'table' needs a table number"},
        ErrorCase{"MissingQuery", "GET", "/api/lookup", {}, 400, "missing parameter 'q'"},
        ErrorCase{"EmptyLookup", "GET", "/api/lookup", {{"q", "  "}}, 400, "'q' is empty"},
        ErrorCase{"QueryOverTheScreensLength",
                  "GET",
                  "/api/search",
                  {{"q", std::string(256, 'A')}},
                  400,
                  "longer than 255"},
        ErrorCase{"WrongMethod", "POST", "/api/families", {}, 405, "use GET"},
        ErrorCase{"BadCriterion",
                  "GET",
                  "/api/tables/5/rows",
                  {{"where", "Vceo (V) ~ 3"}},
                  400,
                  "where='Vceo (V) ~ 3': write COLUMN OP VALUE"},
        ErrorCase{"UnknownColumn",
                  "GET",
                  "/api/tables/5/facets",
                  {{"where", "Colour = red"}},
                  400,
                  "has no criterion on 'Colour'"},
        ErrorCase{"LimitNoNumber",
                  "GET",
                  "/api/tables/5/rows",
                  {{"limit", "-1"}},
                  400,
                  "'limit' needs a whole number"},
        ErrorCase{"SearchLimitZero",
                  "GET",
                  "/api/v1/search",
                  {{"q", "1"}, {"limit", "0"}},
                  400,
                  "parameter 'limit' needs a number from 1 to 1000, not '0'"},
        ErrorCase{"SearchLimitPastTheMaximum",
                  "GET",
                  "/api/search",
                  {{"q", "1"}, {"limit", "1001"}},
                  400,
                  "parameter 'limit' needs a number from 1 to 1000, not '1001'"},
        ErrorCase{"SearchOffsetNegative",
                  "GET",
                  "/api/v1/search",
                  {{"q", "1"}, {"offset", "-1"}},
                  400,
                  "parameter 'offset' needs a whole number, not '-1'"},
        ErrorCase{"TableWithASign",
                  "GET",
                  "/api/search",
                  {{"q", "22"}, {"table", "+5"}},
                  400,
                  "parameter 'table' needs a table number, not '+5'"},
        ErrorCase{"PathTableTooLong",
                  "GET",
                  "/api/tables/99999999999/rows",
                  {},
                  400,
                  "the path needs a table number, not '99999999999'"},
        ErrorCase{"CriteriaOnASmallTable",
                  "GET",
                  "/api/tables/1/rows",
                  {{"where", "Vceo (V) >= 3"}},
                  400,
                  "lists such a table whole"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

// "1" matches 1990 devices of the sample: a page comes with the total and
// the address of the next one, which leads on to the last page.
TEST_F(ApiHandlers, SearchAnswersAPageWithTheTotalAndTheNextPage) {
  const httplib::Response first = Ask("GET", "/api/v1/search", {{"q", "1"}});
  ASSERT_EQ(first.status, 200) << first.body;
  const nlohmann::json j = Json(first);
  EXPECT_EQ(j["total"], 1990);
  EXPECT_EQ(j["offset"], 0);
  EXPECT_EQ(j["limit"], 100);
  EXPECT_EQ(j["matches"].size(), 100u);
  // The address spells out the limit although the request left it to the default, so following it
  // keeps the page size. The next offset is 0 + 100.
  EXPECT_EQ(j["next"], "/api/v1/search?q=1&offset=100&limit=100");
  EXPECT_EQ(first.get_header_value("X-Total-Count"), "1990");
  // The header repeats the body's next address, so a client can page without reading the JSON.
  EXPECT_EQ(first.get_header_value("Link"),
            "</api/v1/search?q=1&offset=100&limit=100>; rel=\"next\"");

  // Offset 1900 leaves 1990 - 1900 = 90 matches, fewer than the limit of 100. This is the last
  // page, so next is null and there is no Link header.
  const httplib::Response last =
      Ask("GET", "/api/v1/search", {{"q", "1"}, {"offset", "1900"}, {"limit", "100"}});
  EXPECT_EQ(Json(last)["matches"].size(), 90u);
  EXPECT_TRUE(Json(last)["next"].is_null());
  EXPECT_FALSE(last.has_header("Link"));

  // The unversioned route: an array as before, whole up to 1000 matches.
  const httplib::Response old = Ask("GET", "/api/search", {{"q", "1"}, {"table", "5"}});
  ASSERT_EQ(old.status, 200) << old.body;
  ASSERT_TRUE(Json(old).is_array());
  const std::size_t inTable = Json(old).size();
  // The total equals the array's length, so the matches in table 5 fit and nothing was cut off.
  EXPECT_EQ(old.get_header_value("X-Total-Count"), std::to_string(inTable));
  EXPECT_EQ(old.get_header_value_count("Link"), 1u);  // only its successor
  // Over all tables the 1990 matches exceed 1000. The array stops there, while the header still
  // gives the full total and a link leads on from offset 1000.
  const httplib::Response cut = Ask("GET", "/api/search", {{"q", "1"}});
  EXPECT_EQ(Json(cut).size(), 1000u);
  EXPECT_EQ(cut.get_header_value("X-Total-Count"), "1990");
  // The answer can carry more than one Link header, so they are collected and searched without
  // relying on their order.
  std::vector<std::string> links;
  for (std::size_t i = 0; i < cut.get_header_value_count("Link"); ++i)
    links.push_back(cut.get_header_value("Link", i));
  EXPECT_NE(std::find(links.begin(), links.end(),
                      "</api/search?q=1&offset=1000&limit=1000>; rel=\"next\""),
            links.end());
}

// The next page's address keeps the table and the text as it was asked.
TEST_F(ApiHandlers, TheNextPageKeepsTheTableAndTheText) {
  // A limit of 2 makes the next offset 0 + 2. The text stays in lower case, and the table sits
  // between the text and the offset.
  const nlohmann::json j =
      Json(Ask("GET", "/api/v1/search", {{"q", "ov"}, {"table", "5"}, {"limit", "2"}}));
  EXPECT_EQ(j["next"], "/api/v1/search?q=ov&table=5&offset=2&limit=2");
}

TEST_F(ApiHandlers, LeadingZerosNameTheSameTable) {
  for (const char* path :
       {"/api/tables/%s/rows", "/api/v1/tables/%s/rows", "/api/v1/tables/%s/facets"}) {
    char plain[64], padded[64];
    // The path serves as the format string, so each entry must hold exactly one %s. The longest
    // result, with "0005" filled in, fits easily in 64 bytes.
    std::snprintf(plain, sizeof plain, path, "5");
    std::snprintf(padded, sizeof padded, path, "0005");
    const httplib::Response a = Ask("GET", plain), b = Ask("GET", padded);
    EXPECT_EQ(b.status, 200) << padded;
    EXPECT_EQ(a.body, b.body) << padded;
  }
}

TEST_F(ApiHandlers, WrongMethodNamesTheAllowedOne) {
  EXPECT_EQ(Ask("DELETE", "/api/lookup").get_header_value("Allow"), "GET");
}

TEST_F(ApiHandlers, AQueryOfExactlyTheScreensLengthIsAnswered) {
  // One character fewer than the refused case in the error table. A number that is not found is
  // still a 200, with found set to false, and not an error.
  const httplib::Response r = Ask("GET", "/api/lookup", {{"q", std::string(255, '9')}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Json(r)["found"], false);
}

TEST_F(ApiHandlers, LookupOfACompetitorNumberGivesTheReplacementAndItsCompatibility) {
  // The blanks around the number and its lower case are normalised before the lookup, and the
  // answer shows the query in that form.
  const nlohmann::json j = Json(Ask("GET", "/api/lookup", {{"q", " 2n2222 "}}));
  EXPECT_EQ(j["query"], "2N2222");
  EXPECT_EQ(j["found"], true);
  EXPECT_EQ(j["replaces"], "2N2222");
  EXPECT_FALSE(j["compatibility"].empty());
  EXPECT_FALSE(j["partNumber"].get<std::string>().empty());
}

// Every value's count is the number of rows the same criteria plus that
// pick give, and the total is the rows under all criteria.
TEST_F(ApiHandlers, FacetCountsAreTheRowsEachPickLeaves) {
  const Params wheres = {{"where", "Vceo (V) >= 40"}};
  const nlohmann::json facets = Json(Ask("GET", "/api/tables/5/facets", wheres));
  // Without a limit the rows route returns the full list, so the length of its array can be held
  // against the facets' total.
  EXPECT_EQ(facets["devices"].get<std::size_t>(),
            Json(Ask("GET", "/api/tables/5/rows", wheres)).size());
  int picks = 0;
  for (const auto& criterion : facets["criteria"]) {
    // A criterion without a list of values offers no picks to try.
    if (!criterion.contains("values")) continue;
    for (const auto& value : criterion["values"]) {
      // Each pick starts from a fresh copy of the base criteria, so picks do not add up. The text
      // has the form COLUMN OP VALUE, for example "Package = TO-92", and it narrows the list
      // together with "Vceo (V) >= 40".
      Params narrowed = wheres;
      narrowed.emplace_back("where", criterion["column"].get<std::string>() + " = " +
                                         value["value"].get<std::string>());
      const httplib::Response rows = Ask("GET", "/api/tables/5/rows", narrowed);
      // Stops here on a refusal, since the size of an error object would otherwise be compared as
      // if it were a number of rows.
      ASSERT_EQ(rows.status, 200) << rows.body;
      EXPECT_EQ(value["devices"].get<std::size_t>(), Json(rows).size()) << value;
      ++picks;
    }
  }
  // Without this, the test would also pass if the facets offered no values at all.
  EXPECT_GT(picks, 1);
}

// A pick's own criterion does not narrow its list: every value keeps the
// count it has under the other criteria.
TEST_F(ApiHandlers, APickedValueLeavesItsOwnListsCountsAlone) {
  const nlohmann::json all =
      Json(Ask("GET", "/api/tables/5/facets", {{"where", "Vceo (V) >= 40"}}));
  // Both criteria share the name "where" and have to hold together, so the second request differs
  // from the first only by the pick.
  const nlohmann::json picked = Json(Ask(
      "GET", "/api/tables/5/facets", {{"where", "Vceo (V) >= 40"}, {"where", "Package = TO-92"}}));
  bool seen = false;
  for (std::size_t i = 0; i < all["criteria"].size(); ++i) {
    // The same index is used in both answers, so the criteria must come in the same order whether
    // or not something is picked.
    if (all["criteria"][i]["column"] != "Package" || !all["criteria"][i].contains("values"))
      continue;
    EXPECT_EQ(picked["criteria"][i]["values"], all["criteria"][i]["values"]);
    seen = true;
  }
  // Shows that a Package list was really compared and the loop did not skip everything.
  EXPECT_TRUE(seen);
  // The pick still reduces the total. Only the counts in its own list are left as they were.
  EXPECT_LT(picked["devices"], all["devices"]);
}

TEST_F(ApiHandlers, RowsComeAPageAtATimeWithTheListsLength) {
  const Params wheres = {{"where", "Vceo (V) >= 40"}};
  const httplib::Response whole = Ask("GET", "/api/tables/5/rows", wheres);
  const nlohmann::json all = Json(whole);
  // The pages below need rows to cut from: offset 3 with limit 4 reaches rows 3 to 6, which must
  // lie inside the list.
  ASSERT_GT(all.size(), 8u);
  struct Page {
    const char* offset;
    const char* limit;
    std::size_t first, count;
  };
  // The four pages are one from the middle, one with limit 0, one whose limit runs past the end,
  // and one that starts past it. The third returns whatever is left, all.size() - 2 rows. The last
  // is an empty array with status 200, not an error.
  for (const Page& p :
       {Page{"3", "4", 3, 4}, Page{"0", "0", 0, 0}, Page{"2", "999999", 2, all.size() - 2},
        Page{"999999", "5", all.size(), 0}}) {
    Params asked = wheres;
    asked.emplace_back("offset", p.offset);
    asked.emplace_back("limit", p.limit);
    const httplib::Response r = Ask("GET", "/api/tables/5/rows", asked);
    ASSERT_EQ(r.status, 200) << r.body;
    // The total is that of the full list whatever the page, even for an empty one.
    EXPECT_EQ(r.get_header_value("X-Total-Count"), std::to_string(all.size()));
    const nlohmann::json page = Json(r);
    // Must stop on a mismatch, because the loop below indexes the page up to the expected count.
    ASSERT_EQ(page.size(), p.count) << p.offset << "+" << p.limit;
    for (std::size_t i = 0; i < p.count; ++i) EXPECT_EQ(page[i], all[p.first + i]);
  }
}

// Goes from the registered routes to the description, so a new API route fails here until it is
// described. It does not look for described paths that have no route.
TEST_F(ApiHandlers, OpenApiDescribesEveryRegisteredApiPath) {
  const nlohmann::json paths = Json(Ask("GET", "/api/openapi.json"))["paths"];
  for (const Router::Listed& route : server_->Routes().Routes()) {
    if (route.kind != RouteKind::Api) continue;
    std::string pattern = route.pattern;
    // Route patterns are regular expressions, while OpenAPI writes a named placeholder. The five
    // characters (\d+) are replaced, so /api/tables/(\d+)/rows is looked up as
    // /api/tables/{table}/rows. Only the first group is replaced.
    const std::size_t number = pattern.find(R"((\d+))");
    if (number != std::string::npos) pattern.replace(number, 5, "{table}");
    EXPECT_TRUE(paths.contains(pattern)) << pattern;
  }
}

}  // namespace
}  // namespace orvelt::web
