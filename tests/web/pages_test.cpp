// The HTML pages called without a network, on the sample database and on a
// database compiled here whose texts try to break out of the page.
#include "web/pages.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "dbbuild/build_command.h"
#include "dbbuild/test_support.h"
#include "query/query_database.h"
#include "query/query_selection.h"
#include "query/typed_records.h"
#include "startup/splash.h"
#include "web/page_session.h"
#include "web/scatter_plot.h"
#include "web/server.h"

namespace orvelt::web {
namespace {

namespace fs = std::filesystem;

// A literal search, not a pattern. Expected text has to be spelled as the page escapes it, for
// example with &#61; for an equals sign inside a generated link.
bool Has(const std::string& body, const std::string& part) {
  return body.find(part) != std::string::npos;
}

// Counts matches that do not overlap, because the search goes on after the whole match: "aa" is
// found twice in "aaaa". The part must not be empty, or the search would never move forward.
int Count(const std::string& body, const std::string& part) {
  int n = 0;
  for (std::size_t at = body.find(part); at != std::string::npos;
       at = body.find(part, at + part.size()))
    ++n;
  return n;
}

// A page asked through the server's router, on db.
PageResponse Answer(query::QueryDatabase& db, const PageRequest& page,
                    BomUploads* uploads = nullptr) {
  // Each call builds its own router. In place of the server's engines, the callback runs the
  // page's step at once on the caller's database and reports success, so the answer is complete
  // when Handle returns.
  Router routes;
  AddPageRoutes(
      routes,
      [&db](httplib::Response&, const std::function<void(query::QueryDatabase&)>& step) {
        step(db);
        return true;
      },
      uploads);
  // The router's parameters are a multimap, so a name given twice, such as two ticked c2 values,
  // arrives twice and in the order given.
  httplib::Request request;
  request.method = page.method;
  request.path = page.path;
  for (const auto& [name, value] : page.params) request.params.emplace(name, value);
  for (const auto& [name, content] : page.files)
    request.files.emplace(name, httplib::MultipartFormData{name, content, "upload", ""});
  httplib::Response response;
  routes.Handle(request, response);
  // Copies back just the parts the tests look at. A header that was not set reads as an empty
  // string, so an empty location means the page did not redirect.
  PageResponse r;
  r.status = response.status;
  r.contentType = response.get_header_value("Content-Type");
  r.body = response.body;
  r.location = response.get_header_value("Location");
  r.disposition = response.get_header_value("Content-Disposition");
  return r;
}

// Leaves the method at the default of PageRequest and passes no upload store; Post further down is
// the counterpart for the bill of materials form.
PageResponse Ask(query::QueryDatabase& db, const std::string& path, const Params& params = {}) {
  PageRequest request;
  request.path = path;
  request.params = params;
  return Answer(db, request);
}

// Opening the database once for the suite keeps the tests quick, but they all work on the same
// object. A test that needs a certain table selected must select it itself and not count on what
// an earlier test left behind.
class SamplePages : public ::testing::Test {
 protected:
  // When the sample files are missing this returns with the pointer still null. SetUp then sees
  // the null before each test and skips it, so a tree without the database reports skips and not
  // failures.
  static void SetUpTestSuite() {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (!fs::exists(base + ".DAT")) return;
    db_ = new query::QueryDatabase;
    ASSERT_TRUE(db_->Open(base)) << db_->Error();
  }
  // Deleting a null pointer does nothing, so this also holds when the database was never opened.
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    if (db_ == nullptr) GTEST_SKIP() << "the sample database is not built";
  }
  static PageResponse Get(const std::string& path, const Params& params = {}) {
    return Ask(*db_, path, params);
  }
  // The rows `orvelt select` lists for the same criteria.
  static std::vector<int> Selected(int table, const std::vector<std::string>& wheres) {
    // The rows are filled in from inside the step and returned afterwards; the expectation catches
    // a step that did not run through. The footnote test calls this from within another Run, so
    // Run must go on allowing a nested call.
    std::vector<int> rows;
    EXPECT_TRUE(db_->Run([&] { rows = query::SelectDevices(*db_, table, wheres).rows; }));
    return rows;
  }
  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. Null stands
  // for "sample database not built".
  static query::QueryDatabase* db_;
};

query::QueryDatabase* SamplePages::db_ = nullptr;

// The number is typed in small letters, while the page names it in capitals both in the
// replacement line and in the search box. The heading is the maker's device, not the number that
// was asked for.
TEST_F(SamplePages, CompetitorNumberShowsTheReplacementAndItsCompatibility) {
  const PageResponse r = Get("/search", {{"q", "2n2222"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "<h1>OVM2222A</h1>")) << r.body;
  EXPECT_TRUE(Has(r.body, "Similar Replacement for 2N2222</p>"));
  EXPECT_TRUE(Has(r.body, "Pin-to-pin compatible. Meets all competitors specs; exceeds several."));
  EXPECT_TRUE(Has(r.body, "<dt>Vceo (V)</dt><dd>40</dd>"));
  EXPECT_TRUE(Has(r.body, "Preferred device: stocked in depth"));  // a footnote
  EXPECT_TRUE(Has(r.body, "value=\"2N2222\""));                    // the box keeps the number
}

// The same device as in the test before, reached by its own number. With no competitor's number
// involved there is nothing to be compatible with, so the line must be gone.
TEST_F(SamplePages, MakersOwnNumberShowsNoReplacementLine) {
  const PageResponse r = Get("/search", {{"q", "OVM2222A"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "<h1>OVM2222A</h1>"));
  EXPECT_FALSE(Has(r.body, "Similar Replacement for"));
}

// 2N222 is no whole number here but begins both 2N2222 and 2N2222A, so the answer is a list with
// status 200 and not a device page or a redirect.
TEST_F(SamplePages, PartOfANumberListsMakerAndCompetitorMatches) {
  const PageResponse r = Get("/search", {{"q", "2N222"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "<td>2N2222A</td>")) << r.body;
  EXPECT_TRUE(Has(r.body, "<td>2N2222</td>"));
  // The replacement link carries the competitor's number, so its page
  // states the compatibility.
  EXPECT_TRUE(Has(r.body, "&amp;via&#61;2N2222A\"")) << r.body;
}

TEST_F(SamplePages, OneDeviceAnsweringSendsToItsPage) {
  // OVM2222 is only a part of the maker's OVM2222A.
  const PageResponse r = Get("/search", {{"q", "OVM2222"}});
  ASSERT_EQ(r.status, 303) << r.body;
  // Searching backwards from position 0 can match only at the start, which makes this a "begins
  // with" test. The row number is left open, so the test does not depend on where the device sits
  // in its table.
  EXPECT_EQ(r.location.rfind("/device?table=5&row=", 0), 0u) << r.location;
  Params params;
  const std::string query = r.location.substr(r.location.find('?') + 1);
  // Takes the query apart at its one ampersand, table=5 on the left and row=N on the right, then
  // each half at its equals sign. Nothing is percent-decoded, which is enough while both values
  // are plain digits.
  for (const auto& pair : {query.substr(0, query.find('&')), query.substr(query.find('&') + 1)}) {
    params.emplace(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
  }
  EXPECT_TRUE(Has(Get("/device", params).body, "<h1>OVM2222A</h1>"));
}

TEST_F(SamplePages, NumberFoundNowhereSaysNotFoundWithTheClosestNumbers) {
  // Dropping the last two letters of 2N2222ATA leaves 2N2222A, a number the database knows. The
  // page offers that number as a new search and its replacement as a device, with the words
  // "without TA" as the reason.
  const PageResponse near = Get("/search", {{"q", "2N2222ATA"}});
  EXPECT_EQ(near.status, 404);
  EXPECT_TRUE(Has(near.body, "2N2222ATA not found.")) << near.body;
  EXPECT_TRUE(Has(near.body, "<a href=\"/search?q=2N2222A\">2N2222A</a>"));
  EXPECT_TRUE(Has(near.body, ">OVM2222A</a></td><td>without TA"));
  // The other kind of miss: nothing is near enough to suggest. The status is still 404, but the
  // page says so in words in place of an empty list.
  const PageResponse far = Get("/search", {{"q", "QQ#1"}});
  EXPECT_EQ(far.status, 404);
  EXPECT_TRUE(Has(far.body, "QQ#1 not found."));
  EXPECT_TRUE(Has(far.body, "No number in the database comes close."));
}

// "1" matches 1990 of the maker's numbers and 1267 competitors' numbers:
// both lists a page at a time, with links on while either has more.
TEST_F(SamplePages, ManyMatchesComeAPageAtATime) {
  // Without a limit a page holds 100 matches of each list, so the next link starts at 0 + 100.
  // Only the maker's rows begin with a device link in the first cell, which is why the count is
  // 100 and not 200.
  const PageResponse first = Get("/search", {{"q", "1"}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_TRUE(Has(first.body, "<p class=\"muted\">1 to 100 of 1990.</p>")) << first.body;
  EXPECT_TRUE(Has(first.body, "<p class=\"muted\">1 to 100 of 1267.</p>"));
  EXPECT_EQ(Count(first.body, "<tr><td><a href=\"/device?"), 100);
  EXPECT_TRUE(
      Has(first.body, "rel=\"next\" id=\"next-page\" href=\"/search?q&#61;1&amp;offset&#61;100\""))
      << first.body;
  EXPECT_FALSE(Has(first.body, "previous-page"));

  // Past the competitors' list, the maker's goes on to its end.
  const PageResponse last = Get("/search", {{"q", "1"}, {"offset", "1900"}});
  ASSERT_EQ(last.status, 200);
  EXPECT_TRUE(Has(last.body, "1901 to 1990 of 1990.")) << last.body;
  EXPECT_FALSE(Has(last.body, "id=\"crosses\""));
  EXPECT_EQ(Count(last.body, "<tr><td><a href=\"/device?"), 90);
  EXPECT_TRUE(Has(last.body, "href=\"/search?q&#61;1&amp;offset&#61;1800\">Previous page"));
  EXPECT_FALSE(Has(last.body, "next-page"));

  // A limit given in the address sets the step, 10 + 5 = 15, and is carried on in the link. The
  // default limit is not written out, as the links of the first page show.
  const PageResponse small = Get("/search", {{"q", "1"}, {"offset", "10"}, {"limit", "5"}});
  EXPECT_TRUE(Has(small.body, "11 to 15 of 1990."));
  EXPECT_TRUE(
      Has(small.body, "href=\"/search?q&#61;1&amp;offset&#61;15&amp;limit&#61;5\">Next page"));

  // An offset past both lists is still a good request: the number has matches, just none this far
  // on. That is why it answers 200 and not the 404 of a number found nowhere.
  const PageResponse beyond = Get("/search", {{"q", "1"}, {"offset", "5000"}});
  EXPECT_EQ(beyond.status, 200);
  EXPECT_TRUE(Has(beyond.body, "No matches this far on")) << beyond.body;

  // Each bad value is sent alone, so a 400 can come only from that one. An offset below zero or
  // with letters is refused, and so is a limit of 0 or of 1001.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"offset", "-1"}, {"offset", "x"}, {"limit", "0"}, {"limit", "1001"}}) {
    EXPECT_EQ(Get("/search", {{"q", "1"}, {name, value}}).status, 400) << name << "=" << value;
  }
}

// A list of one page has no page links and says no count.
TEST_F(SamplePages, FewMatchesComeWithoutPageLinks) {
  const PageResponse r = Get("/search", {{"q", "2N222"}});
  EXPECT_FALSE(Has(r.body, "class=\"pages\""));
  EXPECT_FALSE(Has(r.body, "<p class=\"muted\">1 to"));
}

TEST_F(SamplePages, SearchTextLongerThanTheEntryFieldIsRefused) {
  // The limit lies between 255 and 256 characters. The shorter text is only required not to be
  // refused; what the search then makes of 255 digits is of no interest here.
  EXPECT_EQ(Get("/search", {{"q", std::string(256, '2')}}).status, 400);
  EXPECT_NE(Get("/search", {{"q", std::string(255, '2')}}).status, 400);
  EXPECT_EQ(Get("/search", {{"q", "   "}}).status, 303);  // back to the start page
}

TEST_F(SamplePages, DevicePageStatesCompatibilityOnlyForANumberThatLeadsThere) {
  int table = 0, row = 0;
  // The lookup starts with table 1 selected, and the table number is read only after it, so that
  // it is the table the lookup left selected. Reading it first would give 1, which is a category
  // page and holds no devices.
  ASSERT_TRUE(db_->Run([&] {
    db_->Table().SelectTable(1);
    row = db_->Lookup().FindPartNumber(CountedString("OVM2222A"));
    table = db_->Table().Table();
  }));
  // Rows count from 1, so 0 means the number was not found. Stopping here keeps the cases below
  // from asking for a device that does not exist.
  ASSERT_NE(row, 0);
  struct Case {
    const char* via;
    bool stated;
  };
  // The via value comes from the address, where anybody can type it, so the page has to check it.
  // Two competitors' numbers that lead to this device give the line, one of them in small letters;
  // another device's number, the device's own number and a piece of markup do not. None of them
  // turns the page into an error.
  for (const Case c : {Case{"2N2222", true}, Case{"2n2222a", true}, Case{"2N3904", false},
                       Case{"OVM2222A", false}, Case{"<b>", false}}) {
    const PageResponse page =
        Get("/device",
            {{"table", std::to_string(table)}, {"row", std::to_string(row)}, {"via", c.via}});
    EXPECT_EQ(page.status, 200) << c.via;
    EXPECT_EQ(Has(page.body, "Similar Replacement for"), c.stated) << c.via;
  }
}

TEST_F(SamplePages, UnknownDevicesAreNotFound) {
  // Table 5 has 225 devices, so row 0 lies just before the first and row 226 just after the last.
  // The others are a table number that leads to nothing, one that is not a number, and no
  // parameters at all.
  for (const Params& p :
       {Params{{"table", "5"}, {"row", "0"}}, Params{{"table", "5"}, {"row", "226"}},
        Params{{"table", "55"}, {"row", "1"}}, Params{{"table", "x"}, {"row", "1"}}, Params{}}) {
    EXPECT_EQ(Get("/device", p).status, 404);
  }
}

TEST_F(SamplePages, TwoFiltersListTheRowsTheSelectionGuideLists) {
  // Package is criterion 2 (pick one), Vceo (V) criterion 3 (at least).
  const PageResponse r = Get("/table", {{"t", "5"}, {"c2", "TO-92"}, {"c3", "80"}});
  ASSERT_EQ(r.status, 200);
  // The expected rows come from the selection code behind the command line, not from numbers
  // written down here, so the test goes on holding when the sample data changes. It does need at
  // most 50 matches, because the page shows no more than that at once.
  const std::vector<int> rows = Selected(5, {"Package = TO-92", "Vceo (V) >= 80"});
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(Has(
      r.body, "<strong>" + std::to_string(rows.size()) + "</strong> devices pass the criteria"));
  // Same rows, same order.
  std::vector<int> shown;
  // The compare box of each row carries the table and the row as 5-N. Reading those boxes from top
  // to bottom gives the rows in the order shown, and comparing the two vectors checks the order
  // along with the rows.
  static const std::regex kRow("name=\"d\" value=\"5-(\\d+)\"");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), kRow);
       it != std::sregex_iterator(); ++it) {
    shown.push_back(std::stoi((*it)[1]));
  }
  EXPECT_EQ(shown, rows);
  EXPECT_TRUE(Has(r.body, "name=\"c2\" value=\"TO-92\" checked>"));
}

TEST_F(SamplePages, EveryPickListValueCountsTheDevicesItWouldLeave) {
  const Params filters{{"t", "5"}, {"c3", "80"}};
  const PageResponse r = Get("/table", filters);
  // The first group is the value of a pick list entry, the second the count in brackets behind it.
  // The middle part allows for further attributes, such as the mark of a ticked box.
  static const std::regex kOption(
      "name=\"c2\" value=\"([^\"]+)\"[^>]*> [^<]* <span class=\"count\">\\((\\d+)\\)</span>");
  int checked = 0;
  // Only the package list (criterion 2) is checked whole: each of its
  // counts must be what ticking the value then lists.
  const std::size_t from = r.body.find("id=\"c2\""), to = r.body.find("</fieldset>", from);
  ASSERT_NE(from, std::string::npos);
  const std::string list = r.body.substr(from, to - from);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), kOption);
       it != std::sregex_iterator(); ++it) {
    const std::string value = (*it)[1];
    // The count is checked by doing what a click would do: the value is added to the filter
    // already set, Vceo of at least 80, and the rows that remain are counted.
    const std::size_t count = Selected(5, {"Package = " + value, "Vceo (V) >= 80"}).size();
    EXPECT_EQ(std::to_string(count), (*it)[2].str()) << value;
    ++checked;
  }
  // Guards against an empty pass. If the markup changed and the pattern matched nothing, the loop
  // would check nothing and the test would still succeed.
  EXPECT_GE(checked, 3);
}

