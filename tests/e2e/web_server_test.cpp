// orvelt serve as a client meets it, on a free loopback port: every API
// route answers what the same command answers, bad and hostile requests
// leave it answering, and it stops cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "command_run.h"
#include "grid_e2e_support.h"
#include "screens_e2e_support.h"
#include "web/escape.h"
#include "web_server_support.h"

namespace orvelt::e2e {
namespace {

using nlohmann::json;

// One server with four threads is shared by a whole test suite through served_. The fixtures
// derived from this one use the same pointer, but gtest runs the suite set-up and tear-down for
// each of them, so each gets a server of its own, one after the other. A test must leave the
// server running and answering for those that follow; tests that stop a server start their own.
class WebServerE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the sample served_ stays null, and SetUp then skips each test instead of failing it.
    if (!SampleDatabaseBuilt()) return;
    served_ = new ServedProgram("", {"--threads", "4"});
  }
  static void TearDownTestSuite() {
    delete served_;
    served_ = nullptr;
  }
  void SetUp() override {
    if (served_ == nullptr) GTEST_SKIP() << "the sample database is not built";
    // A fatal failure in SetUp also keeps the test body from running, so the bodies may rely on a
    // bound port.
    ASSERT_GT(served_->Port(), 0) << served_->Said();
  }
  static httplib::Result Get(const std::string& path) {
    // A new client for each call, so an answer does not depend on the state an earlier request
    // left on a connection.
    httplib::Client client("127.0.0.1", served_->Port());
    return client.Get(path.c_str());
  }
  static bool Answers() {
    auto r = Get("/api/health");
    // A failed connection gives an empty result, which must be tested before r-> is used.
    return r && r->status == 200 && r->body == "{\"ok\":true}";
  }
  static ServedProgram* served_;
};

ServedProgram* WebServerE2e::served_ = nullptr;

// Builds the query part of an address: the first parameter gets "?", the rest "&", and no
// parameters give an empty string. Names go in as they are and only values are escaped. A pair
// list rather than a map lets a name repeat in order, as two "where" criteria do:
// ?where=...&where=...
std::string Query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string q;
  for (const auto& [name, value] : params)
    q += (q.empty() ? "?" : "&") + name + "=" + web::EscapeUrl(value);
  return q;
}

// One question asked in two ways: path goes to the server, command to the program. The command
// leaves out --json and --data, which the test adds. name ends up in the test's name, so it must
// be unique among the cases and hold only letters, digits or underscores.
struct RouteCase {
  const char* name;
  std::string path;
  std::vector<std::string> command;
  bool oneOfList;  // lookup prints a list of one page per number
};

class ApiAsCommandLine : public WebServerE2e, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ApiAsCommandLine, AnswersWhatTheCommandPrints) {
  const RouteCase& c = GetParam();
  auto r = Get(c.path);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  std::vector<std::string> args = c.command;
  args.insert(args.end(), {"--json", "--data", ORVELT_BINARY_DIR});
  // The expected answer comes from running the command now, not from stored text, so it follows
  // the sample data. Both sides are compared as parsed JSON, where blanks and the order of keys do
  // not count; output that is not JSON throws and fails the test.
  json expected = json::parse(RunCommand(ORVELT_EXE, args).out);
  if (c.oneOfList) {
    // The size is checked before the list is unwrapped, so a second page from the command cannot
    // go unnoticed.
    ASSERT_EQ(expected.size(), 1u);
    expected = expected[0];
  }
  EXPECT_EQ(json::parse(r->body), expected);
  // Two empty answers would also be equal, so a case must be chosen to have something to show.
  EXPECT_FALSE(expected.empty());
}

