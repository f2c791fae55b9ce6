// The command-line queries run as a user runs them, on the sample database,
// and compared with what the menus show for the same question and with the
// sample's own sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "param_names.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Directories made by TempDir, removed after each test even when it stops
// at a failed assertion.
std::vector<fs::path>& MadeDirs() {
  static std::vector<fs::path> dirs;
  return dirs;
}

void RemoveMadeDirs() {
  std::error_code ignored;
  for (const fs::path& dir : MadeDirs()) {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }
  MadeDirs().clear();
}

fs::path TempDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("orvelt-cli-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  MadeDirs().push_back(dir);
  return dir;
}

// Runs a program with its output going to files, as in a pipe.
CommandRun RunProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& input = "", const std::string& cwd = "") {
  static int counter = 0;
  const fs::path dir = TempDir("run" + std::to_string(++counter));
  {
    std::ofstream in(dir / "in");
    in << input;
  }
  std::string command = cwd.empty() ? "" : "cd " + Quote(cwd) + " && ";
  command += Quote(exe);
  for (const auto& a : args) command += " " + Quote(a);
  command += " <" + Quote((dir / "in").string()) + " >" + Quote((dir / "out").string()) + " 2>" +
             Quote((dir / "err").string());
  const int status = std::system(command.c_str());
  CommandRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile((dir / "out").string());
  run.err = ReadFile((dir / "err").string());
  fs::remove_all(dir);
  return run;
}