// Ticked values of one pick list: any of them passes, the other filters
// still apply, each stays ticked and stands as a chip that removes it alone;
// "Clear all" keeps the sort.
TEST_F(SamplePages, SeveralTickedValuesPassAnyOfThemAndStandAsChips) {
  // The address uses three separate numberings. c2 counts the criteria of the guide, min10 the
  // fields of the table, and sort=3 the columns as displayed; min10 and sort=3 both mean Vceo (V).
  const PageResponse r = Get("/table", {{"t", "5"},
                                        {"c2", "TO-92"},
                                        {"c2", "SOT-23"},
                                        {"min10", "60"},
                                        {"sort", "3"},
                                        {"page", "2"}});
  ASSERT_EQ(r.status, 200);
  const std::vector<int> rows = Selected(5, {"Package = TO-92, SOT-23", "Vceo (V) >= 60"});
  // Makes sure the second package really adds devices. If it added none, a page that used only the
  // first ticked value would pass the count below.
  ASSERT_GT(rows.size(), Selected(5, {"Package = TO-92", "Vceo (V) >= 60"}).size());
  EXPECT_TRUE(Has(
      r.body, "<strong>" + std::to_string(rows.size()) + "</strong> devices pass the criteria"));
  EXPECT_TRUE(Has(r.body, "name=\"c2\" value=\"TO-92\" checked>"));
  EXPECT_TRUE(Has(r.body, "name=\"c2\" value=\"SOT-23\" checked>"));
  EXPECT_FALSE(Has(r.body, "name=\"c2\" value=\"TO-18\" checked>"));
  // One chip per ticked value and per filled field; each link drops its
  // own value and the page, nothing else.
  const std::string chips = r.body.substr(r.body.find("<ul class=\"chips\""));
  // Each expected link is the whole address with one thing taken out. Removing TO-92 leaves
  // c2=SOT-23, min10 and sort; page=2 is gone from each of them, since the longer list has other
  // pages.
  for (const auto& [words, href] : std::vector<std::pair<std::string, std::string>>{
           {"Package: TO-92", "/table?t&#61;5&amp;c2&#61;SOT-23&amp;min10&#61;60&amp;sort&#61;3"},
           {"Package: SOT-23", "/table?t&#61;5&amp;c2&#61;TO-92&amp;min10&#61;60&amp;sort&#61;3"},
           {"Vceo (V) at least 60",
            "/table?t&#61;5&amp;c2&#61;TO-92&amp;c2&#61;SOT-23&amp;sort&#61;3"},
           {"Clear all", "/table?t&#61;5&amp;sort&#61;3"}}) {
    EXPECT_TRUE(Has(chips, "href=\"" + href + "\">" + words)) << words << "\n" << chips;
  }
}

