// The bill-of-materials page without a network: the decision-first view,
// the kept upload its downloads name by token, suggestions taken into the
// downloads, the boards-built field, messages in the page's words, and the
// store's bounds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dbbuild/csv.h"
#include "dbbuild/test_support.h"
#include "query/query_database.h"
#include "web/bom_uploads.h"
#include "web/page_session.h"
#include "web/pages.h"
#include "web/server.h"

namespace orvelt::web {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;

bool Has(const std::string& body, const std::string& part) {
  return body.find(part) != std::string::npos;
}

// The rows of a CSV answer by its header's names.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& text) {
  std::vector<dbbuild::CsvRecord> records;
  int line = 0;
  std::string problem;
  EXPECT_TRUE(dbbuild::ParseCsv(text, &records, &line, &problem)) << problem;
  std::vector<std::map<std::string, std::string>> rows;
  // Record 0 is the header, so the data starts at 1, and an empty text gives no rows. A record
  // shorter than the header leaves its missing columns out of the map, so at() on one of them
  // throws and fails the test.
  for (std::size_t r = 1; r < records.size(); ++r) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < records[0].fields.size() && i < records[r].fields.size(); ++i)
      row[records[0].fields[i].text] = records[r].fields[i].text;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Lines of the sample database of every decision: a replacement that needs
// review, a maker's number, a miss with no suggestion, misses with some.
constexpr char kMixedBom[] =
    "Qty,Part Number,Ref\n2,2N2222,Q1\n1,OVM2222A,Q3\n5,QQ#1,R1\n1,2N222,R2\n4,LM741C,U1\n";

// The database is opened once for the suite, while the upload store is an ordinary member.
// GoogleTest builds a new fixture object for each test, so every test starts with an empty store
// and can check its count.
class BomPage : public ::testing::Test {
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
  // Registers the page routes on a new router, sends one POST to /bom and gathers the answer into
  // a PageResponse. The router lasts for one call only, but it is given the fixture's store, so a
  // token from one call can be used in the next. Params are sent as form fields and files as
  // multipart parts.
  PageResponse Post(const Params& params, const std::map<std::string, std::string>& files = {}) {
    Router routes;
    AddPageRoutes(
        routes,
        [](httplib::Response&, const std::function<void(query::QueryDatabase&)>& step) {
          // The step runs at once, on the calling thread, with the suite's shared database.
          step(*db_);
          return true;
        },
        &uploads_);
    httplib::Request http;
    http.method = "POST";
    http.path = "/bom";
    for (const auto& [name, value] : params) http.params.emplace(name, value);
    for (const auto& [name, content] : files)
      http.files.emplace(name, httplib::MultipartFormData{name, content, "upload", ""});
    httplib::Response response;
    routes.Handle(http, response);
    PageResponse r;
    r.status = response.status;
    r.contentType = response.get_header_value("Content-Type");
    r.body = response.body;
    r.disposition = response.get_header_value("Content-Disposition");
    return r;
  }
  // The token of the answered page's download form.
  static std::string TokenOf(const std::string& page) {
    static const std::regex kToken("name=\"token\" value=\"([0-9a-f]*)\"");
    std::smatch m;
    return std::regex_search(page, m, kToken) ? m[1].str() : "<none>";
  }
  static query::QueryDatabase* db_;
  BomUploads uploads_;
};

query::QueryDatabase* BomPage::db_ = nullptr;