// The last argument names each case, giving for example
// Routes/ApiAsCommandLine.AnswersWhatTheCommandPrints/LookupMiss. A criterion repeated in a path
// stands beside a repeated --where in the command, in the same order.
INSTANTIATE_TEST_SUITE_P(
    Routes, ApiAsCommandLine,
    ::testing::Values(
        RouteCase{"LookupMakersNumber", "/api/lookup?q=OV2222A", {"lookup", "OV2222A"}, true},
        RouteCase{"LookupCompetitorsNumber", "/api/lookup?q=2N2222", {"lookup", "2N2222"}, true},
        RouteCase{"LookupLowerCaseWithSpaces",
                  "/api/lookup" + Query({{"q", " 2n2219a "}}),
                  {"lookup", " 2n2219a "},
                  true},
        RouteCase{"LookupMiss", "/api/lookup?q=NOSUCH123", {"lookup", "NOSUCH123"}, true},
        RouteCase{
            "LookupWithSuggestions", "/api/lookup?q=2N2222ATA", {"lookup", "2N2222ATA"}, true},
        RouteCase{"LookupFromATable",
                  "/api/lookup?q=2N2222&table=7",
                  {"lookup", "2N2222", "--table", "7"},
                  true},
        RouteCase{"Search", "/api/search?q=2222", {"search", "2222"}, false},
        RouteCase{
            "SearchOneTable", "/api/search?q=22&table=5", {"search", "22", "--table", "5"}, false},
        RouteCase{"Xref", "/api/xref?q=2N22", {"xref", "2N22"}, false},
        RouteCase{"Families", "/api/families", {"families"}, false},
        RouteCase{"Tables", "/api/tables", {"tables"}, false},
        RouteCase{"WholeTable", "/api/tables/5/rows", {"select", "--table", "5"}, false},
        RouteCase{
            "TwoCriteria",
            "/api/tables/5/rows" +
                Query({{"where", "Vceo (V) >= 80"}, {"where", "Pd (mW) <= 350"}}),
            {"select", "--table", "5", "--where", "Vceo (V) >= 80", "--where", "Pd (mW) <= 350"},
            false},
        RouteCase{"PickedValue",
                  "/api/tables/5/rows" + Query({{"where", "Package = TO-92"}}),
                  {"select", "--table", "5", "--where", "Package = TO-92"},
                  false},
        RouteCase{"SeveralPickedValues",
                  "/api/tables/5/rows" +
                      Query({{"where", "Package = TO-92, SOT-23"}, {"where", "Vceo (V) >= 60"}}),
                  {"select", "--table", "5", "--where", "Package = TO-92, SOT-23", "--where",
                   "Vceo (V) >= 60"},
                  false}),
    [](const ::testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// Followed from the first page by each answer's next address, the pages of
// a search give, in order, every device the command lists.
TEST_F(WebServerE2e, SearchPagesFollowedToTheEndAreTheCommandsList) {
  const json command = json::parse(
      RunCommand(ORVELT_EXE, {"search", "1", "--json", "--data", ORVELT_BINARY_DIR}).out);
  // More than one page is needed for the walk to mean anything: at 700 a page, 1001 devices
  // already take two, of 700 and 301.
  ASSERT_GT(command.size(), 1000u);
  json walked = json::array();
  std::string next = "/api/v1/search?q=1&limit=700";
  // The bound of ten pages ends a walk whose next address never runs out; the size check below
  // then tells a wrong walk from a whole one.
  for (int pages = 0; !next.empty() && pages < 10; ++pages) {
    auto r = Get(next);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    // The header counts the whole result on each page, not the matches of that page.
    EXPECT_EQ(r->get_header_value("X-Total-Count"), std::to_string(command.size()));
    const json page = json::parse(r->body);
    for (const auto& m : page["matches"]) walked.push_back(m);
    // The address is followed exactly as given, with nothing added; null marks the last page and
    // ends the loop through the empty string.
    next = page["next"].is_null() ? "" : page["next"].get<std::string>();
  }
  ASSERT_EQ(walked.size(), command.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {
    // The paged route and the command spell a key differently (part_number, partNumber), so the
    // entries are compared field by field rather than as whole objects.
    EXPECT_EQ(walked[i]["part_number"], command[i]["partNumber"]) << i;
    EXPECT_EQ(walked[i]["table"], command[i]["table"]) << i;
    EXPECT_EQ(walked[i]["row"], command[i]["row"]) << i;
  }
}

// Each pick value's count is the number of devices `orvelt select` lists
// with the other criteria and that value.
TEST_F(WebServerE2e, FacetCountsAreWhatSelectListsForEachValue) {
  // The shared start of the select commands. It already holds the Vceo criterion, so a value's
  // --where added later narrows the same set the facets were asked for.
  const std::vector<std::string> base = {"select", "--table",         "5",       "--json",
                                         "--data", ORVELT_BINARY_DIR, "--where", "Vceo (V) >= 80"};
  auto r = Get("/api/tables/5/facets" + Query({{"where", "Vceo (V) >= 80"}}));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json facets = json::parse(r->body);
  EXPECT_EQ(facets["devices"].get<std::size_t>(),
            json::parse(RunCommand(ORVELT_EXE, base).out).size());
  int counted = 0;
  for (const auto& criterion : facets["criteria"]) {
    // A criterion without a list of values has no counts to compare.
    if (!criterion.contains("values")) continue;
    for (const auto& value : criterion["values"]) {
      std::vector<std::string> args = base;
      // Column and value are joined into a criterion such as "Package = TO-92".
      args.insert(args.end(), {"--where", criterion["column"].get<std::string>() + " = " +
                                              value["value"].get<std::string>()});
      const std::string out = RunCommand(ORVELT_EXE, args).out;
      // Empty output counts as no devices; json::parse would throw on it.
      const std::size_t listed = out.empty() ? 0 : json::parse(out).size();
      EXPECT_EQ(value["devices"].get<std::size_t>(), listed) << value;
      counted += listed > 0 ? 1 : 0;
    }
  }
  // At least one value must have had devices, or a loop that met no values, or only zeros, would
  // pass.
  EXPECT_GT(counted, 0);
}

// A spreadsheet's export: byte-order mark, CR LF, quoted fields with commas,
// a quantity and a reference-designator column, an empty number.
constexpr char kBom[] =
    "\xEF\xBB\xBFRef,\"Part Number\",Qty\r\n"
    "\"Q1, Q2\",2N2222,2\r\n"
    "U1,OV2222A,1\r\n"
    "U2,LM741CN,1\r\n"
    "R1,,4\r\n";

// format is used twice, as the format parameter of the request and as the command's --format; type
// is the Content-Type expected with it.
struct BomForm {
  const char* name;
  const char* format;
  const char* type;
};

class BomAsCommandLine : public WebServerE2e, public ::testing::WithParamInterface<BomForm> {};

TEST_P(BomAsCommandLine, PostedCsvGetsTheReportOfOrveltBom) {
  const BomForm& f = GetParam();
  const std::string dir = MakeTestDir("serve-bom");
  ASSERT_FALSE(dir.empty());
  // The command reads from a file the same bytes that are posted below, so a difference can only
  // come from the two ways in.
  const std::string file = dir + "/bom.csv";
  {
    std::ofstream out(file, std::ios::binary);
    out << kBom;
  }
  httplib::Client client("127.0.0.1", served_->Port());
  auto r = client.Post((std::string("/api/bom?format=") + f.format).c_str(), kBom, "text/csv");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), f.type);
  const std::string expected =
      RunCommand(ORVELT_EXE, {"bom", "--format", f.format, "--data", ORVELT_BINARY_DIR, file}).out;
  // Guards the comparison: the report must hold a replacement number, as two equal but useless
  // reports would prove nothing.
  EXPECT_NE(expected.find("OVM2222A"), std::string::npos) << expected;
  if (std::string(f.format) == "json") {
    // The lines as the command gives them, and the summary beside them.
    const json answer = json::parse(r->body);
    EXPECT_EQ(answer["lines"], json::parse(expected));
    // The heading is not counted: of the four lines below it, R1 has no number and is the one
    // under "empty".
    EXPECT_EQ(answer["summary"]["lines"], 4);
    EXPECT_EQ(answer["summary"]["column"], "Part Number");
    EXPECT_EQ(answer["summary"]["header_line"], 1);
    EXPECT_EQ(answer["summary"]["matches"]["empty"], 1);
    EXPECT_EQ(answer["summary"]["suggestions_limited"], false);
  } else {
    // CSV has no place for a summary, so the two reports must agree byte for byte.
    EXPECT_EQ(r->body, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BomAsCommandLine,
    ::testing::Values(BomForm{"Json", "json", "application/json; charset=utf-8"},
                      BomForm{"Csv", "csv", "text/csv; charset=utf-8"}),
    [](const ::testing::TestParamInfo<BomForm>& p) { return std::string(p.param.name); });

// A request ranks the closest numbers of at most 1000 misses, and its
// summary says how many were left without; the command, on the user's own
// machine, ranks the same list whole.
TEST_F(WebServerE2e, APostedBomRanksAtMostAThousandMisses) {
  std::string list;
  // Gives 2N2222AT0 to 2N2222AT1099, 1100 different numbers, 100 more than are ranked.
  for (int i = 0; i < 1100; ++i) list += "2N2222AT" + std::to_string(i) + "\n";
  httplib::Client client("127.0.0.1", served_->Port());
  // Ranking a thousand numbers may take longer than the client waits by default.
  client.set_read_timeout(120, 0);
  auto r = client.Post("/api/bom", list, "text/csv");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
  auto suggested = [](const json& lines) {
    std::size_t n = 0;
    // line is const, so [] does not add a missing key: each line must carry "suggestions", if only
    // as an empty list.
    for (const auto& line : lines) n += line["suggestions"].empty() ? 0 : 1;
    return n;
  };
  const json answer = json::parse(r->body);
  ASSERT_EQ(answer["lines"].size(), 1100u);
  EXPECT_EQ(suggested(answer["lines"]), 1000u);
  // Indices count from 0, so these are the 1000th and the 1001st line: the ranking goes to the
  // first misses in list order, not to just some thousand of them.
  EXPECT_TRUE(answer["lines"][999]["suggestions"].size() > 0);
  EXPECT_TRUE(answer["lines"][1000]["suggestions"].empty());
  EXPECT_EQ(answer["summary"]["suggestions_limited"], true);
  EXPECT_EQ(answer["summary"]["suggestion_limit"], 1000);
  // 1100 misses less the 1000 ranked.
  EXPECT_EQ(answer["summary"]["unranked"], 100);

  const std::string dir = MakeTestDir("serve-bom-ranked");
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream out(dir + "/list.txt", std::ios::binary);
    out << list;
  }
  const CommandRun command = RunCommand(
      ORVELT_EXE, {"bom", "--format", "json", "--data", ORVELT_BINARY_DIR, dir + "/list.txt"});
  // The command has no such limit, so the same list gets suggestions on 1100 lines. This also
  // shows that the 100 above were left out by the limit and not for want of close numbers.
  EXPECT_EQ(suggested(json::parse(command.out)), 1100u) << command.err;
}

TEST_F(WebServerE2e, BomAsAWorkbookHoldsTheSameCellsAsTheCsvReport) {
  httplib::Client client("127.0.0.1", served_->Port());
  // The same text is posted twice and only the format differs, so the CSV report can stand as the
  // measure for the workbook.
  auto csv = client.Post("/api/bom?format=csv", kBom, "text/csv");
  auto xlsx = client.Post("/api/bom?format=xlsx", kBom, "text/csv");
  ASSERT_TRUE(csv && xlsx);
  ASSERT_EQ(xlsx->status, 200) << xlsx->body;
  EXPECT_EQ(xlsx->get_header_value("Content-Disposition"), "attachment; filename=\"bom.xlsx\"");
  const std::string dir = MakeTestDir("serve-xlsx");
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream out(dir + "/bom.xlsx", std::ios::binary);
    out << xlsx->body;
  }
  // The workbook's cells as CSV, read back by Debian's spreadsheet reader.
  const std::string script = dir + "/cells.py";
  {
    std::ofstream out(script);
    out << "import csv, sys, openpyxl\n"
           "w = csv.writer(sys.stdout, lineterminator='\\r\\n')\n"
           "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
           "    w.writerow(['' if c is None else c for c in row])\n";
  }
  // Needs openpyxl. The script writes CR LF line ends and turns empty cells into empty fields, to
  // match the server's CSV.
  const CommandRun cells = RunCommand("/usr/bin/python3", {script, dir + "/bom.xlsx"});
  EXPECT_EQ(cells.exitCode, 0) << cells.err;
  // The lines alike (the CSV keeps the input's byte-order mark; the
  // workbook has headings in words, a blank row and the totals).
  const std::string body = csv->body.substr(3);
  // Drops the heading line, whose wording differs between the two reports; the 2 steps over its CR
  // LF.
  const std::string lines = cells.out.substr(cells.out.find("\r\n") + 2);
  const std::string csvLines = body.substr(body.find("\r\n") + 2);
  // Only the start is compared, as the workbook goes on after the last line with rows the CSV does
  // not have.
  EXPECT_EQ(lines.substr(0, csvLines.size()), csvLines);
  // The search starts behind the compared lines. The first line end from there must be the one
  // just before "Total,", which leaves room for the blank row and nothing else.
  EXPECT_EQ(lines.find("\r\nTotal,", csvLines.size()), lines.find("\r\n", csvLines.size()))
      << lines;
  // The heading must start at the very first byte, so the input's byte-order mark has not got into
  // the first cell.
  EXPECT_EQ(cells.out.rfind("Ref,Part Number,Qty,Match,", 0), 0u) << cells.out;
}

TEST_F(WebServerE2e, ABomWithoutAPartNumberColumnIsRefusedNamingTheHeaders) {
  httplib::Client client("127.0.0.1", served_->Port());
  auto r = client.Post("/api/bom", "Colour,Size\r\nred,2\r\n", "text/csv");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  const std::string error = json::parse(r->body)["error"];
  // The message places the error in the posted body and repeats a heading it found there, which
  // tells the user which columns were seen.
  EXPECT_NE(error.find("body:"), std::string::npos) << error;
  EXPECT_NE(error.find("Colour"), std::string::npos) << error;
  // The list itself is good here, so the 400 can only come from the unknown format.
  auto format = client.Post("/api/bom?format=pdf", kBom, "text/csv");
  ASSERT_TRUE(format);
  EXPECT_EQ(format->status, 400);
}

// The API's refusals name its own parameters: no command-line option, no
// scratch file of the server.
TEST_F(WebServerE2e, BomRefusalsSpeakOfTheApisParameters) {
  std::string manyLines;
  // 20001 lines, one more than is accepted.
  for (int i = 0; i < 20001; ++i) manyLines += "OVM2222A\n";
  // says is a part of the message, not the whole, so the wording around it may change without
  // touching the case.
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
    const char* says;
  };
  // A column can be given by its heading or by its number: "Nope" is looked up in the header,
  // while "9" is counted against the 3 columns of kBom.
  const Case cases[] = {
      {"no part-number column", "/api/bom", "Colour,Size\r\nred,2\r\n", 400,
       "name it with the parameter 'column'"},
      {"column not in the header", "/api/bom?column=Nope", kBom, 400,
       "parameter 'column' \"Nope\": no such column; the header has"},
      {"column past the last", "/api/bom?column=9", kBom, 400,
       "parameter 'column' \"9\": the file has 3 columns"},
      {"sheet of a CSV", "/api/bom?sheet=Parts", kBom, 400,
       "parameter 'sheet' \"Parts\": CSV text has no sheets"},
      {"one line too many", "/api/bom", manyLines, 413, "body:20001: more than 20000 lines"},
  };
  httplib::Client client("127.0.0.1", served_->Port());
  client.set_read_timeout(60, 0);
  for (const Case& c : cases) {
    auto r = client.Post(c.path.c_str(), c.body, "text/csv");
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body;
    const std::string error = json::parse(r->body).value("error", "");
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    // "--" would give away a command-line option and "/tmp" a file of the server; neither means
    // anything to someone calling the API.
    EXPECT_EQ(error.find("--"), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find("/tmp"), std::string::npos) << c.name << ": " << error;
  }
  // The limit itself is answered.
  manyLines.resize(manyLines.size() - std::string("OVM2222A\n").size());
  auto r = client.Post("/api/bom", manyLines, "text/csv");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
  // With one line cut off, 20001 becomes 20000, which must pass: together with the 413 above this
  // pins the limit from both sides.
  EXPECT_EQ(json::parse(r->body)["summary"]["lines"], 20000);
}