// The part number cell holds the number alone; its footnote letters stand
// in the Notes column beside it, as the API gives them apart, and the key
// under the table says what each letter used means.
TEST_F(SamplePages, FootnoteMarksStandInTheirOwnColumnWithAKey) {
  const PageResponse r = Get("/table", {{"t", "5"}});
  ASSERT_EQ(r.status, 200);
  nlohmann::json typed;
  // The expected numbers and letters come from the typed records of the first 50 devices, which
  // are the ones on the first page. Taking begin() + 50 relies on the table having at least that
  // many rows.
  ASSERT_TRUE(db_->Run([&] {
    const std::vector<int> rows = Selected(5, {});
    typed = query::TypedRows(*db_, 5, std::vector<int>(rows.begin(), rows.begin() + 50));
  }));
  static const std::regex kCells(
      "<td class=\"part\"><a [^>]*>([^<]*)</a></td><td class=\"marks\">([^<]*)</td>");
  std::size_t i = 0, marked = 0;
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), kCells);
       it != std::sregex_iterator(); ++it, ++i) {
    // Stops before the index can run past the typed records, in case the page shows more rows than
    // expected.
    ASSERT_LT(i, typed.size());
    EXPECT_EQ((*it)[1].str(), typed[i]["part_number"].get<std::string>());
    std::string letters;
    // A field without footnotes has no entry under marks, so its presence is tested first. Several
    // letters are joined without a separator, in the order the record gives them.
    if (typed[i]["marks"].contains("part_number"))
      for (const auto& m : typed[i]["marks"]["part_number"]) letters += m.get<std::string>();
    EXPECT_EQ((*it)[2].str(), letters) << (*it)[1];
    marked += letters.empty() ? 0 : 1;
  }
  // Both counts guard the loop above: the pattern must have matched a full page of 50 rows, and at
  // least one of them must carry a letter, or an empty Notes column would pass.
  EXPECT_EQ(i, 50u);
  EXPECT_GT(marked, 0u);
  EXPECT_TRUE(Has(r.body, "<th scope=\"col\" class=\"marks\">Notes</th>"));
  EXPECT_TRUE(Has(r.body, "<dt>a</dt><dd>Preferred device: stocked in depth</dd>"));
}

// The chooser's columns are in the address: only they are shown (the part
// number always), links keep the choice, and a choice of every column is
// no choice.
TEST_F(SamplePages, ColumnChooserShowsTheChosenColumnsAndKeepsThemInLinks) {
  // cols=1 says that a choice was made and each col names one chosen column. Column 99 does not
  // exist; it is dropped without an error and does not appear in the sort link checked below.
  const PageResponse r = Get("/table", {{"t", "5"}, {"cols", "1"}, {"col", "3"}, {"col", "99"}});
  ASSERT_EQ(r.status, 200);
  const std::size_t head = r.body.find("<thead>");
  const std::string heading = r.body.substr(head, r.body.find("</thead>", head) - head);
  EXPECT_EQ(Count(heading, "<th scope=\"col\""), 4) << heading;  // compare, device, notes, Vceo
  EXPECT_TRUE(Has(heading, "Vceo (V)"));
  EXPECT_FALSE(Has(heading, "Package"));
  EXPECT_TRUE(Has(heading, "href=\"/table?t&#61;5&amp;cols&#61;1&amp;col&#61;3&amp;sort&#61;3\""))
      << heading;
  EXPECT_TRUE(Has(r.body, "id=\"col-3\" name=\"col\" value=\"3\" checked>"));
  EXPECT_TRUE(Has(r.body, "id=\"col-2\" name=\"col\" value=\"2\">"));
  // Every row has as many cells as the heading.
  const std::size_t row = r.body.find("<tr><td class=\"pick\">");
  const std::string first = r.body.substr(row, r.body.find("</tr>", row) - row);
  EXPECT_EQ(Count(first, "<td"), 4) << first;

  // Columns 1 to 12 are all the choosable ones, and the part number is not among them because it
  // cannot be hidden. With all twelve chosen the links drop cols=1, the same address as with no
  // choice.
  Params every{{"t", "5"}, {"cols", "1"}};
  for (int c = 1; c < 13; ++c) every.emplace("col", std::to_string(c));
  const PageResponse all = Get("/table", every);
  EXPECT_FALSE(Has(all.body, "cols&#61;1")) << "every column chosen is the default";
  EXPECT_GT(Count(all.body, "<th scope=\"col\""), 12);
}

// The CSV download holds every matching row (not one page), in the page's
// order and columns, after lines naming the table, the criteria and the
// database's edition; part numbers without letters, numbers bare.
TEST_F(SamplePages, CsvDownloadHoldsEveryMatchingRowAndWhatItIs) {
  // Two parameters are there to be left unused. page=2 must not cut the download, and 1.2.3 is no
  // number, so that filter is reported in a "Not applied" line and not used for the rows.
  const PageResponse r = Get("/table.csv", {{"t", "5"},
                                            {"c2", "TO-92"},
                                            {"c2", "SOT-23"},
                                            {"max15", "1.2.3"},
                                            {"cols", "1"},
                                            {"col", "3"},
                                            {"page", "2"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.contentType, "text/csv; charset=utf-8");
  EXPECT_EQ(r.disposition, "attachment; filename=\"orvelt-table-5.csv\"");
  const std::vector<int> rows = Selected(5, {"Package = TO-92, SOT-23"});
  // With more than 50 matches, a download that held only one page could not reach the row count
  // checked below.
  ASSERT_GT(rows.size(), 50u);
  std::vector<std::string> lines;
  // Splits at CR LF and steps over both characters. Text after the last line end is not collected,
  // so the final row is counted only if it is ended like the others.
  for (std::size_t from = 0, end; (end = r.body.find("\r\n", from)) != std::string::npos;
       from = end + 2)
    lines.push_back(r.body.substr(from, end - from));
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Table,5 Small-Signal Bipolar Transistors");
  // The criteria and the edition contain commas, so these fields stand in quotes; the table's name
  // has none and stands bare.
  EXPECT_EQ(lines[1], "Criteria,\"Package is TO-92, SOT-23\"");
  EXPECT_EQ(lines[2], "Database,\"Orvelt Semiconductor product database, edition 2.00\"");
  EXPECT_EQ(lines[3], "Devices," + std::to_string(rows.size()));
  EXPECT_EQ(lines[4].rfind("Not applied,Pd (mW) at most 1.2.3: ", 0), 0u) << lines[4];
  // The heading is searched for because the number of lines in front of it depends on what there
  // is to say about the list. If it is missing, the position equals the number of lines, and the
  // next check stops the test.
  const std::size_t heading =
      std::find(lines.begin(), lines.end(), "Device,Notes,Vceo (V)") - lines.begin();
  ASSERT_LT(heading, lines.size());
  ASSERT_EQ(lines.size() - heading - 1, rows.size());
  nlohmann::json typed;
  std::vector<query::TypedField> schema;
  ASSERT_TRUE(db_->Run([&] {
    typed = query::TypedRows(*db_, 5, rows);
    schema = query::FieldSchema(*db_);
  }));
  std::size_t otherMarks = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Every field's letters, the part number's bare, the others' named.
    std::string letters;
    // Goes through the fields in the order of the schema. Letters of the part number stand alone
    // and those of another field follow its label, with a semicolon between the groups, so a part
    // with letter a and a field X with letter b would give "a; X: b".
    for (const query::TypedField& f : schema) {
      if (!typed[i]["marks"].contains(f.key)) continue;
      std::string these;
      for (const auto& m : typed[i]["marks"][f.key]) these += m.get<std::string>();
      otherMarks += f.key == "part_number" ? 0 : 1;
      letters +=
          (letters.empty() ? "" : "; ") + (f.key == "part_number" ? these : f.label + ": " + these);
    }
    const double vceo = typed[i]["values"]["vceo_v"].get<double>();
    char number[32];
    // The shortest plain form of the number, so 40.0 has to appear as 40, with no unit and no
    // trailing zeros.
    std::snprintf(number, sizeof number, "%g", vceo);
    EXPECT_EQ(lines[heading + 1 + i],
              typed[i]["part_number"].get<std::string>() + "," + letters + "," + number);
  }
  // Makes sure that at least one device has letters on a field other than the part number, or the
  // labelled form above would go untested.
  EXPECT_GT(otherMarks, 0u);
  // A category page has no rows to give.
  EXPECT_EQ(Get("/table.xlsx", {{"t", "1"}}).status, 404);
}

// Reads the row numbers out of the compare boxes, in the order of the page. The pattern is written
// for table 5, so boxes of another table give nothing.
std::vector<int> ShownRows(const std::string& body) {
  std::vector<int> shown;
  static const std::regex kRow("name=\"d\" value=\"5-(\\d+)\"");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), kRow); it != std::sregex_iterator();
       ++it) {
    shown.push_back(std::stoi((*it)[1]));
  }
  return shown;
}