CommandRun Orvelt(std::vector<std::string> args, const std::string& input = "") {
  args.push_back("--data");
  args.push_back(ORVELT_BINARY_DIR);
  return RunProgram(ORVELT_EXE, args, input);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The rows of a sample source CSV (no quoted commas in the columns used here).
std::vector<std::map<std::string, std::string>> SourceRows(const std::string& relative) {
  std::vector<std::map<std::string, std::string>> rows;
  std::ifstream in(std::string(ORVELT_SOURCE_DIR) + "/data/sample/" + relative);
  std::string line;
  std::vector<std::string> heading;
  auto split = [](const std::string& l) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : l) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        cells.push_back(cell), cell.clear();
      else if (c != '\r')
        cell += c;
    }
    cells.push_back(cell);
    return cells;
  };
  if (std::getline(in, line)) heading = split(line);
  while (std::getline(in, line)) {
    const auto cells = split(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < heading.size() && i < cells.size(); ++i) row[heading[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

class CliE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
  void TearDown() override { RemoveMadeDirs(); }
};

// Family 1 is the menu's first family; its first table (5) takes the
// part-number search (display mode 2).
constexpr char kSearch[] = "xx<Enter><Enter><Enter><Down><Enter>";

struct PageCase {
  const char* number;
  bool competitor;
};

class LookupPageE2e : public ::testing::TestWithParam<PageCase> {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// The lookup's page has the very lines the viewer's device page shows.
TEST_P(LookupPageE2e, SameLinesAsTheDevicePageOnScreen) {
  const PageCase c = GetParam();
  const auto screen = RunHeadless(std::string(kSearch) + c.number + "<Enter><snap>");
  ASSERT_GE(screen.snapshots.size(), 1u);
  const std::string& page = screen.snapshots[0];

  const auto run = Orvelt({"lookup", "--table", "5", "--json", c.number});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.size(), 1u);
  const auto& found = json[0];
  ASSERT_TRUE(found["found"].get<bool>());
  EXPECT_TRUE(Contains(page, found["tableName"].get<std::string>()));

  // Every field line that fits on the page stands in one of its rows.
  const auto fieldLines = found["fieldLines"].get<std::vector<std::string>>();
  ASSERT_GE(fieldLines.size(), 2u);
  const int footRows = static_cast<int>(
      found["footnoteLines"].size() + found.value("compatibility", nlohmann::json::array()).size());
  const std::size_t visible = std::min<std::size_t>(fieldLines.size(), 20 - footRows - 2);
  for (std::size_t i = 0; i < visible; ++i) {
    EXPECT_TRUE(Contains(page, fieldLines[i])) << fieldLines[i];
  }
  // Footnote lines are the last rows above the help line.
  const auto footnotes = found["footnoteLines"].get<std::vector<std::string>>();
  for (std::size_t i = 0; i < footnotes.size(); ++i) {
    EXPECT_EQ(Trimmed(Row(page, 24 - static_cast<int>(footnotes.size()) + 1 + static_cast<int>(i))),
              footnotes[i]);
  }
  if (c.competitor) {
    EXPECT_EQ(found["replaces"], c.number);
    EXPECT_TRUE(Contains(page, std::string("Similar Replacement for ") + c.number));
    const auto compatibility = found["compatibility"].get<std::vector<std::string>>();
    ASSERT_FALSE(compatibility.empty());
    const int first =
        24 - static_cast<int>(footnotes.size()) - static_cast<int>(compatibility.size()) + 1;
    for (std::size_t i = 0; i < compatibility.size(); ++i) {
      EXPECT_EQ(Trimmed(Row(page, first + static_cast<int>(i))), compatibility[i]);
    }
  } else {
    EXPECT_FALSE(found.contains("replaces"));
    EXPECT_FALSE(Contains(page, "Similar Replacement for"));
  }
}

INSTANTIATE_TEST_SUITE_P(SampleNumbers, LookupPageE2e,
                         ::testing::Values(PageCase{"OV2219A", false}, PageCase{"2N2222", true},
                                           PageCase{"2N2060", true}, PageCase{"OVM2222A", false},
                                           // Another family's table: the lookup walks on to it.
                                           PageCase{"2N3055", true}),
                         [](const auto& p) {
                           return test_names::CaseName(p.index, p.param.number);
                         });

TEST_F(CliE2e, LookupTextShowsThePageAndTheMissOnePerNumber) {
  const auto run = Orvelt({"lookup", "2N2222", "NOSUCH999"});
  EXPECT_EQ(run.exitCode, 1);
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Small-Signal Bipolar Transistors");
  EXPECT_EQ(lines[1], "  Device........ OVM2222A ea");
  EXPECT_TRUE(Contains(run.out, "Similar Replacement for 2N2222\n"));
  EXPECT_TRUE(Contains(run.out,
                       "  Pin-to-pin compatible. Meets all competitors specs; exceeds several.\n"));
  EXPECT_EQ(lines.back(), "NOSUCH999 not found.");
  // Piped output carries no terminal control codes.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST_F(CliE2e, LookupJsonFromAPipeOneFoundOneNotFound) {
  const auto run = Orvelt({"lookup", "--json"}, "2n2222\nNOSUCH999\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.size(), 2u);
  // Letters are taken as upper case, as the entry field types them.
  EXPECT_EQ(json[0]["query"], "2N2222");
  EXPECT_TRUE(json[0]["found"].get<bool>());
  EXPECT_EQ(json[0]["partNumber"], "OVM2222A");
  EXPECT_EQ(json[0]["replaces"], "2N2222");
  EXPECT_EQ(json[0]["compatibility"],
            nlohmann::json::array(
                {"Pin-to-pin compatible. Meets all competitors specs; exceeds several."}));
  EXPECT_EQ(json[1]["query"], "NOSUCH999");
  EXPECT_FALSE(json[1]["found"].get<bool>());
  EXPECT_FALSE(json[1].contains("partNumber"));
}

// Lists saved by spreadsheets: a byte-order mark, tabs, CR line ends, and a
// number in another code page, which must not end the JSON output.
TEST_F(CliE2e, LookupPipeTakesSpreadsheetListsAndForeignBytes) {
  const auto run = Orvelt({"lookup", "--json"},
                          "\xEF\xBB\xBF"
                          "2N2222\t\r\n\r\n\tOV2219A \r\n2N\xE9"
                          "2222\r\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "");
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["query"], "2N2222");
  EXPECT_EQ(json[0]["partNumber"], "OVM2222A");
  EXPECT_EQ(json[1]["query"], "OV2219A");
  EXPECT_TRUE(json[1]["found"].get<bool>());
  EXPECT_EQ(json[2]["query"],
            "2N\xEF\xBF\xBD"
            "2222");
  EXPECT_FALSE(json[2]["found"].get<bool>());
}

// A hit in a category table shows the category page, in the menus and here.
TEST_F(CliE2e, CategoryTableHitPrintsTheCategoryPageOfTheScreen) {
  const auto screen = RunHeadless(std::string(kSearch) + "OVD2222A<Enter><snap>");
  ASSERT_GE(screen.snapshots.size(), 1u);
  const std::string& page = screen.snapshots[0];
  const auto json =
      nlohmann::json::parse(Orvelt({"lookup", "--table", "5", "--json", "OVD2222A"}).out);
  ASSERT_EQ(json.size(), 1u);
  const auto lines = json[0]["categoryPage"].get<std::vector<std::string>>();
  ASSERT_GE(lines.size(), 3u);
  const auto text = Lines(Orvelt({"lookup", "--table", "5", "OVD2222A"}).out);
  ASSERT_EQ(text.size(), lines.size() + 1);
  EXPECT_EQ(text[0], json[0]["tableName"].get<std::string>());
  EXPECT_TRUE(Contains(Row(page, 3), text[0]));
  // The window's text starts after its left border and a space.
  int first = 0;
  for (int r = 1; r <= 25 && first == 0; ++r) {
    if (Contains(Row(page, r), lines[0])) first = r;
  }
  ASSERT_GT(first, 0) << page;
  // As many lines as stand between the blank rows inside the frame.
  int bottom = 0;
  for (int r = first; r <= 25 && bottom == 0; ++r) {
    if (Contains(Row(page, r), "└")) bottom = r;
  }
  ASSERT_GT(bottom, first) << page;
  int compared = 0;
  for (std::size_t i = 0; i < lines.size() && first + static_cast<int>(i) <= bottom - 2;
       ++i, ++compared) {
    std::string row = Row(page, first + static_cast<int>(i));
    row = row.substr(std::string("│ ").size());
    row = row.substr(0, row.size() - std::string("░").size());
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), lines[i]) << i;
    EXPECT_EQ(text[i + 1], lines[i].empty() ? "" : "  " + lines[i]) << i;
  }
  EXPECT_GE(compared, 10);
}

struct ExitCase {
  std::vector<std::string> args;
  int exitCode;
  const char* errorPart;  // in standard error; empty: none expected
};

TEST_F(CliE2e, ExitCodesOfEveryCommand) {
  const std::vector<ExitCase> cases = {
      {{"lookup", "OV2219A", "2N2222"}, 0, ""},
      {{"lookup", "OV2219A", "NOSUCH999"}, 1, ""},
      {{"lookup", "--bogus"}, 2, "unknown option --bogus"},
      {{"lookup", "--table", "99", "OV2219A"}, 2, "no table 99"},
      {{"search", "2222"}, 0, ""},
      {{"search", "QQQQ"}, 1, ""},
      {{"search"}, 2, "give one TEXT"},
      {{"xref", "2N22"}, 0, ""},
      {{"xref", "QQQQ"}, 1, ""},
      {{"families"}, 0, ""},
      {{"families", "extra"}, 2, "takes no arguments"},
      {{"tables"}, 0, ""},
      {{"select", "--table", "5", "--where", "Vceo (V) >= 60"}, 0, ""},
      {{"select", "--table", "5", "--where", "Vceo (V) >= 9999"}, 1, ""},
      {{"select", "--table", "5", "--where", "Vceo (V) <= 60"}, 0, ""},
      {{"select", "--table", "5", "--where", "Package <= 60"}, 2, "takes = here"},
      {{"select", "--table", "5", "--where", "Colour = red"}, 2, "no criterion on 'Colour'"},
      {{"select", "--table", "5", "--where", "Package = TO-3"}, 2, "none of the values"},
      {{"select", "--where", "Package = TO-92"}, 2, "--table N is required"},
      {{"export", "--format", "xml", "/tmp/x"}, 2, "unknown format 'xml'"},
      // An empty text finds nothing, as an empty entry of the searches.
      {{"search", ""}, 1, ""},
      {{"xref", ""}, 1, ""},
      // Export errors name the file and the problem.
      {{"export", "--format", "json", "/nonexistent-orvelt/x.json"},
       2,
       "/nonexistent-orvelt/x.json: cannot write: No such file or directory"},
      {{"export", "--format", "sqlite", "/nonexistent-orvelt/x.db"},
       2,
       "/nonexistent-orvelt/x.db: cannot create: No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto run = Orvelt(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << "\n" << run.err;
    if (*c.errorPart != '\0')
      EXPECT_TRUE(Contains(run.err, c.errorPart)) << shown << "\n" << run.err;
    else
      EXPECT_EQ(run.err, "") << shown;
  }
}

TEST_F(CliE2e, HelpForEveryCommandAndVersion) {
  for (const char* command : {"lookup", "search", "xref", "families", "tables", "select", "export",
                              "build", "check", "dump"}) {
    const auto run = RunProgram(ORVELT_EXE, {command, "--help"});
    EXPECT_EQ(run.err, "") << command;
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("usage: orvelt ") + command, 0), 0u) << run.out;
  }
  const auto version = RunProgram(ORVELT_EXE, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "orvelt 2.0.0\n");
}