// The request is written to the socket byte for byte, so it can also be one that an HTTP client
// would not produce. status is compared as a prefix, which leaves the reason phrase free.
struct StatusCase {
  const char* name;
  std::string request;  // raw, as sent
  const char* status;   // the status line's start
};

class ApiStatus : public WebServerE2e, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ApiStatus, AnswersTheStatusAsJsonWithTheSecurityHeaders) {
  const StatusCase& c = GetParam();
  // The sending side stays open (false), since the server takes a half-closed connection as an
  // abandoned request. Reading goes on until the server closes or 20 seconds have passed.
  const std::string answer = RawExchange(served_->Port(), c.request, 20, false);
  ASSERT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 300);
  // The first blank line ends the headers; its four bytes, CR LF CR LF, are stepped over to reach
  // the body.
  const std::size_t end = answer.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  const std::string head = answer.substr(0, end);
  const json body = json::parse(answer.substr(end + 4));
  EXPECT_TRUE(body.contains("error")) << body;
  EXPECT_NE(head.find("Content-Type: application/json"), std::string::npos) << head;
  EXPECT_NE(head.find("X-Content-Type-Options: nosniff"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Security-Policy: default-src 'self'; script-src 'self'"),
            std::string::npos)
      << head;
  EXPECT_EQ(head.find("unsafe-inline"), std::string::npos) << head;
  // The leading CR LF ties the name to the start of a header line, so the word elsewhere does not
  // count.
  EXPECT_EQ(head.find("\r\nServer:"), std::string::npos) << head;
  // The server is shared, so each refusal must leave it answering for the next case.
  EXPECT_TRUE(Answers());
}