// One request together with what select would be asked for the same filters. The list of bad
// fields holds the names of the inputs that must show an error; when it is empty, the words are
// not looked at and the page must show no error at all.
struct RangeCase {
  const char* name;
  Params params;
  std::vector<std::string> wheres;  // what select applies for them
  std::vector<std::string> badFields;
  const char* words;  // beside the first bad field
};

// Every number column takes a minimum and a maximum, typed with units; a
// value that cannot be read is said beside its field and left out, and the
// count says what was applied.
TEST_F(SamplePages, RangesOfNumbersAndValuesThatCannotBeRead) {
  // Columns of table 5: 10 Vceo (V), 11 Ic (mA), 15 Pd (mW).
  const RangeCase cases[] = {
      {"min and max",
       {{"t", "5"}, {"min11", "0.1 A"}, {"max11", "500"}},
       {"Ic (mA) >= 0.1 A", "Ic (mA) <= 500"},
       {},
       ""},
      {"old address", {{"t", "5"}, {"c3", "80"}}, {"Vceo (V) >= 80"}, {}, ""},
      {"max where the guide takes min",
       {{"t", "5"}, {"max10", "45"}, {"max15", "0,5 W"}},
       {"Vceo (V) <= 45", "Pd (mW) <= 0,5 W"},
       {},
       ""},
      {"bad number",
       {{"t", "5"}, {"min10", "1.2.3"}, {"max15", "350"}},
       {"Pd (mW) <= 350"},
       {"min10"},
       "&#39;1.2.3&#39; is not a number (more than one decimal mark)"},
      {"wrong unit",
       {{"t", "5"}, {"min11", "5 V"}},
       {},
       {"min11"},
       "is in V, but the column is in mA"},
      {"bad pick",
       {{"t", "5"}, {"c2", "NO-SUCH"}, {"min10", "80"}},
       {"Vceo (V) >= 80"},
       {"c2"},
       "is none of the values"},
  };
  // The cases also cover how numbers are written: 0.1 A against a column in mA stands for 100 mA,
  // and 0,5 W with a decimal comma against mW for 500 mW. Each filter is given to select with the
  // same text as to the page.
  for (const RangeCase& c : cases) {
    const PageResponse r = Get("/table", c.params);
    ASSERT_EQ(r.status, 200) << c.name;
    // A filter that cannot be read is missing from the wheres, so in the wrong unit case the list
    // is empty and the whole table is expected.
    const std::vector<int> rows = Selected(5, c.wheres);
    const std::vector<int> shown = ShownRows(r.body);
    // The page shows at most the first 50 rows while the count above the table covers all of them,
    // so the rows are compared only up to 50. The smaller of the two numbers keeps the range
    // inside the vector.
    EXPECT_EQ(shown, std::vector<int>(rows.begin(),
                                      rows.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min<std::size_t>(rows.size(), 50))))
        << c.name;
    EXPECT_TRUE(Has(r.body, "<strong>" + std::to_string(rows.size()) + "</strong> devices"))
        << c.name;
    for (const std::string& field : c.badFields) {
      // The message needs an id and the input has to point to it; with only one of the two, a
      // screen reader would not read the message together with its field.
      EXPECT_TRUE(Has(r.body, "id=\"" + field + "-error\"")) << c.name;
      EXPECT_TRUE(Has(r.body, "aria-describedby=\"" + field + "-error\"")) << c.name;
    }
    if (!c.badFields.empty()) {
      EXPECT_TRUE(Has(r.body, c.words)) << c.name;
      // Each bad case has exactly one field that cannot be read, so the number in this sentence is
      // fixed at 1.
      EXPECT_TRUE(Has(r.body, "1 filter is not applied")) << c.name;
    } else {
      EXPECT_FALSE(Has(r.body, "field-error")) << c.name;
    }
  }
}

TEST_F(SamplePages, SmallTableIsListedWholeWithoutFilters) {
  // Table 28 holds 14 devices: the guide lists it whole.
  const PageResponse r = Get("/table", {{"t", "28"}, {"c1", "5"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "This table is listed whole; it takes no criteria."));
  EXPECT_FALSE(Has(r.body, "id=\"c1\""));
  EXPECT_FALSE(Has(r.body, "role=\"alert\""));
  EXPECT_EQ(Count(r.body, "name=\"d\""), 14);
}

TEST_F(SamplePages, SortingByANumericColumnOrdersByValue) {
  // Column 3 is Vceo (V), after Device, Notes, Polarity, Package; descending.
  const PageResponse r = Get("/table", {{"t", "5"}, {"sort", "3"}, {"dir", "desc"}});
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "aria-sort=\"descending\""));
  // Skips the compare box and then the four cells Device, Notes, Polarity and Package, so the
  // captured cell is Vceo. It is the fifth cell but sort column 3, because Device is column 0 and
  // Notes has no number of its own.
  static const std::regex kRow(
      "<tr><td class=\"pick\"><input[^\n]*?</td>(?:<td[^>]*>[^\n]*?</td>){4}<td>([^<]*)</td>");
  std::vector<double> values;
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), kRow);
       it != std::sregex_iterator(); ++it) {
    values.push_back(std::stod((*it)[1]));
  }
  ASSERT_EQ(values.size(), 50u);  // the first page
  // Read backwards, the values must not fall, which means that they do not rise from the top down;
  // equal neighbours are allowed. They are compared as numbers, since as text 80 would come after
  // 160.
  EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()))
      << values.front() << " .. " << values.back();
}

TEST_F(SamplePages, PagesHoldFiftyRowsAndLinkOnKeepingTheState) {
  // 225 devices at 50 to a page make five pages, the last with 225 - 200 = 25 rows.
  const PageResponse first = Get("/table", {{"t", "5"}, {"sort", "3"}});
  EXPECT_EQ(Count(first.body, "name=\"d\""), 50);
  EXPECT_TRUE(Has(first.body, "Page 1 of 5"));
  EXPECT_TRUE(Has(first.body, "href=\"/table?t&#61;5&amp;sort&#61;3&amp;page&#61;2\">Next"))
      << first.body;
  const PageResponse last = Get("/table", {{"t", "5"}, {"page", "5"}});
  EXPECT_EQ(Count(last.body, "name=\"d\""), 225 - 200);
  // A page past the end (a link from before the filters narrowed the list)
  // shows the last; one that is no page number, the first.
  const PageResponse past = Get("/table", {{"t", "5"}, {"page", "9"}});
  EXPECT_TRUE(Has(past.body, "Page 5 of 5"));
  EXPECT_EQ(Count(past.body, "name=\"d\""), 225 - 200);
  // A sign, a zero, a letter, a leading blank and a number too large for an integer are not taken
  // as page numbers and give page 1. Leading zeros are accepted, so 0003 is page 3.
  for (const char* page : {"+2", "0", "x", " 2", "99999999999999999999"}) {
    EXPECT_TRUE(Has(Get("/table", {{"t", "5"}, {"page", page}}).body, "Page 1 of 5")) << page;
  }
  EXPECT_TRUE(Has(Get("/table", {{"t", "5"}, {"page", "0003"}}).body, "Page 3 of 5"));
}

