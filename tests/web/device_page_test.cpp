// The device page's lower part, the compare basket on the table page and
// the compare page's equal rows, called without a network on the sample
// database.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "query/query_answers.h"
#include "query/query_database.h"
#include "query/query_selection.h"
#include "web/page_session.h"
#include "web/pages.h"
#include "web/server.h"

namespace orvelt::web {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& body, const std::string& part) {
  return body.find(part) != std::string::npos;
}

int Count(const std::string& body, const std::string& part) {
  int n = 0;
  for (std::size_t at = body.find(part); at != std::string::npos;
       at = body.find(part, at + part.size()))
    ++n;
  return n;
}

// An attribute's text as the page writes it back to a plain one.
std::string Unescaped(std::string text) {
  for (const auto& [from, to] : {std::pair{"&#61;", "="}, std::pair{"&amp;", "&"}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, std::string(from).size(), to);
  }
  return text;
}

class DevicePages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (!fs::exists(base + ".DAT")) return;
    db_ = new query::QueryDatabase;
    ASSERT_TRUE(db_->Open(base)) << db_->Error();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    if (db_ == nullptr) GTEST_SKIP() << "the sample database is not built";
  }
  static PageResponse Get(const std::string& path, const Params& params = {}) {
    Router routes;
    AddPageRoutes(
        routes,
        [](httplib::Response&, const std::function<void(query::QueryDatabase&)>& step) {
          step(*db_);
          return true;
        },
        nullptr);
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    for (const auto& [name, value] : params) request.params.emplace(name, value);
    httplib::Response response;
    routes.Handle(request, response);
    return {response.status, response.get_header_value("Content-Type"), response.body, {}, {}};
  }
  // A URL's query as page parameters.
  static Params QueryOf(const std::string& href) {
    Params p;
    const std::string q = href.substr(href.find('?') + 1);
    std::size_t from = 0;
    while (from <= q.size()) {
      const std::size_t amp = std::min(q.find('&', from), q.size());
      const std::string pair = q.substr(from, amp - from);
      const std::size_t eq = pair.find('=');
      std::string value = pair.substr(eq + 1);
      for (std::size_t at = value.find("%20"); at != std::string::npos; at = value.find("%20"))
        value.replace(at, 3, " ");
      p.emplace(pair.substr(0, eq), value);
      from = amp + 1;
    }
    return p;
  }
  static query::QueryDatabase* db_;
};

query::QueryDatabase* DevicePages::db_ = nullptr;

// Each competitor number whose cross reference leads to the device is
// listed with its compatibility and a link that states it on the page.
TEST_F(DevicePages, ListsTheCompetitorNumbersItReplaces) {
  const PageResponse page = Get("/device", {{"table", "5"}, {"row", "88"}});
  ASSERT_EQ(page.status, 200) << page.body;
  ASSERT_TRUE(Has(page.body, "id=\"replaces-title\">Competitors' numbers it replaces"));
  std::vector<std::string> notes;
  nlohmann::json xref;
  ASSERT_TRUE(
      db_->Run([&] { xref = query::XrefRecords(*db_, query::ToCp437("2N2222"), 5, notes); }));
  int listed = 0;
  for (const auto& x : xref) {
    if (x["row"] != 88) continue;
    const std::string competitor = x["competitor"];
    std::string statements;
    for (const std::string line : x["compatibility"])
      statements += (statements.empty() ? "" : " ") + line;
    EXPECT_TRUE(Has(page.body, "via&#61;" + competitor + "\">" + competitor + "</a></td><td>" +
                                   statements + "</td>"))
        << competitor;
    ++listed;
    // The link states the pair's compatibility on the device page.
    const PageResponse via = Get("/device", {{"table", "5"}, {"row", "88"}, {"via", competitor}});
    EXPECT_TRUE(Has(via.body, "Similar Replacement for " + competitor + "</p>")) << competitor;
  }
  EXPECT_EQ(listed, 2);
  EXPECT_TRUE(Has(page.body, "The database does not say which maker"));
  // A table without cross references lists none.
  EXPECT_FALSE(Has(Get("/device", {{"table", "4"}, {"row", "1"}}).body, "replaces-title"));
}

TEST_F(DevicePages, SimilarDevicesLinkToTheNearestOfTheTable) {
  const PageResponse page = Get("/device", {{"table", "5"}, {"row", "88"}});
  const std::size_t list = page.body.find("<ol class=\"similar\" id=\"similar\">");
  ASSERT_NE(list, std::string::npos) << page.body;
  const std::string items = page.body.substr(list, page.body.find("</ol>", list) - list);
  EXPECT_EQ(Count(items, "<li>"), 5);
  EXPECT_FALSE(Has(items, "row&#61;88\""));
  // Its sister type, the same in all but a few percent, comes first.
  EXPECT_TRUE(Has(items, "<li><a href=\"/device?table&#61;5&amp;row&#61;87\">OVM2219A</a>"))
      << items;
  // A category page has none of the three parts.
  const PageResponse category = Get("/device", {{"table", "1"}, {"row", "1"}});
  for (const char* part : {"similar-title", "meets-title", "replaces-title"})
    EXPECT_FALSE(Has(category.body, part)) << part;
}