TEST_F(BomPage, LinesNeedingAPersonComeFirstEachWithWordsAndAShape) {
  const PageResponse r = Post({}, {{"file", kMixedBom}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Review, then not found, then drop-in, whatever the file's order.
  std::vector<std::string> order;
  static const std::regex kRow("<tr data-decision=\"([a-z-]+)\" id=\"line-(\\d+)\"");
  for (std::sregex_iterator it(r.body.begin(), r.body.end(), kRow), end; it != end; ++it)
    order.push_back((*it)[1].str() + " " + (*it)[2].str());
  EXPECT_EQ(order, (std::vector<std::string>{"review 2", "not-found 4", "not-found 5",
                                             "not-found 6", "drop-in 3"}));
  // The decision in words and a shape, not by colour alone.
  EXPECT_TRUE(Has(r.body, "<span aria-hidden=\"true\">\xE2\x96\xB2</span> Needs review</span>"));
  EXPECT_TRUE(Has(r.body, "<span aria-hidden=\"true\">\xE2\x9C\x94</span> Drop-in</span>"));
  EXPECT_TRUE(Has(r.body, "<span aria-hidden=\"true\">\xE2\x9C\x96</span> Not found</span>"));
  // The filter counts each decision.
  EXPECT_TRUE(Has(r.body, "id=\"show-review\" value=\"review\">")) << r.body;
  // One line to review, three misses and one drop-in make up the five lines.
  EXPECT_TRUE(Has(r.body, "Needs review (1)</label>"));
  EXPECT_TRUE(Has(r.body, "Not found (3)</label>"));
  EXPECT_TRUE(Has(r.body, "All lines (5)</label>"));
  // Headings in words; the field keys stay out of sight.
  EXPECT_TRUE(Has(r.body, "data-key=\"orvelt_part\">Orvelt part</th>"));
  EXPECT_TRUE(Has(r.body, ">Needs review because</th>"));
  EXPECT_FALSE(Has(r.body, ">orvelt_part</th>"));
  // Totals from the summary.
  EXPECT_TRUE(Has(r.body, "<dt>Boards built</dt><dd>1</dd>"));
  EXPECT_TRUE(Has(r.body, "<dt>Total at the 100-piece price</dt><dd>3.42 (2 lines priced"))
      << r.body;
  // The quantities of all lines count, misses included: 2 + 1 + 5 + 1 + 4 = 13.
  EXPECT_TRUE(Has(r.body, "<dt>Pieces to order</dt><dd id=\"bom-pieces\">13</dd>"));
  // The upload is kept by token: neither sent back in the page nor pasted.
  EXPECT_EQ(TokenOf(r.body).size(), 32u) << r.body;
  EXPECT_FALSE(Has(r.body, "name=\"upload\""));
  EXPECT_FALSE(Has(r.body, "<textarea"));
  EXPECT_EQ(uploads_.Count(), 1u);
}

TEST_F(BomPage, DownloadsOfAKeptUploadNearTheLimitAreTheCommandsAnswer) {
  // Windows-1252 text with semicolons, as a German spreadsheet saves it,
  // padded to just under the body limit.
  // A field holds at most 255 characters: the width is in many of them.
  std::string notes;
  // Ten fields of 250 characters, each filled with its own letter from a to j, add about 2.5 KB to
  // every row while staying under the field limit.
  for (int i = 0; i < 10; ++i) notes += ";" + std::string(250, static_cast<char>('a' + i));
  std::string file = "Menge;Teilenummer;Beschreibung";
  for (int i = 0; i < 10; ++i) file += ";Notiz " + std::to_string(i + 1);
  file += "\r\n";
  // Stops at the first row that reaches 64 KiB below the limit, so the file overshoots that mark
  // by less than one row and stays under the limit. Quantities run from 1 to 9 and repeat. The
  // literal is split after \xB5 because a hex escape would otherwise take in the following A.
  for (int i = 0; file.size() < kMaxBodyBytes - 64 * 1024; ++i)
    file += std::to_string(i % 9 + 1) +
            ";2N2222;Transistor 10 \xB5"
            "A" +
            notes + "\r\n";
  const PageResponse page = Post({}, {{"file", file}});
  ASSERT_EQ(page.status, 200) << page.body.substr(0, 2000);
  const std::string token = TokenOf(page.body);

  dbbuild::testing::TempDir dir;
  dbbuild::testing::WriteFile(dir / "in.csv", file);
  // Runs the command-line program on the same bytes and the same database, so its report can serve
  // as the expected download.
  const std::string command = std::string(ORVELT_EXE) + " bom --format csv --data " +
                              ORVELT_BINARY_DIR + "/ORVELT " + (dir / "in.csv") + " > " +
                              (dir / "out.csv") + " 2>/dev/null";
  std::system(command.c_str());
  // Only the token and the format are sent, so the list itself has to come from the store.
  const PageResponse csv = Post({{"token", token}, {"format", "csv"}});
  ASSERT_EQ(csv.status, 200) << csv.body.substr(0, 2000);
  EXPECT_EQ(csv.disposition, "attachment; filename=\"bom-report.csv\"");
  EXPECT_EQ(csv.body, dbbuild::testing::ReadFile(dir / "out.csv"));
  EXPECT_TRUE(Has(csv.body,
                  "Transistor 10 \xC2\xB5"
                  "A"));  // read as Windows-1252

  // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
  const PageResponse book = Post({{"token", token}, {"format", "xlsx"}});
  ASSERT_EQ(book.status, 200);
  EXPECT_EQ(book.body.substr(0, 2), "PK");
}

TEST_F(BomPage, ASuggestionTakenReplacesThatLinesAnswer) {
  const PageResponse page = Post({}, {{"file", kMixedBom}});
  const std::string token = TokenOf(page.body);
  // Each suggestion of a miss is a choice of the download form.
  EXPECT_TRUE(Has(page.body,
                  "<input type=\"radio\" form=\"bom-answer\" name=\"accept.5\" value=\"2N2222\" "
                  "data-part=\"OVM2222A\"> Use 2N2222"))
      << page.body;
  // The answer with nothing accepted, which is the baseline for every line a case should leave
  // alone.
  const auto plain = CsvRows(Post({{"token", token}, {"format", "csv"}}).body);
  struct Case {
    const char* name;
    Params accept;
    const char* line;  // the Part Number of the line answered otherwise, or nullptr
    const char* part;
    const char* match;
  };
  const Case cases[] = {
      {"one of its suggestions", {{"accept.5", "2N2222"}}, "2N222", "OVM2222A", "replacement"},
      {"another line's", {{"accept.6", "LM741D"}}, "LM741C", "OV741D", "replacement"},
      {"not among its suggestions", {{"accept.5", "LM741"}}, nullptr, "", ""},
      {"a line that is no miss", {{"accept.3", "2N2222"}}, nullptr, "", ""},
      {"left as it is", {{"accept.5", ""}}, nullptr, "", ""},
      {"a line past the end", {{"accept.99", "2N2222"}}, nullptr, "", ""},
      {"no line number", {{"accept.x", "2N2222"}}, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    Params params = c.accept;
    params.emplace("token", token);
    params.emplace("format", "csv");
    const PageResponse r = Post(params);
    ASSERT_EQ(r.status, 200) << c.name << r.body;
    const auto rows = CsvRows(r.body);
    // Has to stop on a mismatch, since plain is indexed by the same row number below.
    ASSERT_EQ(rows.size(), plain.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Lines the case does not name must match the baseline in every column, so an accepted
      // suggestion cannot leak into another line.
      if (c.line == nullptr || rows[i].at("Part Number") != c.line) {
        EXPECT_EQ(rows[i], plain[i]) << c.name << " line " << i;
        continue;
      }
      EXPECT_EQ(rows[i].at("orvelt_part"), c.part) << c.name;
      EXPECT_EQ(rows[i].at("match"), c.match) << c.name;
      EXPECT_EQ(rows[i].at("answered_by"), "suggestion accepted") << c.name;
      // Once a suggestion is taken, the line no longer lists any and no longer counts as a miss.
      EXPECT_EQ(rows[i].at("suggestions"), "") << c.name;
      EXPECT_NE(rows[i].at("decision"), "not-found") << c.name;
    }
  }

  // Answered again on the page: the line shows the choice, still offered.
  const PageResponse again = Post({{"token", token}, {"format", "page"}, {"accept.5", "2N2222"}});
  ASSERT_EQ(again.status, 200);
  EXPECT_TRUE(Has(again.body, "id=\"line-5\" class=\"accepted\""));
  EXPECT_TRUE(Has(again.body, "(suggestion accepted)"));
  EXPECT_TRUE(
      Has(again.body, "name=\"accept.5\" value=\"2N2222\" data-part=\"OVM2222A\" checked>"));
  // The answered page goes on using the token it was sent, so further choices and downloads refer
  // to the same kept list.
  EXPECT_EQ(TokenOf(again.body), token);
  EXPECT_EQ(uploads_.Count(), 1u);  // the same list, not kept again
}

TEST_F(BomPage, BoardsBuiltMultiplyTheNeedAndTheTotal) {
  const std::string token = TokenOf(Post({}, {{"file", kMixedBom}}).body);
  const auto one = CsvRows(Post({{"token", token}, {"format", "csv"}}).body);
  // The number of boards is read from each request and not fixed at the upload, so one token
  // serves for both 1 and 3 boards.
  const auto three = CsvRows(Post({{"token", token}, {"format", "csv"}, {"build", "3"}}).body);
  ASSERT_EQ(one.size(), 5u);
  ASSERT_EQ(three.size(), 5u);
  EXPECT_EQ(one[0].at("need"), "2");
  EXPECT_EQ(three[0].at("need"), "6");
  // The need goes from 2 to 6 and the extended price grows by the same factor, compared without a
  // tolerance.
  EXPECT_EQ(std::stod(three[0].at("extended")), 3 * std::stod(one[0].at("extended")));
  const PageResponse page = Post({{"token", token}, {"build", "3"}});
  EXPECT_TRUE(Has(page.body, "<dt>Boards built</dt><dd>3</dd>"));
  EXPECT_TRUE(Has(page.body, "name=\"build\" min=\"1\" max=\"1000000\" value=\"3\""));
  // 0 and 1000001 lie just outside the range, -2 is below it, and x and 1.5 are not whole numbers.
  // All of them get the same message.
  for (const char* bad : {"0", "x", "1000001", "-2", "1.5"}) {
    const PageResponse r = Post({{"token", token}, {"build", bad}});
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_TRUE(Has(r.body, "Boards built is a whole number from 1 to 1000000.")) << bad;
  }
}

TEST_F(BomPage, ProblemsNameThePagesFields) {
  struct Case {
    const char* name;
    Params params;
    int status;
    const char* says;
  };
  // A column can be given by name or by number, so "MPN" is an unknown name and "7" is a number
  // past the file's two columns. The quotes are expected as &quot; because the messages are HTML.
  // A well-formed token the store does not hold gets 410, while the other problems get 400.
  const Case cases[] = {
      {"no such column",
       {{"csv", "Qty,Part Number\n1,2N2222\n"}, {"column", "MPN"}},
       400,
       "Part-number column &quot;MPN&quot;: no such column"},
      {"column past the last",
       {{"csv", "Qty,Part Number\n1,2N2222\n"}, {"column", "7"}},
       400,
       "Part-number column &quot;7&quot;: the file has 2 columns"},
      {"sheet of a CSV",
       {{"csv", "Part Number\n2N2222\n"}, {"sheet", "2"}},
       400,
       "Sheet &quot;2&quot;: CSV text has no sheets"},
      {"no part-number column",
       {{"csv", "Colour,Size\nred,4\nblue,5\n"}},
       400,
       "write its name or number in the Part-number column field"},
      {"list no longer kept",
       {{"token", "0123456789abcdef0123456789abcdef"}},
       410,
       "That list is no longer kept on the server"},
  };
  for (const Case& c : cases) {
    const PageResponse r = Post(c.params);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(Has(r.body, c.says)) << c.name << "\n" << r.body;
    // The page must speak of its own fields, so options of the command line and paths of temporary
    // files may not show up in a message.
    EXPECT_FALSE(Has(r.body, "--column")) << c.name;
    EXPECT_FALSE(Has(r.body, "--sheet")) << c.name;
    EXPECT_FALSE(Has(r.body, "/tmp")) << c.name;
    EXPECT_TRUE(Has(r.body, "id=\"bom-submit\"")) << c.name;  // the form, to try again
  }
  // A refused upload is never pasted into the box; pasted text is kept.
  const PageResponse upload = Post({{"column", "MPN"}}, {{"file", "Qty,Part Number\n1,2N2222\n"}});
  EXPECT_EQ(upload.status, 400);
  EXPECT_TRUE(Has(upload.body, "spellcheck=\"false\"></textarea>"));
  EXPECT_TRUE(Has(Post(cases[0].params).body, "Qty,Part Number\n1,2N2222\n</textarea>"));
}

// Needs no fixture, since the page is made from the size limit alone. The 8 * 1024 * 1024 bytes
// are shown as 8 MB, and the message directly follows the file input that is marked invalid.
TEST(BomTooLarge, IsTheUploadPageWithWordsBesideItsFileField) {
  const PageResponse r = BomTooLargePage(8 * 1024 * 1024);
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
  EXPECT_TRUE(Has(r.body,
                  "aria-invalid=\"true\">\n<span id=\"file-problem\" class=\"field-error\" "
                  "role=\"alert\">The chosen file is larger than the 8 MB this field takes."))
      << r.body;
}

TEST(BomUploads, TokensAreRandomAndFindTheirUpload) {
  BomUploads store;
  // The three fields are the text, the column and the sheet. Both uploads hold the same text, so
  // the differing tokens show that a token is not derived from it.
  const std::string a = store.Keep({"A,B\n", "", ""});
  const std::string b = store.Keep({"A,B\n", "B", "2"});
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
  ASSERT_NE(store.Find(b), nullptr);
  EXPECT_EQ(store.Find(b)->column, "B");
  EXPECT_EQ(store.Find(b)->sheet, "2");
  EXPECT_EQ(store.Find(""), nullptr);
  // Changes the last digit, to 1 if it was 0 and to 0 otherwise, so the token keeps its form but
  // is certain to differ from a. A near match must find nothing.
  EXPECT_EQ(store.Find(a.substr(0, 31) + (a[31] == '0' ? "1" : "0")), nullptr);
}

TEST(BomUploads, TheOldestGoFirstPastTheCountBytesOrAge) {
  // The store reads its time through a lambda that refers to this variable, so the test moves the
  // clock by assignment and never has to wait.
  BomUploads::Clock::time_point now{};
  struct Case {
    const char* name;
    BomUploadLimits limits;
    std::vector<std::size_t> sizes;  // kept one after another, a minute apart
    minutes later;                   // then the clock moves on
    std::vector<bool> found;
  };
  // The limits are the count, the bytes and the age. Past the bytes, 30 exceeds 25, so the oldest
  // goes and 20 remain. An upload of 26 bytes cannot fit in 25 and is not kept, and the earlier
  // one survives it. For the oldest too old, the clock ends at 3 + 28 = 31 minutes, which makes
  // the ages 31, 30 and 29: an upload exactly 30 minutes old is still found.
  const Case cases[] = {
      {"within every bound", {3, 100, minutes(30)}, {10, 10, 10}, minutes(0), {true, true, true}},
      {"past the count", {2, 100, minutes(30)}, {10, 10, 10}, minutes(0), {false, true, true}},
      {"past the bytes", {9, 25, minutes(30)}, {10, 10, 10}, minutes(0), {false, true, true}},
      {"one larger than the store", {9, 25, minutes(30)}, {10, 26}, minutes(0), {true, false}},
      {"the oldest too old", {9, 100, minutes(30)}, {10, 10, 10}, minutes(28), {false, true, true}},
      {"all too old", {9, 100, minutes(30)}, {10, 10}, minutes(40), {false, false}},
  };
  for (const Case& c : cases) {
    now = {};
    BomUploads store(c.limits, [&] { return now; });
    std::vector<std::string> tokens;
    for (const std::size_t size : c.sizes) {
      // Keep returns a string even for an upload too large to hold, so tokens and sizes stay in
      // step. Looking that one up simply finds nothing.
      tokens.push_back(store.Keep({std::string(size, 'x'), "", ""}));
      now += minutes(1);
    }
    now += c.later;
    // Added up from the uploads that Find still returns, so the store's own count and bytes must
    // agree with what can really be fetched, with dropped uploads no longer included.
    std::size_t count = 0, bytes = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const bool found = store.Find(tokens[i]) != nullptr;
      EXPECT_EQ(found, c.found[i]) << c.name << " upload " << i;
      if (found) {
        ++count;
        bytes += c.sizes[i];
      }
    }
    EXPECT_EQ(store.Count(), count) << c.name;
    EXPECT_EQ(store.Bytes(), bytes) << c.name;
  }
}

}  // namespace
}  // namespace orvelt::web