// Connection: close has the server end the connection after its answer, so the reader returns then
// instead of waiting out its time. The target is not escaped or tidied: "/api/../../etc/passwd"
// arrives as written.
std::string GetRequest(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
}

// The sizes lie one past their limits: 256 characters against 255, and 8388609 bytes against 8 *
// 1024 * 1024 = 8388608. That body is really built and sent, not just announced.
INSTANTIATE_TEST_SUITE_P(
    Requests, ApiStatus,
    ::testing::Values(
        StatusCase{"MissingParameter", GetRequest("/api/lookup"), "HTTP/1.1 400"},
        StatusCase{"QueryOver255", GetRequest("/api/search?q=" + std::string(256, '2')),
                   "HTTP/1.1 400"},
        StatusCase{"BadCriterion", GetRequest("/api/tables/5/rows?where=Vceo%20~%201"),
                   "HTTP/1.1 400"},
        StatusCase{"UnknownPath", GetRequest("/api/etc/passwd"), "HTTP/1.1 404"},
        StatusCase{"DotDotPath", GetRequest("/api/../../etc/passwd"), "HTTP/1.1 404"},
        StatusCase{"UnknownTable", GetRequest("/api/tables/999/facets"), "HTTP/1.1 404"},
        StatusCase{"WrongMethod",
                   "DELETE /api/tables HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
                   "HTTP/1.1 405"},
        StatusCase{"BodyOver8MB",
                   "POST /api/bom HTTP/1.1\r\nHost: localhost\r\nConnection: "
                   "close\r\nContent-Length: 8388609\r\n\r\n" +
                       std::string(8388609, 'x'),
                   "HTTP/1.1 413"},
        StatusCase{"MalformedRequestLine", "GET\r\n\r\n", "HTTP/1.1 400"}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

TEST_F(WebServerE2e, AMegabyteHeaderIsRefusedAndTheServerGoesOn) {
  // 1 << 20 is 1048576 bytes in a single header value.
  const std::string answer =
      RawExchange(served_->Port(), "GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-Big: " +
                                       std::string(1 << 20, 'a') + "\r\n\r\n");
  // An error answer and a connection closed without one both pass; only a normal answer to this
  // request fails.
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
  EXPECT_TRUE(Answers());
}

// A client that sends half a request and then nothing is cut off after the
// idle time, and others are answered meanwhile.
TEST_F(WebServerE2e, ASlowClientIsCutOffAndOthersAreAnsweredMeanwhile) {
  const int fd = Connect(served_->Port());
  ASSERT_GE(fd, 0);
  // The blank line that ends the headers is missing, so the request stays unfinished for as long
  // as the connection lives.
  ASSERT_TRUE(SendAll(fd, "GET /api/health HTTP/1.1\r\nHost: localhost\r\n"));
  const auto start = std::chrono::steady_clock::now();
  // These run while the unfinished request is still open, and would fail if it held up the
  // server's other threads.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Answers());
  const std::string answer = ReceiveAll(fd, 15);  // ends when the server closes
  const auto held = std::chrono::steady_clock::now() - start;
  close(fd);
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
  // ReceiveAll gives up after 15 seconds by itself, so a time below 14 shows that the server
  // closed the connection and not the test.
  EXPECT_LT(held, std::chrono::seconds(14)) << "the idle connection was not closed";
  EXPECT_TRUE(Answers());
}

TEST_F(WebServerE2e, AThousandMalformedRequestsLeaveItAnswering) {
  const std::vector<std::string> kinds = {
      "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  // a TLS hello
      "GET / HTTP/9.9\r\n\r\n",
      "GET /api/health HTTP/1.1\r\nNo colon here\r\n\r\n",
      "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: -5\r\n\r\n",
      "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
      "99999999999999999999\r\n\r\n",
      "POST /api/families HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: "
      "chunked\r\n\r\nZZ\r\nabc\r\n",
      "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\nshort",
      std::string("GET /api/lookup?q=\0\xff%00%zz HTTP/1.1\r\nHost: localhost\r\n\r\n", 43),
      "GET /api/lookup?q=%E0%80%80%C0%AF HTTP/1.1\r\nHost: localhost\r\n\r\n",
      "\r\n\r\n\r\n",
      std::string(5000, 'G'),
      "GET /api/tables/99999999999999999999/rows HTTP/1.1\r\nHost: localhost\r\n\r\n",
  };
  // Counts failed health checks instead of stopping at the first, so the loop runs to its end and
  // reports one number.
  int unanswered = 0;
  for (int i = 0; i < 1000; ++i) {
    // Cut each kind at a different length too, as a dropped connection would.
    // The sender closes its side at once, so the server may drop the
    // connection without a reply; what matters is that it goes on serving.
    std::string bytes = kinds[static_cast<std::size_t>(i) % kinds.size()];
    if (i % 3 == 1) bytes.resize(bytes.size() / 2);
    // The answer is dropped on purpose; the call returns early when the server closes the
    // connection.
    RawExchange(served_->Port(), bytes, 10);
    // True at i = 49, 99 and so on up to 999, which makes 20 checks on the way.
    if (i % 50 == 49 && !Answers()) ++unanswered;
  }
  EXPECT_EQ(unanswered, 0);
  // Tells a server that has ended from one that is alive but does not answer.
  EXPECT_TRUE(served_->Running());
  EXPECT_TRUE(Answers());
}

TEST_F(WebServerE2e, SeveralRequestsAtOnceGetTheirOwnAnswers) {
  const std::vector<std::string> numbers = {"2N2222",  "OV2222A", "2N2219A",
                                            "NOSUCH1", "2N3904",  "BC547"};
  // The right answers are fetched one at a time before the workers start, then only read, so the
  // threads share them without a lock.
  std::vector<std::string> expected;
  for (const auto& n : numbers) {
    auto r = Get("/api/lookup?q=" + n);
    ASSERT_TRUE(r);
    expected.push_back(r->body);
  }
  std::vector<std::future<int>> workers;
  for (int w = 0; w < 8; ++w) {
    // w is copied, as the loop changes it while the thread runs; the rest is captured by reference
    // and outlives the workers, which are waited for below.
    workers.push_back(std::async(std::launch::async, [&, w] {
      int wrong = 0;
      httplib::Client client("127.0.0.1", served_->Port());
      for (int i = 0; i < 60; ++i) {
        // Each worker starts one number further on, so different numbers are asked side by side:
        // worker 0 begins with 0, worker 1 with 1, and worker 6 is back at 0. In 60 rounds a
        // worker asks each of the six numbers ten times.
        const std::size_t k = static_cast<std::size_t>(i + w) % numbers.size();
        auto r = client.Get(("/api/lookup?q=" + numbers[k]).c_str());
        // The whole body is compared, so an answer meant for another connection counts as wrong
        // even with status 200.
        if (!r || r->status != 200 || r->body != expected[k]) ++wrong;
      }
      return wrong;
    }));
  }
  // get() waits for the worker and hands over its count, which keeps the checks on the main
  // thread.
  for (auto& w : workers) EXPECT_EQ(w.get(), 0);
}

// SIGTERM during a request being read: the request is answered whole and
// the server then ends with exit code 0. The signal goes once the server
// has read the request's first half, and the second half once the server
// has stopped listening.
TEST(WebServerStop, SigtermFinishesTheRequestInFlightAndExitsZero) {
  if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  // A server of its own, since this test ends it; the shared one must live on.
  ServedProgram served;
  const int port = served.Port();
  ASSERT_GT(port, 0) << served.Said();
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  // Five of the ten bytes announced, so the server has the headers and must wait for the rest of
  // the body.
  ASSERT_TRUE(SendAll(
      fd, "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\n12345"));
  // Waiting for the read itself matters: a signal that came before it could find a connection on
  // which no request had begun.
  ASSERT_TRUE(WaitUntil([&] { return ServerReadAll(fd, port); }));
  // Stop blocks until the program has ended, which cannot happen before the second half is sent,
  // so it runs on a thread. stopped is declared after served and is therefore waited for first if
  // an assertion returns early.
  auto stopped = std::async(std::launch::async, [&] { return served.Stop(); });
  // The closed listener shows that the signal has been acted on, not merely sent.
  ASSERT_TRUE(WaitUntil([&] { return !Listening(port); }));
  ASSERT_TRUE(SendAll(fd, "67890"));
  const std::string answer = ReceiveAll(fd, 10);
  close(fd);
  // The route does not take POST, so 405 is the proper full answer; what counts is that it comes
  // after the signal.
  EXPECT_EQ(answer.rfind("HTTP/1.1 405", 0), 0u) << answer;
  EXPECT_EQ(stopped.get(), 0);
}

// A second server on an address already served is refused, instead of
// sharing the port and taking part of the first one's connections.
TEST_F(WebServerE2e, ASecondServerOnTheSamePortIsRefused) {
  const std::string address = "127.0.0.1:" + std::to_string(served_->Port());
  // Bounded: a second server that did bind would serve until killed.
  const CommandRun second = RunCommand(
      "timeout", {"10", ORVELT_EXE, "serve", "--listen", address, "--data", ORVELT_BINARY_DIR});
  // 1 is the server's own refusal; a second server that did bind would be ended by timeout, which
  // then exits with 124.
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_NE(second.err.find("cannot listen on " + address), std::string::npos) << second.err;
  EXPECT_TRUE(Answers());
}

TEST(WebServerStart, AMissingDatabaseIsAUsageErrorNamingTheFile) {
  const std::string dir = MakeTestDir("serve-empty");
  ASSERT_FALSE(dir.empty());
  // The directory is empty, so the program ends by itself; the constructor notices the closed pipe
  // and returns without waiting out its 30 seconds.
  ServedProgram served(dir);
  EXPECT_EQ(served.Port(), 0);
  EXPECT_NE(served.Said().find("ORVELT.DAT"), std::string::npos) << served.Said();
  // Nothing has reaped the program yet, so Stop still collects the code it ended with. A call to
  // Running before this would take that code away and leave -1.
  EXPECT_EQ(served.Stop(), 2);
}

// Texts and part numbers that would be markup in a page come out of the API
// as the same characters in JSON strings, never as markup.
TEST(WebServerHostileTexts, JsonCarriesMarkupCharactersAsText) {
  if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  // The text is in capitals and holds each of the characters < > & " ' that markup gives a
  // meaning.
  const std::string kPart = "<SCRIPT>&\"'</TITLE>";
  const std::string kTitle = "<script>alert(\"t\")</script> & 'q' </title>";
  std::string problem;
  // Builds a database from the sample's source after the function has changed it: one title, one
  // part number and one cross reference that leads to that part. An empty directory name means the
  // build failed, with the reason in problem.
  const std::string dir = BuildSampleVariant(
      [&](dbbuild::DatabaseSource& s) {
        dbbuild::TableSource& t = SourceTable(s, 5);
        t.title = kTitle;
        t.rows.at(0).part = kPart;
        dbbuild::CrossRefSource x;
        x.competitor = "ZZZZ<IMG&\"X'>";  // the list is sorted: last
        x.replacement = kPart;
        x.pin = "Yes";
        t.crossRefs.push_back(x);
      },
      &problem);
  ASSERT_FALSE(dir.empty()) << problem;
  ServedProgram served(dir);
  ASSERT_GT(served.Port(), 0) << served.Said();
  httplib::Client client("127.0.0.1", served.Port());

  auto search = client.Get(("/api/search?q=" + web::EscapeUrl("<SCRIPT>")).c_str());
  ASSERT_TRUE(search);
  EXPECT_EQ(search->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(search->get_header_value("X-Content-Type-Options"), "nosniff");
  const json found = json::parse(search->body);
  // Only the changed row holds this text, so exactly one device must be found.
  ASSERT_EQ(found.size(), 1u) << search->body;
  // Parsing undoes JSON's own escapes, so the comparison is of the characters themselves, however
  // they were written in the body.
  EXPECT_EQ(found[0]["partNumber"], kPart);
  EXPECT_NE(found[0]["tableName"].get<std::string>().find("<script>alert(\"t\")</script>"),
            std::string::npos);

  // Asked in lower case for a number stored in upper case. It is found through the cross
  // reference, so the page shows kPart as the part and the stored spelling under "replaces".
  auto lookup = client.Get(("/api/lookup?q=" + web::EscapeUrl("zzzz<img&\"x'>")).c_str());
  ASSERT_TRUE(lookup);
  const json page = json::parse(lookup->body);
  EXPECT_EQ(page["found"], true) << lookup->body;
  EXPECT_EQ(page["partNumber"], kPart);
  EXPECT_EQ(page["replaces"], "ZZZZ<IMG&\"X'>");
  // The command must give the same page for the same question; it prints a list, hence the [0].
  EXPECT_EQ(
      json::parse(
          RunCommand(ORVELT_EXE, {"lookup", "--json", "--data", dir, "zzzz<img&\"x'>"}).out)[0],
      page);
  EXPECT_EQ(served.Stop(), 0);
}

}  // namespace
}  // namespace orvelt::e2e