TEST_F(CliE2e, MissingAndDamagedDataNameTheFileAndEndWithTwo) {
  const fs::path dir = TempDir("damaged");
  const auto missing = RunProgram(ORVELT_EXE, {"lookup", "2N2222", "--data", dir.string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(Contains(missing.err,
                       (dir / "ORVELT.DAT").string() + ": cannot open: No such file or directory"))
      << missing.err;

  // A database cut short: the engine refuses it, and the command says so on
  // standard error instead of drawing the viewer's failure screen.
  const std::string dat = ReadFile(std::string(ORVELT_BINARY_DIR) + "/ORVELT.DAT");
  {
    std::ofstream out(dir / "ORVELT.DAT", std::ios::binary);
    out << dat.substr(0, 40);
    std::ofstream cmt(dir / "ORVELT.CMT", std::ios::binary);
    cmt << ReadFile(std::string(ORVELT_BINARY_DIR) + "/ORVELT.CMT");
  }
  for (const char* command : {"lookup", "tables", "export"}) {
    std::vector<std::string> args{command};
    if (std::string(command) == "lookup") args.push_back("2N2222");
    if (std::string(command) == "export")
      args.insert(args.end(), {"--format", "json", (dir / "out.json").string()});
    args.insert(args.end(), {"--data", dir.string()});
    const auto run = RunProgram(ORVELT_EXE, args);
    EXPECT_EQ(run.exitCode, 2) << command;
    EXPECT_TRUE(Contains(run.err, (dir / "ORVELT.DAT").string() + ": damaged data: ")) << run.err;
    EXPECT_EQ(run.out.find("snapshot"), std::string::npos);
  }

  // Each problem is put on the file it lies in.
  struct Case {
    const char* name;
    std::size_t datBytes, cmtBytes;  // npos: whole; 0: empty
    bool datIsDirectory;
    std::string message;
  };
  const std::string cmt = ReadFile(std::string(ORVELT_BINARY_DIR) + "/ORVELT.CMT");
  const std::size_t whole = std::string::npos;
  const std::vector<Case> cases = {
      {"comments cut", whole, 100, false,
       "ORVELT.CMT: damaged data: the file is 100 bytes long; a read of "},
      {"database cut", 40, whole, false, "ORVELT.DAT: damaged data: "},
      {"comments empty", whole, 0, false, "ORVELT.CMT: the file is empty"},
      {"database empty", 0, whole, false, "ORVELT.DAT: the file is empty"},
      {"database a directory", whole, whole, true, "ORVELT.DAT: cannot open: it is a directory"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.datIsDirectory)
      fs::create_directory(dir / "ORVELT.DAT");
    else
      std::ofstream(dir / "ORVELT.DAT", std::ios::binary) << dat.substr(0, c.datBytes);
    std::ofstream(dir / "ORVELT.CMT", std::ios::binary) << cmt.substr(0, c.cmtBytes);
    const auto run = RunProgram(ORVELT_EXE, {"tables", "--data", dir.string()});
    EXPECT_EQ(run.exitCode, 2) << c.name;
    EXPECT_TRUE(Contains(run.err, "orvelt tables: " + (dir / c.message).string())) << c.name << "\n"
                                                                                   << run.err;
    EXPECT_EQ(run.out, "") << c.name;
  }
  fs::remove_all(dir);
}

TEST_F(CliE2e, SearchListsEveryPartNumberContainingTheText) {
  for (const std::string text : {"2222", "ov78", "1N47"}) {
    std::set<std::pair<int, std::string>> expected;
    for (int t = 1; t <= 54; ++t) {
      char name[16];
      std::snprintf(name, sizeof name, "rows/t%02d.csv", t);
      for (const auto& row : SourceRows(name)) {
        std::string upper = text;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (row.at("part").find(upper) != std::string::npos) expected.insert({t, row.at("part")});
      }
    }
    const auto run = Orvelt({"search", text, "--json"});
    ASSERT_EQ(run.exitCode, expected.empty() ? 1 : 0) << text;
    std::set<std::pair<int, std::string>> got;
    int lastTable = 0;
    for (const auto& hit : nlohmann::json::parse(run.out)) {
      got.insert({hit["table"].get<int>(), hit["partNumber"].get<std::string>()});
      EXPECT_GE(hit["table"].get<int>(), lastTable);
      lastTable = hit["table"].get<int>();
    }
    EXPECT_EQ(got, expected) << text;
  }
  // One table only, as CSV.
  const auto one = Orvelt({"search", "2222", "--table", "5", "--csv"});
  EXPECT_EQ(one.exitCode, 0);
  const auto lines = Lines(one.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "TABLE,PART NUMBER,TABLE NAME\r");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("5,", 0), 0u) << lines[i];
}

TEST_F(CliE2e, XrefGivesEachCompetitorNumberItsReplacement) {
  const auto run = Orvelt({"xref", "2N22", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> expected;
  for (const char* file : {"xref/t05.csv", "xref/t08.csv", "xref/t12.csv"}) {
    for (const auto& row : SourceRows(file)) {
      if (row.at("competitor").find("2N22") != std::string::npos)
        expected[row.at("competitor")] = row.at("replacement");
    }
  }
  std::map<std::string, std::string> got;
  for (const auto& hit : nlohmann::json::parse(run.out)) {
    got[hit["competitor"]] = hit["replacement"];
    if (hit["competitor"] == "2N2222") {
      EXPECT_EQ(hit["pin"], "Yes");
      EXPECT_EQ(hit["electrical"], "E");
      EXPECT_EQ(hit["compatibility"],
                nlohmann::json::array(
                    {"Pin-to-pin compatible. Meets all competitors specs; exceeds several."}));
    }
  }
  EXPECT_EQ(got, expected);
  // The replacement is the device the menus' lookup of that number shows.
  const auto screen = RunHeadless(std::string(kSearch) + "2N2219<Enter><snap>");
  ASSERT_GE(screen.snapshots.size(), 1u);
  EXPECT_TRUE(Contains(screen.snapshots[0], "Device........ " + got.at("2N2219")));
}

TEST_F(CliE2e, FamiliesAndTablesAsTheMenusNameThem) {
  const auto source = nlohmann::json::parse(
      ReadFile(std::string(ORVELT_SOURCE_DIR) + "/data/sample/families.json"));
  const auto families = nlohmann::json::parse(Orvelt({"families", "--json"}).out);
  ASSERT_EQ(families.size(), source["families"].size());
  for (std::size_t f = 0; f < families.size(); ++f) {
    EXPECT_EQ(families[f]["name"], source["families"][f]["name"]);
    std::vector<int> tables;
    for (const auto& t : families[f]["tables"]) tables.push_back(t["table"]);
    EXPECT_EQ(tables, source["families"][f]["tables"].get<std::vector<int>>());
  }
  const auto tables = nlohmann::json::parse(Orvelt({"tables", "--json"}).out);
  ASSERT_EQ(tables.size(), source["tables"].size());
  for (const auto& t : source["tables"]) {
    const int n = t["number"];
    EXPECT_EQ(tables[n - 1]["name"], t["title"]) << n;
  }
  EXPECT_TRUE(tables[4]["crossReferenceTable"].get<bool>());
  EXPECT_EQ(tables[4]["crossReferences"], SourceRows("xref/t05.csv").size());
  EXPECT_TRUE(tables[0]["category"].get<bool>());

  // The family menu on screen lists the same names.
  const auto menu = RunHeadless("xx<Enter><snap>");
  ASSERT_GE(menu.snapshots.size(), 1u);
  for (const auto& f : families)
    EXPECT_TRUE(Contains(menu.snapshots[0], f["name"].get<std::string>()));
  // The first family's table menu lists its tables, one a row, in the
  // order families gives and with the names tables gives.
  const auto tableMenu = RunHeadless("xx<Enter><Enter><snap>");
  ASSERT_GE(tableMenu.snapshots.size(), 1u);
  const auto& firstTables = families[0]["tables"];
  ASSERT_GE(firstTables.size(), 2u);
  int row = 0;
  for (int r = 1; r <= 25 && row == 0; ++r) {
    if (Contains(Row(tableMenu.snapshots[0], r),
                 "  " + tables[firstTables[0]["table"].get<int>() - 1]["name"].get<std::string>()))
      row = r;
  }
  ASSERT_GT(row, 0) << tableMenu.snapshots[0];
  for (std::size_t i = 0; i < firstTables.size(); ++i) {
    const int n = firstTables[i]["table"].get<int>();
    EXPECT_EQ(firstTables[i]["name"], tables[n - 1]["name"]);
    EXPECT_TRUE(Contains(Row(tableMenu.snapshots[0], row + static_cast<int>(i)),
                         "  " + tables[n - 1]["name"].get<std::string>() + "  "))
        << i << "\n"
        << tableMenu.snapshots[0];
  }
  // Aligned text: a heading, a rule, one line per family.
  const auto text = Lines(Orvelt({"families"}).out);
  ASSERT_EQ(text.size(), families.size() + 2);
  EXPECT_EQ(text[1].find_first_not_of("- "), std::string::npos);
}

// Text, CSV and JSON of one list hold the same rows; the text has a heading
// and a rule, the CSV a heading, and neither carries a control code in a pipe.
TEST_F(CliE2e, EveryListInItsThreeFormsHoldsTheSameRows) {
  const std::vector<std::vector<std::string>> lists = {
      {"search", "2222"},
      {"xref", "2N22"},
      {"families"},
      {"tables"},
      {"select", "--table", "5", "--where", "Vceo (V) >= 80"},
  };
  for (const auto& list : lists) {
    auto with = [&](const char* format) {
      std::vector<std::string> args = list;
      if (*format != '\0') args.push_back(format);
      return Orvelt(args);
    };
    const auto json = with("--json");
    const auto csv = with("--csv");
    const auto text = with("");
    ASSERT_EQ(json.exitCode, 0) << list[0] << json.err;
    const std::size_t rows = nlohmann::json::parse(json.out).size();
    ASSERT_GE(rows, 2u) << list[0];
    const auto csvLines = Lines(csv.out);
    const auto textLines = Lines(text.out);
    EXPECT_EQ(csvLines.size(), rows + 1) << list[0];
    EXPECT_EQ(textLines.size(), rows + 2) << list[0];
    // The CSV heading's fields head the text's columns, in order.
    std::string heading = csvLines.at(0);
    ASSERT_EQ(heading.back(), '\r');
    heading.pop_back();
    std::size_t at = 0;
    for (std::size_t from = 0, comma; from <= heading.size(); from = comma + 1) {
      comma = heading.find(',', from);
      if (comma == std::string::npos) comma = heading.size();
      const std::string field = heading.substr(from, comma - from);
      at = textLines.at(0).find(field, at);
      EXPECT_NE(at, std::string::npos) << list[0] << ": " << field;
    }
    for (const auto* out : {&csv.out, &text.out}) {
      EXPECT_EQ(out->find('\x1b'), std::string::npos) << list[0];
    }
  }
}

TEST_F(CliE2e, SelectKeepsTheRowsTheCriteriaPassInTheGuidesOrder) {
  const auto run = Orvelt({"select", "--table", "5", "--json", "--where", "vceo (v) >= 60",
                           "--where", "Package = TO-92"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> expected;
  for (const auto& row : SourceRows("rows/t05.csv")) {
    if (std::stod(row.at("vceo")) >= 60 && row.at("package") == "TO-92")
      expected.insert(row.at("part"));
  }
  std::set<std::string> got;
  std::vector<double> vceo;
  for (const auto& hit : nlohmann::json::parse(run.out)) {
    got.insert(hit["partNumber"]);
    for (const auto& f : hit["fields"]) {
      if (f["label"] == "Vceo (V)") vceo.push_back(std::stod(f["value"].get<std::string>()));
    }
  }
  EXPECT_EQ(got, expected);
  ASSERT_EQ(vceo.size(), got.size());
  // The first criterion orders the list.
  EXPECT_TRUE(std::is_sorted(vceo.begin(), vceo.end()) ||
              std::is_sorted(vceo.rbegin(), vceo.rend()));
}

struct PickCase {
  const char* name;
  std::vector<std::string> wheres;
  std::set<std::string> packages;  // the packages that pass
  double minVceo;                  // and Vceo at least this
};

// A pick-list criterion takes several values joined by commas: a device
// passes when it has any of them (OR within the column), and every other
// criterion still applies (AND across columns).
class SelectSeveralPicks : public CliE2e, public ::testing::WithParamInterface<PickCase> {};

TEST_P(SelectSeveralPicks, PassAnyOfTheValues) {
  const PickCase& c = GetParam();
  std::vector<std::string> args = {"select", "--table", "5", "--json"};
  for (const std::string& w : c.wheres) {
    args.push_back("--where");
    args.push_back(w);
  }
  const auto run = Orvelt(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> expected;
  for (const auto& row : SourceRows("rows/t05.csv")) {
    if (c.packages.count(row.at("package")) != 0 && std::stod(row.at("vceo")) >= c.minVceo)
      expected.insert(row.at("part"));
  }
  ASSERT_FALSE(expected.empty());
  std::set<std::string> got;
  for (const auto& hit : nlohmann::json::parse(run.out)) {
    const std::string part = hit["partNumber"].get<std::string>();
    got.insert(part.substr(0, part.find(' ')));
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, SelectSeveralPicks,
    ::testing::Values(PickCase{"Two", {"Package = TO-92, SOT-23"}, {"TO-92", "SOT-23"}, 0},
                      PickCase{"ThreeAnyCaseNoSpaces",
                               {"package = to-92,sot-23,TO-18"},
                               {"TO-92", "SOT-23", "TO-18"},
                               0},
                      PickCase{"RepeatedValueOnce", {"Package = SOT-23, SOT-23"}, {"SOT-23"}, 0},
                      PickCase{"AndANumber",
                               {"Vceo (V) >= 60", "Package = TO-92, SOT-323"},
                               {"TO-92", "SOT-323"},
                               60}),
    [](const ::testing::TestParamInfo<PickCase>& p) { return std::string(p.param.name); });

TEST_F(CliE2e, SeveralPicksNameTheValueThatIsNone) {
  const auto run = Orvelt({"select", "--table", "5", "--where", "Package = TO-92, TO-3"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "--where 'Package = TO-92, TO-3': 'TO-3' is none of the values"))
      << run.err;
  // Only commas: an empty value between them is no value.
  const auto empty = Orvelt({"select", "--table", "5", "--where", "Package = ,"});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_TRUE(Contains(empty.err, "none of the values")) << empty.err;
}

struct NumberWhereCase {
  const char* name;
  const char* table;
  const char* rows;  // the table's source rows
  const char* where;
  const char* label;   // the field the criterion reads
  const char* source;  // its column in the source rows
  bool atLeast;
  double limit;  // in the column's unit
};

// At-most and at-least compare numbers: a value written with a trailing zero,
// a decimal comma, a unit or an SI prefix selects what the plain number does,
// negative numbers stand below positive ones, and the list is ordered by the
// number.
class SelectNumbers : public CliE2e, public ::testing::WithParamInterface<NumberWhereCase> {};

TEST_P(SelectNumbers, PassTheRowsWhoseNumbersPass) {
  const NumberWhereCase& c = GetParam();
  const auto run = Orvelt({"select", "--table", c.table, "--json", "--where", c.where});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> expected;
  for (const auto& row : SourceRows(c.rows)) {
    const std::string& v = row.at(c.source);
    if (v.empty()) continue;
    const double n = std::stod(v);
    if (c.atLeast ? n >= c.limit - 1e-9 : n <= c.limit + 1e-9) expected.insert(row.at("part"));
  }
  ASSERT_FALSE(expected.empty()) << c.where;
  std::set<std::string> got;
  std::vector<double> values;
  for (const auto& hit : nlohmann::json::parse(run.out)) {
    std::string part = hit["partNumber"].get<std::string>();
    got.insert(part.substr(0, part.find(' ')));  // without its footnote marks
    for (const auto& f : hit["fields"]) {
      if (f["label"] == c.label) values.push_back(std::stod(f["value"].get<std::string>()));
    }
  }
  EXPECT_EQ(got, expected) << c.where;
  ASSERT_EQ(values.size(), got.size());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()) ||
              std::is_sorted(values.rbegin(), values.rend()))
      << c.where;
}

INSTANTIATE_TEST_SUITE_P(
    Wheres, SelectNumbers,
    ::testing::Values(NumberWhereCase{"Whole", "23", "rows/t23.csv", "Vz (V) >= 12", "Vz (V)", "vz",
                                      true, 12},
                      NumberWhereCase{"TrailingZero", "23", "rows/t23.csv", "Vz (V) >= 12.0",
                                      "Vz (V)", "vz", true, 12},
                      NumberWhereCase{"DecimalComma", "23", "rows/t23.csv", "Vz (V) <= 4,7",
                                      "Vz (V)", "vz", false, 4.7},
                      NumberWhereCase{"Millivolts", "23", "rows/t23.csv", "Vz (V) >= 12000 mV",
                                      "Vz (V)", "vz", true, 12},
                      NumberWhereCase{"PositiveOnly", "41", "rows/t41.csv", "Vout (V) >= 12",
                                      "Vout (V)", "vout", true, 12},
                      NumberWhereCase{"NegativeLimit", "41", "rows/t41.csv", "Vout (V) <= -12",
                                      "Vout (V)", "vout", false, -12},
                      NumberWhereCase{"BaseUnit", "5", "rows/t05.csv", "Ic (mA) >= 0.1 A",
                                      "Ic (mA)", "ic", true, 100},
                      NumberWhereCase{"AtMostWhereTheGuideTakesAtLeast", "5", "rows/t05.csv",
                                      "Vceo (V) <= 45", "Vceo (V)", "vceo", false, 45},
                      NumberWhereCase{"NotAGuideCriterion", "5", "rows/t05.csv", "hFE max <= 200",
                                      "hFE max", "hfemax", false, 200}),
    [](const ::testing::TestParamInfo<NumberWhereCase>& p) { return std::string(p.param.name); });

struct GridCase {
  const char* name;
  const char* keys;  // from the family menu to a snapshot of the grid
  std::vector<std::string> args;
  std::vector<const char*> keysShown;  // JSON members that stand on each grid line
};

// search, xref and select list what the partial search, the competitor
// search and the selection guide show in the result grid, in its order.
TEST_F(CliE2e, ListsAreTheResultGridsOfTheSameQuestion) {
  const std::vector<GridCase> cases = {
      {"partial search",
       "<Down><Down><Enter>2222<Enter><snap>",
       {"search", "2222", "--table", "5"},
       {"partNumber"}},
      {"competitor search",
       "<Down><Down><Down><Enter>2N22<Enter><snap>",
       {"xref", "2N22", "--table", "5"},
       {"competitor", "replacement"}},
      {"guide, one criterion",
       "<Enter><Down><Down><Enter>80<Enter>S<snap>",
       {"select", "--table", "5", "--where", "Vceo (V) >= 80"},
       {"partNumber"}},
      {"guide, two criteria",
       "<Enter><Down><Down><Enter>80<Enter><Home><Down><Down><Down><Down><Down><Down><Enter>350<"
       "Enter>S<snap>",
       {"select", "--table", "5", "--where", "Vceo (V) >= 80", "--where", "Pd (mW) <= 350"},
       {"partNumber"}},
  };
  for (const auto& c : cases) {
    const auto screen = RunHeadless(std::string("xx<Enter><Enter><Enter>") + c.keys);
    ASSERT_GE(screen.snapshots.size(), 1u) << c.name;
    const std::string& grid = screen.snapshots[0];
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const auto run = Orvelt(args);
    ASSERT_EQ(run.exitCode, 0) << c.name << run.err;
    const auto hits = nlohmann::json::parse(run.out);
    ASSERT_GE(hits.size(), 2u) << c.name;
    // The grid's frame counts the lines: "1 of N".
    EXPECT_TRUE(Contains(Row(grid, 2), "1 of " + std::to_string(hits.size()))) << c.name << "\n"
                                                                               << Row(grid, 2);
    // Lines from row 5 down, as many as the grid shows.
    for (std::size_t i = 0; i < hits.size() && i < 15; ++i) {
      const std::string line = Row(grid, 5 + static_cast<int>(i));
      for (const char* member : c.keysShown) {
        const std::string value = hits[i][member].get<std::string>();
        EXPECT_TRUE(Contains(line, value + " "))
            << c.name << " line " << i << ": " << line << " lacks " << value;
      }
    }
  }
}

TEST_F(CliE2e, SqliteExportGivesTheReplacementThatLookupGives) {
  const fs::path dir = TempDir("sqlite");
  const std::string db = (dir / "orvelt.db").string();
  const auto exported = Orvelt({"export", "--format", "sqlite", db});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const auto shell = RunProgram(
      "sqlite3",
      {db, "SELECT replacement, device_table FROM part_numbers WHERE part_number = '2N2222'"});
  ASSERT_EQ(shell.exitCode, 0) << shell.err;
  const auto lookup = nlohmann::json::parse(Orvelt({"lookup", "--json", "2N2222"}).out);
  EXPECT_EQ(shell.out, lookup[0]["partNumber"].get<std::string>() + "|" +
                           std::to_string(lookup[0]["table"].get<int>()) + "\n");
  // Typed in lower case, as the lookup takes it too.
  EXPECT_EQ(RunProgram("sqlite3",
                       {db, "SELECT replacement FROM part_numbers WHERE part_number = '2n2222'"})
                .out,
            lookup[0]["partNumber"].get<std::string>() + "\n");
  // A maker's number and a device table's rows.
  const auto maker = RunProgram("sqlite3", {db,
                                            "SELECT count(*) FROM table_05; SELECT package FROM "
                                            "table_05 WHERE part_number = 'OV2219A'"});
  EXPECT_EQ(maker.out, std::to_string(SourceRows("rows/t05.csv").size()) + "\nTO-92\n");
  fs::remove_all(dir);
}

// Every number the export holds is found by lookup (but a competitor's
// number no device replaces), and a number that stands once in the database
// gives the export's replacement.
TEST_F(CliE2e, LookupFindsEveryExportedNumber) {
  const fs::path dir = TempDir("every");
  ASSERT_EQ(Orvelt({"export", "--format", "json", (dir / "all.json").string()}).exitCode, 0);
  const auto all = nlohmann::json::parse(ReadFile((dir / "all.json").string()));
  std::map<std::string, int> seen;
  std::map<std::string, std::string> replacement;
  std::string input;
  for (const auto& t : all["tables"]) {
    for (const auto& r : t["rows"]) {
      ++seen[r["partNumber"].get<std::string>()];
      input += r["partNumber"].get<std::string>() + "\n";
    }
  }
  for (const auto& x : all["crossReferences"]) {
    ++seen[x["competitor"].get<std::string>()];
    if (x["replacement"] == "") continue;  // no device replaces it: not a hit
    replacement[x["competitor"].get<std::string>()] = x["replacement"].get<std::string>();
    input += x["competitor"].get<std::string>() + "\n";
  }
  ASSERT_GT(replacement.size(), 100u);
  const auto run = Orvelt({"lookup", "--json"}, input);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto found = nlohmann::json::parse(run.out);
  ASSERT_EQ(found.size(), static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')));
  int checked = 0;
  for (const auto& f : found) {
    const std::string query = f["query"].get<std::string>();
    ASSERT_TRUE(f["found"].get<bool>()) << query;
    if (seen[query] != 1) continue;
    if (replacement.count(query) != 0) {
      EXPECT_EQ(f["partNumber"], replacement[query]) << query;
      EXPECT_EQ(f["replaces"], query);
    } else {
      EXPECT_EQ(f["partNumber"], query);
      EXPECT_FALSE(f.contains("replaces")) << query;
    }
    ++checked;
  }
  EXPECT_GT(checked, 1000);
  fs::remove_all(dir);
}

// The export's cells are the values of the device pages (whose lines the
// page tests compare with the screen), footnote letters apart: the first
// and last device of every table.
TEST_F(CliE2e, ExportedCellsAreTheDevicePageValues) {
  const auto all = nlohmann::json::parse(Orvelt({"export", "--format", "json", "-"}).out);
  std::string input;
  for (const auto& t : all["tables"]) {
    if (t["rows"].empty()) continue;
    input += t["rows"].front()["partNumber"].get<std::string>() + "\n";
    input += t["rows"].back()["partNumber"].get<std::string>() + "\n";
  }
  const auto run = Orvelt({"lookup", "--json"}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int compared = 0;
  for (const auto& page : nlohmann::json::parse(run.out)) {
    const auto& table = all["tables"][page["table"].get<int>() - 1];
    const auto& row = table["rows"][page["row"].get<int>() - 1];
    EXPECT_EQ(row["partNumber"], page["partNumber"]);
    // The page puts a field's footnote letters after its value; the export
    // lists them as "HEADING=LETTERS, ..." in the footnote column.
    std::map<std::string, std::string> marks;
    const std::string references = row["cells"].value("Footnotes", "");
    for (std::size_t from = 0; from < references.size();) {
      std::size_t end = references.find(", ", from);
      if (end == std::string::npos) end = references.size();
      const std::string pair = references.substr(from, end - from);
      const std::size_t eq = pair.rfind('=');
      ASSERT_NE(eq, std::string::npos) << references;
      marks[pair.substr(0, eq)] = pair.substr(eq + 1);
      from = end + 2;
    }
    for (const auto& field : page["fields"]) {
      const std::string label = field["label"];
      ASSERT_TRUE(row["cells"].contains(label)) << page["query"] << ": " << label;
      std::string expected = row["cells"][label];
      if (marks.count(label) != 0) expected += " " + marks[label];
      EXPECT_EQ(expected, field["value"]) << page["query"] << ": " << label;
      ++compared;
    }
  }
  EXPECT_GT(compared, 200);
}

TEST_F(CliE2e, JsonAndCsvExportsHoldTheWholeDatabase) {
  const fs::path dir = TempDir("export");
  ASSERT_EQ(Orvelt({"export", "--format", "json", (dir / "all.json").string()}).exitCode, 0);
  const auto all = nlohmann::json::parse(ReadFile((dir / "all.json").string()));
  EXPECT_EQ(all["tables"].size(), 54u);
  std::size_t xrefs = 0;
  for (int t : {5, 8, 12, 20, 23, 34, 37, 41, 47, 49, 50, 52}) {
    char name[16];
    std::snprintf(name, sizeof name, "xref/t%02d.csv", t);
    xrefs += SourceRows(name).size();
  }
  EXPECT_EQ(all["crossReferences"].size(), xrefs);
  EXPECT_EQ(all["tables"][4]["rows"][0]["cells"]["Package"], "TO-92");
  EXPECT_FALSE(all["texts"].empty());
  EXPECT_FALSE(all["footnotes"].empty());

  ASSERT_EQ(Orvelt({"export", "--format", "csv", (dir / "csv").string()}).exitCode, 0);
  const std::string xrefCsv = ReadFile((dir / "csv" / "cross_references.csv").string());
  EXPECT_TRUE(Contains(xrefCsv, "5,") && Contains(xrefCsv, ",2N2222,OVM2222A,"));
  EXPECT_EQ(Lines(ReadFile((dir / "csv" / "table_05.csv").string())).size(),
            SourceRows("rows/t05.csv").size() + 1);
  // A file where the directory should be is refused by name.
  std::ofstream(dir / "plain") << "x";
  const auto refused = Orvelt({"export", "--format", "csv", (dir / "plain").string()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.err, (dir / "plain").string() + ": not a directory"));
  fs::remove_all(dir);
}

TEST_F(CliE2e, InstalledProgramRunsOnItsInstalledSampleData) {
  const fs::path prefix = TempDir("prefix");
  const auto install =
      RunProgram("cmake", {"--install", ORVELT_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  EXPECT_TRUE(fs::exists(prefix / "share" / "orvelt" / "ORVELT.DAT"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "man" / "man1" / "orvelt.1.gz"));
  for (const char* doc : {"README.md", "copyright", "changelog.gz", "database-sources.md"}) {
    EXPECT_TRUE(fs::exists(prefix / "share" / "doc" / "orvelt" / doc)) << doc;
  }
  // No --data, run from elsewhere: the data comes from ../share/orvelt.
  const std::string exe = (prefix / "bin" / "orvelt").string();
  // Installed without its symbols and debugging information.
  const std::string sections = RunProgram("readelf", {"-S", "-W", exe}).out;
  ASSERT_TRUE(Contains(sections, ".text")) << sections;
  EXPECT_FALSE(Contains(sections, ".symtab"));
  EXPECT_FALSE(Contains(sections, ".debug_info"));
  const auto run =
      RunProgram(exe, {"lookup", "--json", "2N2222"}, "", fs::temp_directory_path().string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)[0]["partNumber"], "OVM2222A");
  const auto viewer = RunProgram(exe, {"--headless", "--keys", "xx<Enter>"});
  EXPECT_EQ(viewer.exitCode, 3) << viewer.err;
  EXPECT_TRUE(Contains(viewer.out, "Small-Signal Transistors"));
  fs::remove_all(prefix);
}

// The options of a help text: every --word in it.
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

// The manual page names every command and every option the program's own
// help texts offer, carries the program's version, and renders without a
// warning.
TEST_F(CliE2e, ManualPageCoversEveryCommandAndOption) {
  const std::string manual = std::string(ORVELT_SOURCE_DIR) + "/man/orvelt.1";
  std::string source = ReadFile(manual);
  ASSERT_FALSE(source.empty());
  for (std::size_t at = 0; (at = source.find("\\-", at)) != std::string::npos;)
    source.replace(at, 2, "-");

  const auto render = RunProgram("groff", {"-man", "-Tascii", "-ww", "-z", manual});
  EXPECT_EQ(render.exitCode, 0);
  EXPECT_EQ(render.err, "");

  const std::string version = RunProgram(ORVELT_EXE, {"--version"}).out;
  ASSERT_EQ(version.rfind("orvelt ", 0), 0u);
  EXPECT_TRUE(Contains(Lines(source)[0], "\"" + Lines(version)[0] + "\"")) << Lines(source)[0];

  const std::string help = RunProgram(ORVELT_EXE, {"--help"}).out;
  std::vector<std::string> commands;
  for (const std::string& line : Lines(help.substr(help.find("\nCommands:\n") + 1))) {
    if (line.rfind("  ", 0) == 0) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  ASSERT_GE(commands.size(), 10u) << help;
  std::set<std::string> options = OptionsIn(help);
  for (const std::string& command : commands) {
    EXPECT_TRUE(std::regex_search(source, std::regex("\\.BR? " + command + "\\b"))) << command;
    const auto own = RunProgram(ORVELT_EXE, {command, "--help"});
    const auto more = OptionsIn(own.out + own.err);
    options.insert(more.begin(), more.end());
  }
  for (const std::string& option : options) EXPECT_TRUE(Contains(source, option)) << option;
}

// The menu program refuses TERM=dumb (the terminal tests show it): every
// entry of the manual's ENVIRONMENT that tells what the menu program does
// under TERM=dumb says so.
TEST_F(CliE2e, ManualPageTellsTheMenuRefusesADumbTerminal) {
  const std::string source = ReadFile(std::string(ORVELT_SOURCE_DIR) + "/man/orvelt.1");
  const std::size_t start = source.find(".SH ENVIRONMENT\n");
  ASSERT_NE(start, std::string::npos);
  const std::string section = source.substr(start, source.find("\n.SH ", start + 1) - start);
  int told = 0;
  for (std::size_t at = section.find(".TP\n"); at != std::string::npos;) {
    const std::size_t next = section.find(".TP\n", at + 1);
    const std::string entry =
        section.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next;
    if (!Contains(entry, "TERM=dumb") || !Contains(entry, "menu program")) continue;
    ++told;
    EXPECT_TRUE(Contains(entry, "refuses")) << entry;
  }
  EXPECT_GE(told, 1);
}

// cpack builds a Debian package of the installed tree, and the program
// unpacked from it runs on the data unpacked beside it.
TEST_F(CliE2e, DebianPackageHoldsTheInstalledTreeAndRuns) {
  const fs::path dir = TempDir("deb");
  const auto pack = RunProgram(
      "cpack", {"-G", "DEB", "--config", std::string(ORVELT_BINARY_DIR) + "/CPackConfig.cmake",
                "-B", (dir / "out").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(dir / "out")) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty());
  const std::string version = Lines(RunProgram(ORVELT_EXE, {"--version"}).out).at(0).substr(7);
  EXPECT_EQ(RunProgram("dpkg-deb", {"-f", deb.string(), "Package", "Version"}).out,
            "Package: orvelt\nVersion: " + version + "\n");
  const std::string listing = RunProgram("dpkg-deb", {"-c", deb.string()}).out;
  for (const char* path :
       {"./usr/bin/orvelt", "./usr/share/orvelt/ORVELT.DAT", "./usr/share/orvelt/ORVELT.CMT",
        "./usr/share/man/man1/orvelt.1.gz", "./usr/share/doc/orvelt/copyright",
        "./usr/share/doc/orvelt/changelog.gz", "./usr/share/doc/orvelt/README.md",
        "./usr/share/doc/orvelt/database-sources.md"}) {
    EXPECT_TRUE(Contains(listing, std::string(path) + "\n")) << path << "\n" << listing;
  }
  ASSERT_EQ(RunProgram("dpkg-deb", {"-x", deb.string(), (dir / "root").string()}).exitCode, 0);
  const auto run = RunProgram((dir / "root" / "usr" / "bin" / "orvelt").string(),
                              {"lookup", "--json", "2N2222"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)[0]["partNumber"], "OVM2222A");
  fs::remove_all(dir);
}

// Runs a program as an ordinary user with XDG_CONFIG_HOME set; -2 when the
// user cannot be changed.
int RunAsUser(const std::string& exe, const std::vector<std::string>& args,
              const std::string& configHome) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(124);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A headless run into the menus and out, as an ordinary user, over a copy of
// the sample in ROOT/data made read-only with `usr` as its settings file,
// and ROOT/config as the configuration home; -2 when the user cannot be
// changed.
int RunOnReadOnlyData(const fs::path& root, const std::string& usr) {
  const fs::path data = root / "data";
  const fs::path config = root / "config";
  fs::create_directories(data);
  fs::create_directories(config);
  fs::copy_file(std::string(ORVELT_BINARY_DIR) + "/ORVELT.DAT", data / "ORVELT.DAT");
  fs::copy_file(std::string(ORVELT_BINARY_DIR) + "/ORVELT.CMT", data / "ORVELT.CMT");
  std::ofstream(data / "ORVELT.USR", std::ios::binary) << usr;
  chmod((data / "ORVELT.USR").c_str(), 0666);
  chmod(config.c_str(), 0777);
  chmod(data.c_str(), 0555);
  const int code = RunAsUser(
      ORVELT_EXE, {"--headless", "--data", data.string(), "--keys", "xxe<Enter>"}, config.string());
  chmod(data.c_str(), 0755);
  return code;
}

// An installed program whose share/orvelt the user cannot write keeps the
// settings in the user's configuration directory.
TEST_F(CliE2e, InstalledProgramKeepsSettingsInTheConfigurationDirectory) {
  const fs::path prefix = TempDir("xdg-prefix");
  ASSERT_EQ(
      RunProgram("cmake", {"--install", ORVELT_BINARY_DIR, "--prefix", prefix.string()}).exitCode,
      0);
  const fs::path share = prefix / "share" / "orvelt";
  const fs::path config = prefix / "config";
  fs::create_directories(config);
  chmod(config.c_str(), 0777);
  chmod(share.c_str(), 0555);
  // Into the menus and out through the exit confirmation, which saves.
  const int code = RunAsUser((prefix / "bin" / "orvelt").string(),
                             {"--headless", "--keys", "xxe<Enter>"}, config.string());
  chmod(share.c_str(), 0755);
  if (code == -2) {
    fs::remove_all(prefix);
    GTEST_SKIP() << "cannot run as an ordinary user";
  }
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(share / "ORVELT.USR"));
  EXPECT_EQ(fs::file_size(config / "orvelt" / "ORVELT.USR"), 288u);
  fs::remove_all(prefix);
}

// A settings file the user may write, in a data directory the user may not:
// the settings are saved through a new file, so they go to the user's
// configuration directory rather than nowhere.
TEST_F(CliE2e, WritableSettingsFileInAReadOnlyDirectoryGoesToTheConfigurationDirectory) {
  const fs::path root = TempDir("xdg-file");
  const fs::path config = root / "config";
  const int code = RunOnReadOnlyData(root, std::string(288, '\0'));
  if (code == -2) {
    fs::remove_all(root);
    GTEST_SKIP() << "cannot run as an ordinary user";
  }
  EXPECT_EQ(code, 0);
  const std::string saved = ReadFile((config / "orvelt" / "ORVELT.USR").string());
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[1], 2);  // the record mark of a saved record
  fs::remove_all(root);
}

// The data directory's settings file serves until the user has one of their
// own: the first run keeps its choices and saves them to the configuration
// directory, leaving the data's file as it was.
TEST_F(CliE2e, ReadOnlyDataDirectorySettingsAreReadUntilTheUserHasTheirOwn) {
  const fs::path root = TempDir("xdg-read");
  const fs::path config = root / "config";
  std::string record(288, '\0');
  record[0] = 3;  // colour scheme
  record[3] = 2;  // printer kind
  record[4] = 3;  // family
  const int code = RunOnReadOnlyData(root, record);
  if (code == -2) {
    fs::remove_all(root);
    GTEST_SKIP() << "cannot run as an ordinary user";
  }
  EXPECT_EQ(code, 0);
  const std::string saved = ReadFile((config / "orvelt" / "ORVELT.USR").string());
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(saved[3], 2);
  EXPECT_EQ(saved[4], 3);
  EXPECT_EQ(ReadFile((root / "data" / "ORVELT.USR").string()), record);
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvelt::e2e