TEST_F(SamplePages, CategoryTableShowsItsCategoryPage) {
  // Table 1 is a heading that groups other tables. Its stored page is shown as preformatted text,
  // and there are no devices to tick.
  const PageResponse r = Get("/table", {{"t", "1"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Has(r.body, "<pre class=\"page\">"));
  EXPECT_FALSE(Has(r.body, "name=\"d\""));
}

TEST_F(SamplePages, CompareMarksTheFieldsThatDiffer) {
  const PageResponse r = Get("/compare", {{"d", "5-1"}, {"d", "5-2"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_GT(Count(r.body, "data-differs"), 0);
  // The table's name is no field, and the material of two silicon devices
  // is the same.
  const std::size_t material = r.body.find(">Material");
  ASSERT_NE(material, std::string::npos);
  const std::size_t rowStart = r.body.rfind("<tr", material);
  EXPECT_FALSE(Has(r.body.substr(rowStart, material - rowStart), "differs"));
  // The part numbers always differ.
  const std::size_t device = r.body.find(">Device");
  EXPECT_TRUE(Has(r.body.substr(r.body.rfind("<tr", device), device - r.body.rfind("<tr", device)),
                  "differs"));
}

TEST_F(SamplePages, CompareTakesTwoToSixDevices) {
  struct Case {
    const char* name;
    Params params;
    int status;
  };
  // Seven is one more than allowed. The name d is repeated for each device, so the parameters have
  // to keep repeated names.
  Params seven;
  for (int i = 1; i <= 7; ++i) seven.emplace("d", "5-" + std::to_string(i));
  // A device is written as table and row, so "5" alone is incomplete. The last case is the good
  // one: devices of different tables may be compared, here from tables 5 and 8.
  const Case cases[] = {
      {"one", {{"d", "5-1"}}, 400},
      {"seven", seven, 400},
      {"row past the table", {{"d", "5-1"}, {"d", "5-999"}}, 400},
      {"no row", {{"d", "5-1"}, {"d", "5"}}, 400},
      {"category table", {{"d", "1-1"}, {"d", "1-2"}}, 400},
      {"two tables", {{"d", "5-1"}, {"d", "8-1"}}, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("/compare", c.params).status, c.status) << c.name;
}

TEST_F(SamplePages, ScatterPlotLinksEveryPlottedDevice) {
  // Vceo (V) (3) across, Ic (mA) (4) up, on the filtered rows.
  const PageResponse r = Get("/table", {{"t", "5"}, {"c3", "80"}, {"x", "3"}, {"y", "4"}});
  ASSERT_EQ(r.status, 200);
  // As many circles as selected rows means that each device passing this filter has a number in
  // both columns; a device without one could not be placed.
  const std::size_t rows = Selected(5, {"Vceo (V) >= 80"}).size();
  EXPECT_EQ(Count(r.body, "<circle"), static_cast<int>(rows));
  EXPECT_TRUE(
      Has(r.body, std::to_string(rows) + " of " + std::to_string(rows) + " devices plotted"));
  // The links are counted inside the drawing only, because the table below it links to the same
  // devices and would add to the count.
  const std::string svg =
      r.body.substr(r.body.find("<svg"), r.body.find("</svg>") - r.body.find("<svg"));
  EXPECT_EQ(Count(svg, "<a href=\"/device?table&#61;5&amp;row&#61;"), static_cast<int>(rows));
  // A text column is not offered for the plot.
  EXPECT_FALSE(Has(Get("/table", {{"t", "5"}, {"x", "2"}, {"y", "4"}}).body, "<circle"));
  // One tab stop for the points: none of the links takes one, the list names
  // each point.
  EXPECT_EQ(Count(svg, "tabindex=\"-1\""), static_cast<int>(rows));
  EXPECT_EQ(Count(svg, "<title>"), static_cast<int>(rows));
  EXPECT_EQ(Count(r.body, "role=\"listbox\" tabindex=\"0\""), 1);
}

TEST_F(SamplePages, ChartScaleIsKeptInTheAddressAndBoxFillsRealFields) {
  struct Case {
    const char* xscale;
    const char* shown;  // the x axis's data
    bool kept;
  };
  // Only log and linear are kept in the links. An empty or unknown word is treated as not given:
  // the page chooses the scale itself, which is linear for this column, and does not pass the word
  // on.
  for (const Case& c : {Case{"log", " log\"", true}, Case{"linear", " linear\"", true},
                        Case{"", " linear\"", false}, Case{"sideways", " linear\"", false}}) {
    const PageResponse r =
        Get("/table", {{"t", "5"}, {"x", "3"}, {"y", "4"}, {"xscale", c.xscale}});
    ASSERT_EQ(r.status, 200) << c.xscale;
    // The attribute holds the two ends of the axis and then the scale. The 8 is the length of the
    // attribute's name with its opening quote, and the closing quote is kept in the piece so that
    // the scale must be the last word.
    const std::size_t at = r.body.find("data-x=\"");
    ASSERT_NE(at, std::string::npos) << c.xscale;
    EXPECT_NE(r.body.substr(at, r.body.find('"', at + 8) - at + 1).find(c.shown), std::string::npos)
        << c.xscale;
    // Sorting keeps the scale asked for.
    EXPECT_EQ(Has(r.body, "xscale&#61;" + std::string(c.xscale)), c.kept) << c.xscale;
    // The fields a dragged box fills are the page's own range fields.
    for (const char* data : {"data-x-min=\"", "data-x-max=\"", "data-y-min=\"", "data-y-max=\""}) {
      const std::size_t d = r.body.find(data);
      ASSERT_NE(d, std::string::npos) << data;
      const std::size_t from = d + std::string(data).size();
      const std::string field = r.body.substr(from, r.body.find('"', from) - from);
      EXPECT_TRUE(Has(r.body, "<input type=\"text\" inputmode=\"decimal\" id=\"" + field + "\""))
          << field;
    }
  }
  // Asked for log on a column with values below zero: drawn linear, and said.
  const PageResponse below =
      Get("/table", {{"t", "41"}, {"x", "4"}, {"y", "3"}, {"yscale", "log"}});
  ASSERT_EQ(below.status, 200);
  EXPECT_TRUE(Has(below.body, " linear\" data-y-min="));
  EXPECT_TRUE(
      Has(below.body, "Vout (V) is drawn linear: a log scale needs every value above zero."));
}

TEST_F(SamplePages, InformationListsAndSalesOffices) {
  const PageResponse index = Get("/info");
  EXPECT_EQ(Count(index.body, "href=\"/info?list="), 5);
  // The lists are numbered 1 to 5, the areas 1 to 50 and the regions from 1. The tests ask for one
  // past the end, 6 and 51, and for region 0, which must not be taken for "no region given".
  for (int list = 1; list <= 5; ++list)
    EXPECT_EQ(Get("/info", {{"list", std::to_string(list)}}).status, 200) << list;
  EXPECT_EQ(Get("/info", {{"list", "6"}}).status, 404);

  const PageResponse offices = Get("/offices");
  EXPECT_EQ(Count(offices.body, "href=\"/offices?area="), 50);
  EXPECT_EQ(Count(offices.body, "href=\"/offices?region="), 5);
  const PageResponse area = Get("/offices", {{"area", "1"}});
  EXPECT_EQ(area.status, 200);
  EXPECT_TRUE(Has(area.body, "<pre class=\"page\">"));
  EXPECT_EQ(Get("/offices", {{"area", "51"}}).status, 404);
  EXPECT_EQ(Get("/offices", {{"region", "0"}}).status, 404);
}

// Sends the bill of materials form. Fields and file contents are given apart because the page
// accepts the lines either way: pasted as csv or uploaded as file. No upload store is passed.
PageResponse Post(query::QueryDatabase& db, const Params& params,
                  const std::map<std::string, std::string>& files = {}) {
  PageRequest request;
  request.method = "POST";
  request.path = "/bom";
  request.params = params;
  request.files = files;
  return Answer(db, request);
}

// A bill of materials as a spreadsheet saves it: byte-order mark, CR LF,
// a quoted field with a comma, the part number in the middle.
constexpr char kSpreadsheetBom[] =
    "\xEF\xBB\xBFQty,Part Number,Ref\r\n2,2N2222,\"Q1, "
    "Q2\"\r\n1,OVM2222A,Q3\r\n5,QQ#1,R1\r\n3,,R2\r\n";

// The page ranks the closest numbers of at most 1000 misses and says so.
TEST_F(SamplePages, ABomWithMoreMissesThanAreRankedSaysHowManyGotNone) {
  // Makes 1003 different numbers that are not in the database, 3 more than the page ranks. The
  // check is on the sentence that tells how many went without.
  std::string list;
  for (int i = 0; i < 1003; ++i) list += "2N2222AT" + std::to_string(i) + "\n";
  const PageResponse r = Post(*db_, {}, {{"file", list}});
  ASSERT_EQ(r.status, 200) << r.body.substr(r.body.find("<main"), 800);
  EXPECT_TRUE(Has(r.body,
                  "<dt>Suggestions limited</dt><dd>3 misses past the first 1000 were "
                  "given no suggestions</dd>"))
      << r.body.substr(0, 3000);
  // The other side of the limit: with two misses the page must not mention it.
  const PageResponse few = Post(*db_, {{"csv", "2N2222AT1\n2N2222AT2\n"}});
  EXPECT_FALSE(Has(few.body, "Suggestions limited"));
}

TEST_F(SamplePages, UploadedBillOfMaterialsIsReportedLineByLine) {
  // The store has to be passed in for the page to keep the upload and hand out a token. It lives
  // in this test, so it outlasts the call that fills it.
  BomUploads uploads;
  PageRequest request;
  request.method = "POST";
  request.path = "/bom";
  request.files = {{"file", kSpreadsheetBom}};
  const PageResponse r = Answer(*db_, request, &uploads);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(Has(r.body, "<th scope=\"col\">Part Number</th>"));
  // Each line: its number, the input's cells as read, then its answer.
  auto line = [&](int n) {
    // Finds the table row by its id and returns what is inside. A dot does not match a line break,
    // so the match cannot run on into the next row. A line that is missing gives an empty text,
    // and the checks on it then fail.
    std::smatch m;
    const std::regex row("<tr [^>]*id=\"line-" + std::to_string(n) + "\"[^>]*>(.*)</tr>");
    return std::regex_search(r.body, m, row) ? m[1].str() : std::string();
  };
  EXPECT_TRUE(Has(line(2), "</td><td>2</td><td>2</td><td>2N2222</td><td>Q1, Q2</td>")) << r.body;
  EXPECT_TRUE(Has(line(2), "<td>replacement</td>"));
  EXPECT_TRUE(Has(line(3), "</td><td>3</td><td>1</td><td>OVM2222A</td><td>Q3</td>"));
  EXPECT_TRUE(Has(line(3), "<td>maker</td>"));
  EXPECT_TRUE(Has(line(4), "<td>QQ#1</td><td>R1</td>"));
  EXPECT_TRUE(Has(line(4), "<td>not-found</td>"));
  EXPECT_TRUE(Has(line(5), "<td>R2</td>"));
  EXPECT_TRUE(Has(line(5), "<td>empty</td>"));
  // The sum has to match the four lines: 1 + 1 + 0 + 1 + 0 + 1 = 4. Kinds that do not occur are
  // named with a zero.
  EXPECT_TRUE(Has(r.body,
                  "4 lines read: 1 maker, 1 replacement, 0 suggested, 1 not found, 0 no "
                  "replacement, 1 empty."));
  // The replacement links to its page through the competitor's number.
  EXPECT_TRUE(Has(r.body, "&amp;via&#61;2N2222\">OVM2222A</a>"));
  // The downloads name the kept upload by a token: it is neither sent back
  // nor put in a box.
  EXPECT_TRUE(std::regex_search(r.body, std::regex("name=\"token\" value=\"[0-9a-f]{32}\"")));
  EXPECT_FALSE(Has(r.body, "77u/UXR5"));
  EXPECT_FALSE(Has(r.body, "<textarea"));
}

TEST_F(SamplePages, PastedLinesGiveTheCommandsCsvAndAWorkbook) {
  const std::string pasted = "2N2222\nLM741CN\nOVM2222A\n";
  const PageResponse csv = Post(*db_, {{"csv", pasted}, {"format", "csv"}});
  ASSERT_EQ(csv.status, 200) << csv.body;
  EXPECT_EQ(csv.contentType, "text/csv; charset=utf-8");
  EXPECT_EQ(csv.disposition, "attachment; filename=\"bom-report.csv\"");
  // Runs the command line program on the same three lines and compares the two reports byte for
  // byte. The page and the command must therefore stay alike in columns, order and quoting; a
  // change to one of them alone fails here.
  dbbuild::testing::TempDir dir;
  dbbuild::testing::WriteFile(dir / "in.csv", pasted);
  const std::string command = std::string(ORVELT_EXE) + " bom --format csv --data " +
                              ORVELT_BINARY_DIR + "/ORVELT " + (dir / "in.csv") + " > " +
                              (dir / "out.csv") + " 2>/dev/null";
  std::system(command.c_str());
  EXPECT_EQ(csv.body, dbbuild::testing::ReadFile(dir / "out.csv"));
  // 2N2222 has a replacement and OVM2222A is the maker's own, so it is LM741CN that brings the
  // word "suggested" into the report.
  EXPECT_TRUE(Has(csv.body, "suggested"));

  const PageResponse book = Post(*db_, {{"csv", pasted}, {"format", "xlsx"}});
  ASSERT_EQ(book.status, 200);
  EXPECT_EQ(book.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The workbook is checked only by its first two bytes, its type and its file name; the cells
  // inside are not read.
  EXPECT_EQ(book.body.substr(0, 2), "PK");  // a zip container
  EXPECT_EQ(book.disposition, "attachment; filename=\"bom-report.xlsx\"");
}

TEST_F(SamplePages, BillOfMaterialsThatCannotBeReadSaysWhyAndKeepsTheLines) {
  struct Case {
    const char* name;
    Params params;
    const char* says;
  };
  // Blank lines count as nothing given. The second case names a column that the heading does not
  // have, the third asks for a report format that is not offered. Each is the user's mistake,
  // hence 400 with a sentence that says what to change.
  const Case cases[] = {
      {"nothing given", {{"csv", "  \n"}}, "Choose a file or paste the lines first."},
      {"no such column",
       {{"csv", "Qty,Part Number\n1,2N2222\n"}, {"column", "MPN"}},
       "Part Number"},
      {"unknown format", {{"csv", "2N2222\n"}, {"format", "pdf"}}, "csv or xlsx"},
  };
  for (const Case& c : cases) {
    const PageResponse r = Post(*db_, c.params);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_TRUE(Has(r.body, c.says)) << c.name << "\n" << r.body;
    EXPECT_FALSE(Has(r.body, "/tmp/")) << c.name;  // the scratch file is no name the user knows
  }
  // The pasted lines come back in the box, so the user can correct them and need not paste again.
  // The index picks the "no such column" case, so new cases belong after it.
  EXPECT_TRUE(Has(Post(*db_, cases[1].params).body, "Qty,Part Number\n1,2N2222\n</textarea>"));
}

// Reads a PNG back into its rows of bytes.
std::vector<std::string> PngRows(const std::string& png, int& width, int& height) {
  // libpng's simplified reader wants a zeroed structure with the version filled in before the
  // first call. If either step of reading fails, the result is an empty list, and width and height
  // keep the values of the caller.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::string> rows;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return rows;
  // The format is set between the two calls and asks for one grey byte per pixel, whatever depth
  // the file uses. The buffer size follows from it, so it must be computed afterwards.
  image.format = PNG_FORMAT_GRAY;
  std::string pixels(PNG_IMAGE_SIZE(image), '\0');
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return rows;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  // With a row stride of 0 the rows lie one after another without gaps, so row y starts at y *
  // width.
  for (int y = 0; y < height; ++y)
    rows.push_back(
        pixels.substr(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width)));
  return rows;
}

TEST_F(SamplePages, SplashPictureIsThePictureTheStartUpDraws) {
  const PageResponse r = Get("/splash.png");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "image/png");
  int width = 0, height = 0;
  const std::vector<std::string> rows = PngRows(r.body, width, height);
  ASSERT_EQ(width, kSplashWidth);
  ASSERT_EQ(height, kSplashHeight);
  // The picture is unpacked a second time with the decoder of the start-up screen, into a buffer
  // laid out like the screen memory, and is then compared with the PNG pixel by pixel.
  std::array<std::uint8_t, 0x4000> memory{};
  DecodeSplashPicture(db_->SplashPicture(), memory);
  int lit = 0, mismatched = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Eight pixels share a byte, the leftmost in the highest bit. For x = 10 that is the second
      // byte of the line and bit 7 - 2 = 5. Where line y starts is left to Mode6Offset, since the
      // lines need not follow one another in memory.
      const bool on = (memory[Mode6Offset(y, x / 8)] >> (7 - x % 8)) & 1;
      lit += on ? 1 : 0;
      // Differences are added up and checked once at the end; an expectation for each pixel could
      // flood the output with many thousands of messages.
      mismatched +=
          on != (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != 0) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 1000);  // the picture is not blank
  EXPECT_EQ(mismatched, 0);
}

TEST_F(SamplePages, AssetsAreServedByNameOnly) {
  const PageResponse css = Get("/assets/page.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.contentType, "text/css; charset=utf-8");
  EXPECT_TRUE(Has(css.body, "@media print"));
  EXPECT_EQ(Get("/assets/page.js").contentType, "text/javascript; charset=utf-8");
  // Only the exact names are known. A path that climbs out of the folder, an empty name, a slash
  // at the end and capitals each get the same 404 as a path that does not exist.
  for (const char* path : {"/assets/../CMakeLists.txt", "/assets/", "/assets/page.css/",
                           "/assets/PAGE.CSS", "/nothing"}) {
    EXPECT_EQ(Get(path).status, 404) << path;
  }
}

// The policy allows no inline script and no inline style: no page may
// carry a script body, a style attribute or an event handler attribute.
TEST_F(SamplePages, NoPageCarriesInlineScriptOrStyle) {
  // One address for each kind of page, and three for the search: a number found, a part of a
  // number and a number found nowhere, since each of these draws a different body. The table
  // appears with a chart and as a category.
  const std::vector<std::pair<std::string, Params>> pages = {
      {"/", {}},
      {"/families", {}},
      {"/search", {{"q", "2N2222"}}},
      {"/search", {{"q", "2N22"}}},
      {"/search", {{"q", "QQ#1"}}},
      {"/table", {{"t", "5"}, {"c2", "TO-92"}, {"x", "3"}, {"y", "4"}}},
      {"/table", {{"t", "1"}}},
      {"/compare", {{"d", "5-1"}, {"d", "5-2"}}},
      {"/bom", {}},
      {"/info", {{"list", "3"}}},
      {"/offices", {{"area", "2"}}},
  };
  // Looks for a script tag without a src, a style element, a style attribute, and an attribute
  // starting with "on". The attributes need white space in front, so a longer name that merely
  // ends in style is not taken for one.
  static const std::regex kInline("<script(?![^>]*\\bsrc=)|<style|\\sstyle=|\\son[a-z]+=",
                                  std::regex::icase);
  for (const auto& [path, params] : pages) {
    const PageResponse r = Get(path, params);
    EXPECT_FALSE(std::regex_search(r.body, kInline)) << path;
    EXPECT_TRUE(Has(r.body, "<script src=\"/assets/page.js\" defer></script>")) << path;
  }
}

// The pages as the server routes them: methods, types, uploads.
TEST_F(SamplePages, ServerRoutesEveryPage) {
  // The other tests put the routes on a router of their own; this one opens a real server with one
  // worker, so its own router, error pages and engines take part.
  WebServer server({.baseName = std::string(ORVELT_BINARY_DIR) + "/ORVELT", .threads = 1});
  std::string error;
  ASSERT_TRUE(server.Open(error)) << error;
  auto ask = [&](const std::string& method, const std::string& path, const Params& params = {}) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    for (const auto& [name, value] : params) request.params.emplace(name, value);
    httplib::Response response;
    server.Routes().Handle(request, response);
    return response;
  };
  // Holds the parameters without which a page would not answer 200. A new GET route that needs
  // some must be added here, and one that is not HTML also in the table of types below.
  const std::map<std::string, Params> needs = {
      {"/search", {{"q", "2N2222"}}}, {"/device", {{"table", "5"}, {"row", "1"}}},
      {"/table", {{"t", "5"}}},       {"/table.csv", {{"t", "5"}}},
      {"/table.xlsx", {{"t", "5"}}},  {"/compare", {{"d", "5-1"}, {"d", "5-2"}}}};
  const std::map<std::string, std::string> types = {
      {"/splash.png", "image/png"},
      {"/table.csv", "text/csv; charset=utf-8"},
      {"/table.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  // Goes through the server's own list of routes, so a page added later is tested without a change
  // here. Routes with other methods are passed over; the upload is tested at the end.
  for (const PageRoute& page : PageRoutes()) {
    if (page.method != "GET") continue;
    // The pattern's escaped dots are plain dots in a path.
    std::string path;
    // Turns the pattern of a route into a path that can be asked for by leaving out the
    // backslashes, which suffices for patterns whose only special characters are escaped dots.
    for (char c : page.path)
      if (c != '\\') path += c;
    const httplib::Response r =
        ask("GET", path, needs.count(path) != 0 ? needs.at(path) : Params{});
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.get_header_value("Content-Type"),
              types.count(path) != 0 ? types.at(path) : "text/html; charset=utf-8")
        << path;
  }
  // What the router answers itself is a page where a browser asks, JSON
  // under /api/.
  struct RouteError {
    const char* method;
    const char* path;
    int status;
    bool json;
  };
  // A known path with the wrong method gives 405, an unknown path 404. Whether the body is JSON
  // depends only on the path beginning with /api/, also when nothing is registered there.
  for (const RouteError& e :
       {RouteError{"POST", "/table", 405, false}, RouteError{"GET", "/favicon.ico", 404, false},
        RouteError{"GET", "/robots.txt", 404, false}, RouteError{"GET", "/tables/5", 404, false},
        RouteError{"GET", "/api/nothing", 404, true},
        RouteError{"POST", "/api/families", 405, true}}) {
    const httplib::Response r = ask(e.method, e.path, {});
    EXPECT_EQ(r.status, e.status) << e.path;
    EXPECT_EQ(r.get_header_value("Content-Type"),
              e.json ? "application/json; charset=utf-8" : "text/html; charset=utf-8")
        << e.path;
    EXPECT_EQ(Has(r.body, "<!DOCTYPE html>"), !e.json) << e.path;
  }
  EXPECT_EQ(ask("GET", "/assets/page.js").get_header_value("Content-Type"),
            "text/javascript; charset=utf-8");
  EXPECT_EQ(ask("GET", "/assets/nothing.js").status, 404);
  const httplib::Response moved = ask("GET", "/search", {{"q", "OVM2222"}});
  EXPECT_EQ(moved.status, 303);
  EXPECT_EQ(moved.get_header_value("Location").rfind("/device?table=5&row=", 0), 0u);

  // A multipart upload brings its text fields as parts.
  httplib::Request upload;
  upload.method = "POST";
  upload.path = "/bom";
  upload.files.emplace(
      "file", httplib::MultipartFormData{"file", "Part Number\n2N2222\n", "bom.csv", "text/csv"});
  upload.files.emplace("format", httplib::MultipartFormData{"format", "csv", "", ""});
  httplib::Response report;
  server.Routes().Handle(upload, report);
  EXPECT_EQ(report.status, 200) << report.body;
  EXPECT_EQ(report.get_header_value("Content-Disposition"),
            "attachment; filename=\"bom-report.csv\"");
  EXPECT_TRUE(Has(report.body, "2N2222,replacement,OVM2222A")) << report.body;
}

TEST(ScatterPlot, CellNumbersAndAxes) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  // Blanks in front and a footnote letter behind are tolerated, so "625 a" is 625. A text, an
  // empty cell and the word inf give no number; an infinite value could not be placed on an axis.
  for (const Case& c : {Case{"40", 40.0}, Case{" 1.5", 1.5}, Case{"-60", -60.0},
                        Case{"625 a", 625.0}, Case{"TO-92", {}}, Case{"", {}}, Case{"inf", {}}}) {
    EXPECT_EQ(CellNumber(c.text), c.number) << c.text;
  }
  // 600 / 0.5 = 1200, far more than the factor of 100 from which a log scale is chosen. Its ends
  // go out to whole decades, from 0.5 down to 0.1 and from 600 up to 1000. 80 / 20 is only 4 and
  // stays linear.
  const PlotAxis decades = ChooseAxis("Ic", {0.5, 3, 600});
  EXPECT_TRUE(decades.log);
  EXPECT_DOUBLE_EQ(decades.low, 0.1);
  EXPECT_DOUBLE_EQ(decades.high, 1000);
  EXPECT_FALSE(ChooseAxis("Vceo", {20, 40, 80}).log);
  EXPECT_FALSE(ChooseAxis("Vz", {-5, 3, 600}).log);  // a log axis cannot hold zero or less
  // Equal values would give an axis without length, and placing a point on it would divide by
  // zero; the ends must therefore be moved apart.
  const PlotAxis flat = ChooseAxis("V", {5, 5});
  EXPECT_LT(flat.low, flat.high);
}

TEST(ScatterPlot, AxisScaleAskedFor) {
  struct Case {
    const char* name;
    std::vector<double> values;
    AxisScale scale;
    bool log, refused;
    double low, high;
  };
  // The factor 100 itself already counts as log: 150 / 2 = 75 stays linear, 200 / 2 = 100 does
  // not. A log axis needs at least one decade, so 10 alone becomes 10 to 100. A zero or a negative
  // value refuses the log scale that was asked for, and the axis then ends at the bare values like
  // any linear one.
  for (const Case& c : {
           Case{"auto, decades", {0.5, 3, 600}, AxisScale::kAuto, true, false, 0.1, 1000},
           Case{"auto, under 100 times", {2, 150}, AxisScale::kAuto, false, false, 2, 150},
           Case{"auto, exactly 100 times", {2, 200}, AxisScale::kAuto, true, false, 1, 1000},
           Case{"log asked, narrow", {20, 80}, AxisScale::kLog, true, false, 10, 100},
           Case{"log asked, one decade", {10, 10}, AxisScale::kLog, true, false, 10, 100},
           Case{"log asked, a zero", {0, 5, 600}, AxisScale::kLog, false, true, 0, 600},
           Case{"log asked, negative", {-40, 600}, AxisScale::kLog, false, true, -40, 600},
           Case{"linear asked, decades", {0.5, 3, 600}, AxisScale::kLinear, false, false, 0.5, 600},
       }) {
    const PlotAxis a = ChooseAxis("v", c.values, c.scale);
    EXPECT_EQ(a.log, c.log) << c.name;
    EXPECT_EQ(a.logRefused, c.refused) << c.name;
    EXPECT_DOUBLE_EQ(a.low, c.low) << c.name;
    EXPECT_DOUBLE_EQ(a.high, c.high) << c.name;
  }
}

TEST(ScatterPlot, LogAxisTicksAtDecades) {
  const std::string svg = ScatterSvg(ChooseAxis("Ic", {0.5, 600}), ChooseAxis("V", {1, 2}),
                                     {{0.5, 1, "A", "/a"}, {600, 2, "B", "/b"}});
  // 0.1 to 1000: four decades labelled, 2 to 9 of each of the three between
  // them as minor lines.
  for (const char* label :
       {">0.1</text>", ">1</text>", ">10</text>", ">100</text>", ">1000</text>"})
    EXPECT_TRUE(Has(svg, label)) << label;
  EXPECT_FALSE(Has(svg, ">500</text>"));
  // The five labels bound four spans, 0.1 to 1 up to 100 to 1000, and each has eight minor lines
  // at 2 to 9 times its start, 32 in all. The other axis is linear and adds none.
  EXPECT_EQ(Count(svg, "tick minor"), 4 * 8);
  // The ends are written with 17 significant digits, enough to get exactly the same double back
  // when the text is read; this is why 0.1 looks as it does here.
  EXPECT_TRUE(Has(svg, "data-x=\"0.10000000000000001 1000 log\""));
  EXPECT_TRUE(Has(svg, "data-y=\"1 2 linear\""));
}

TEST(ScatterPlot, PointsAreLinksOutOfTheTabOrderNamedByOneList) {
  PlotAxis x = ChooseAxis("x<", {1, 2});
  // Only the x axis is told which inputs belong to it. The y axis has none, so its attributes must
  // be left out and not written empty.
  x.minField = "min3";
  x.maxField = "max3";
  // The names contain markup and a quote, and the address an ampersand, so that the escaping of
  // titles, axis names and links is tested along with the points.
  const std::vector<PlotPoint> points{{1, 1, "A<b>", "/device?table=1&row=2"}, {2, 2, "B\"", "/d"}};
  const std::string svg = ScatterSvg(x, ChooseAxis("y&", {1, 2}), points);
  EXPECT_EQ(Count(svg, "<circle"), 2);
  EXPECT_EQ(Count(svg, "tabindex=\"-1\""), 2);
  EXPECT_TRUE(Has(svg, "href=\"/device?table&#61;1&amp;row&#61;2\" tabindex=\"-1\""));
  EXPECT_TRUE(Has(svg, "aria-hidden=\"true\""));
  EXPECT_TRUE(Has(svg, ">x&lt;</text>"));
  EXPECT_TRUE(Has(svg, "data-x-min=\"min3\" data-x-max=\"max3\""));
  EXPECT_FALSE(Has(svg, "data-y-min"));
  EXPECT_FALSE(Has(svg, "<b>"));
  EXPECT_TRUE(Has(svg, "<title>A&lt;b&gt;</title>"));
  EXPECT_TRUE(Has(svg, "<title>B&quot;</title>"));
  // The list is the one tab stop; the script fills it.
  const std::string list = PointList("Plotted <devices>");
  EXPECT_EQ(Count(list, "tabindex=\"0\""), 1);
  EXPECT_TRUE(Has(list, "role=\"listbox\""));
  EXPECT_TRUE(Has(list, "aria-label=\"Plotted &lt;devices&gt;\" hidden>"));
}

// A database whose every kind of text tries to end the element or the
// attribute it is written into.
class HostilePages : public ::testing::Test {
 protected:
  // Takes the small test database as source texts, edits them in memory, writes them out, compiles
  // them and opens the result. Nothing depends on the sample database, so these tests are not
  // skipped when it is missing.
  static void SetUpTestSuite() {
    dir_ = new dbbuild::testing::TempDir;
    auto files = dbbuild::testing::BaseTree();
    // Replaces each occurrence and goes on behind the inserted text, so a replacement that
    // contains the searched text is not replaced again. Text that is not found changes nothing and
    // gives no message, so these strings have to be kept in step with the base tree.
    auto replace = [&](const std::string& file, const std::string& from, const std::string& to) {
      std::string& text = files[file];
      for (std::size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    };
    replace("families.json", "\"NPN transistors\"", "\"</title><script>alert(1)</script>\"");
    replace("families.json", "\"Transistors\"", "\"T&amp;<i>\"");
    replace("families.json", "Not for new designs", "<img src=x onerror=alert(2)>");
    // Doubled quotes inside a quoted CSV field stand for one quote, so the package is read as TO,
    // a quote, a less-than sign and 92: enough to close an attribute if it were written out as it
    // is.
    replace("rows/t05.csv", "OV2222A,NPN,TO-92", "OV2222A,NPN,\"TO\"\"<92\"");
    replace("xref/t05.csv", "2N2222,OV2222A", "2N2222<SCRIPT>,OV2222A");
    // The cross reference and the device row are changed to the same new part number. If only one
    // were edited, the competitor's number would point to a device that is not in the table.
    replace("xref/t05.csv", "2N3055,OV3055", "2N'3055&X,\"OV<B>3055\"\"&\"");
    replace("rows/t05.csv", "OV3055,NPN", "\"OV<B>3055\"\"&\",NPN");
    dbbuild::testing::WriteTree(*dir_, files);
    std::string problem;
    ASSERT_TRUE(dbbuild::BuildDatabaseFiles(dir_->Path(), *dir_ / "OUT", &problem)) << problem;
    db_ = new query::QueryDatabase;
    ASSERT_TRUE(db_->Open(*dir_ / "OUT")) << db_->Error();
  }
  static void TearDownTestSuite() {
    // The database goes first, because its files lie in the temporary folder that is removed next.
    delete db_;
    delete dir_;
  }
  static dbbuild::testing::TempDir* dir_;
  static query::QueryDatabase* db_;
};

dbbuild::testing::TempDir* HostilePages::dir_ = nullptr;
query::QueryDatabase* HostilePages::db_ = nullptr;

TEST_F(HostilePages, TextsFromTheDatabaseAndTheRequestStayText) {
  const std::vector<std::pair<std::string, Params>> pages = {
      {"/families", {}},
      {"/search", {{"q", "2N2222<script>"}}},
      {"/search", {{"q", "2N"}}},
      {"/search", {{"q", "OV"}}},
      {"/search", {{"q", "\"><script>alert(3)</script>"}}},
      {"/table", {{"t", "5"}}},
      {"/device", {{"table", "5"}, {"row", "1"}, {"via", "2N2222<SCRIPT>"}}},
      {"/compare", {{"d", "5-1"}, {"d", "5-2"}}},
  };
  // Lists the injected texts in their raw form. The page's own script tag carries a src and so
  // does not match, and upper and lower case count as the same because HTML does not tell them
  // apart.
  static const std::regex kBroken("<script>|<SCRIPT>|<img|</title><|<i>|\"<92|'3055|<B>",
                                  std::regex::icase);
  // Between them these pages write the texts as headings, table cells, links, pick list values and
  // the content of the search box, both from the database and from the request.
  for (const auto& [path, params] : pages) {
    const PageResponse r = Ask(*db_, path, params);
    std::smatch m;
    EXPECT_FALSE(std::regex_search(r.body, m, kBroken)) << path << ": " << m.str() << "\n"
                                                        << r.body;
  }
  // The third way in is the uploaded list: a known number with markup in it, a note with an image
  // tag, and a line that tries to close the text box in which pasted lines are shown again.
  PageRequest bom;
  bom.method = "POST";
  bom.path = "/bom";
  bom.params = {
      {"csv",
       "Part,Note\n2N2222<SCRIPT>,\"<img src=x onerror=alert(4)>\"\n</textarea><script>,x\n"}};
  const PageResponse report = Answer(*db_, bom);
  EXPECT_EQ(report.status, 200);
  std::smatch m;
  EXPECT_FALSE(std::regex_search(report.body, m, kBroken)) << m.str() << "\n" << report.body;
  // The note must still be there as text, not merely be missing. Both spellings of the equals sign
  // are accepted, since escaping it is not what keeps the tag from taking effect.
  EXPECT_TRUE(Has(report.body, "<td>&lt;img src&#61;x onerror&#61;alert(4)&gt;</td>") ||
              Has(report.body, "<td>&lt;img src=x onerror=alert(4)&gt;</td>"))
      << report.body;
  // The checks above show only that nothing raw came through, which an empty page would also pass.
  // These last ones make sure that the escaped names are really shown, in the title, in a link and
  // in the replacement line.
  const PageResponse table = Ask(*db_, "/table", {{"t", "5"}});
  EXPECT_TRUE(
      Has(table.body,
          "<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt; \xE2\x80\x94 Orvelt</title>"))
      << table.body;
  EXPECT_TRUE(Has(table.body, ">OV&lt;B&gt;3055&quot;&amp;</a>"))
      << table.body;  // a maker's number
  const PageResponse page = Ask(*db_, "/search", {{"q", "2N2222<SCRIPT>"}});
  EXPECT_TRUE(Has(page.body, "Similar Replacement for 2N2222&lt;SCRIPT&gt;")) << page.body;
}

}  // namespace
}  // namespace orvelt::web