// The link is the table page with the device's values as its filters: the
// device is among the rows, and the page lists what select lists.
TEST_F(DevicePages, MeetsOrExceedsLinkIsTheTableQueryOfTheDevicesValues) {
  struct Case {
    const char* table;
    const char* row;
    std::vector<const char*> bounds;  // as the list says them
    bool assumed;                     // a column says "at least" on a guess
  } const cases[] = {
      {"5", "88", {"Vceo (V) at least 40", "Pd (mW) at least 500", "hFE max at least 300"}, true},
      {"23", "100", {"Vz (V) is 75", "Zzt (ohm) at most 143"}, false},
  };
  for (const Case& c : cases) {
    const PageResponse page = Get("/device", {{"table", c.table}, {"row", c.row}});
    for (const char* bound : c.bounds) EXPECT_TRUE(Has(page.body, bound)) << bound;
    EXPECT_EQ(Has(page.body, "at least is assumed"), c.assumed) << c.table;
    EXPECT_TRUE(Has(page.body, "The price is left out."));
    const std::smatch found = [&] {
      std::smatch m;
      std::regex_search(page.body, m, std::regex("id=\"meets-link\" href=\"([^\"]+)\""));
      return m;
    }();
    ASSERT_FALSE(found.empty()) << page.body;
    const std::string href = Unescaped(found[1]);
    const PageResponse table = Get("/table", QueryOf(href));
    ASSERT_EQ(table.status, 200) << href;
    EXPECT_FALSE(Has(table.body, "not applied")) << href;
    EXPECT_TRUE(Has(table.body, std::string("value=\"") + c.table + "-" + c.row + "\"")) << href;
  }
}

TEST_F(DevicePages, FootnoteLettersHaveAKey) {
  const PageResponse page = Get("/device", {{"table", "5"}, {"row", "88"}});
  EXPECT_TRUE(Has(page.body,
                  "<h2 id=\"key-title\">Notes</h2><dl><dt>a</dt><dd>Preferred device: stocked in "
                  "depth</dd><dt>e</dt><dd>Hermetic version for MIL programs</dd></dl>"))
      << page.body;
  // A letter the cross reference adds has its words only in the page's
  // lines: those stay.
  const PageResponse via = Get("/search", {{"q", "2N2060"}});
  EXPECT_FALSE(Has(via.body, "key-title"));
  EXPECT_TRUE(Has(via.body, "h=2 required."));
}

// The devices ticked elsewhere ride in the address: ticked on their own
// page, listed on the others, kept by every link and form; what names no
// device is dropped.
TEST_F(DevicePages, CompareBasketIsKeptInTheAddress) {
  std::vector<int> rows;
  ASSERT_TRUE(db_->Run([&] { rows = query::SelectDevices(*db_, 5, {}).rows; }));
  const std::string first = "5-" + std::to_string(rows[0]);
  const PageResponse page = Get("/table", {{"t", "5"},
                                           {"d", first},
                                           {"d", "8-2"},
                                           {"d", "8-2"},
                                           {"d", "x"},
                                           {"d", "5-999"},
                                           {"d", "1-1"},
                                           {"d", "99-1"}});
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(Has(page.body, "name=\"d\" value=\"" + first + "\" aria-label=")) << page.body;
  EXPECT_TRUE(std::regex_search(
      page.body,
      std::regex("value=\"" + first + "\" aria-label=\"[^\"]*\" data-part=\"[^\"]*\" checked>")));
  // The other table's device stands in the compare form, ticked.
  EXPECT_TRUE(
      Has(page.body, "id=\"basket-8-2\" name=\"d\" value=\"8-2\" checked> OVB2508A</label>"));
  EXPECT_EQ(Count(page.body, "basket-8-2\" name"), 1);
  for (const char* dropped : {"value=\"x\"", "5-999", "\"1-1\"", "99-1"})
    EXPECT_FALSE(Has(page.body, dropped)) << dropped;
  // The pager, a sort and the filters carry both.
  EXPECT_TRUE(Has(page.body, "d&#61;" + first + "&amp;d&#61;8-2&amp;page&#61;2\">Next"))
      << page.body;
  EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"d\" value=\"8-2\">"));
  // Without a script, "Keep ticked" sends the ticks back to this page.
  EXPECT_TRUE(Has(page.body, "id=\"keep-ticked\" formaction=\"/table\""));
  // On page 2 the first page's device is listed, not ticked in a row.
  const PageResponse second = Get("/table", {{"t", "5"}, {"d", first}, {"page", "2"}});
  EXPECT_TRUE(Has(second.body, "id=\"basket-" + first + "\""));
}

TEST_F(DevicePages, ComparePageHidesRowsWhoseValuesAreAllEqual) {
  const PageResponse all = Get("/compare", {{"d", "5-1"}, {"d", "5-2"}});
  const PageResponse hidden = Get("/compare", {{"d", "5-1"}, {"d", "5-2"}, {"equal", "hide"}});
  ASSERT_EQ(hidden.status, 200);
  const int rows = Count(all.body, "<tr><th scope=\"row\"") + Count(all.body, "<tr data-differs");
  const int differing = Count(all.body, "<tr data-differs");
  ASSERT_GT(rows, differing);
  EXPECT_EQ(Count(hidden.body, "<tr data-differs"), differing);
  EXPECT_EQ(Count(hidden.body, "<tr><th scope=\"row\""), 0);
  EXPECT_FALSE(Has(hidden.body, ">Material"));
  EXPECT_TRUE(
      Has(all.body, "href=\"/compare?d&#61;5-1&amp;d&#61;5-2&amp;equal&#61;hide\">Hide the " +
                        std::to_string(rows - differing) + " fields"));
  EXPECT_TRUE(Has(hidden.body, "href=\"/compare?d&#61;5-1&amp;d&#61;5-2\">Show all"));
}

}  // namespace
}  // namespace orvelt::web
