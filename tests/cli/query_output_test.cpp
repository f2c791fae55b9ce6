// Output forms of the queries and where settings go for installed data.
#include "query/query_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/export_model.h"
#include "dbbuild/csv.h"
#include "query/query_records.h"
#include "startup/base_name.h"

namespace orvelt::cli {
namespace {

namespace fs = std::filesystem;

TEST(QueryOutput, DisplayedTextDropsColourCodesAndStopsAtCaret) {
  struct Case {
    CountedString in;
    std::string out;
  };
  // The literals are split after \x03 and \x02 because a hex escape takes in each hex digit that
  // follows, and D and a are hex digits. The codes vanish without leaving a blank, a tilde becomes
  // a blank, and blanks at the end are dropped.
  const Case cases[] = {
      {CountedString("\x03"
                     "Device\x04.. OV1") +
           CountedString("\x02"
                         "a"),
       "Device.. OV1a"},
      {"Tilde~is~a~space  ", "Tilde is a space"},
      {"shown^hidden", "shown"},
      {CountedString(1, static_cast<char>(0xE6)) + "A", "\u00b5A"},  // code page 437 micro sign
  };
  for (const auto& c : cases) EXPECT_EQ(query::Displayed(c.in), c.out) << c.out;
}

TEST(QueryOutput, TypedTextBecomesCodePage437) {
  EXPECT_EQ(query::ToCp437("2N2222"), CountedString("2N2222"));
  // The two UTF-8 bytes of the micro sign become the single byte E6.
  EXPECT_EQ(query::ToCp437("\u00b5A"),
            CountedString(std::string(1, static_cast<char>(0xE6)) + "A"));
  // A character that code page 437 lacks gives one question mark, not one for each of its three
  // bytes.
  EXPECT_EQ(query::ToCp437("\u4e2d"), CountedString("?"));
}

TEST(QueryOutput, CsvQuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  query::WriteCsv(out, {{"plain", "a,b", "say \"hi\"", "two\nlines"}});
  // Records end in CR LF, while the line break inside a field stays a bare LF within the quotes.
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
}

// Lists and exports come out of the compiler's own CSV writer: its reader
// gets every value back, blanks at the ends and a leading # included.
TEST(QueryOutput, CsvReadsBackThroughTheCompilersReader) {
  // Each value could be changed by a careless reader or writer: trimmed blanks, a comment sign at
  // the start, a line break inside a field, an empty field between others.
  const std::vector<std::string> fields = {"plain",      " spaced ", "a,b", "say \"hi\"",
                                           "two\nlines", "#hash",    "",    "\u00b5A"};
  std::ostringstream out;
  query::WriteCsv(out, {fields, {"second", "row"}});
  std::vector<dbbuild::CsvRecord> records;
  int line = 0;
  std::string problem;
  ASSERT_TRUE(dbbuild::ParseCsv(out.str(), &records, &line, &problem)) << problem;
  ASSERT_EQ(records.size(), 2u) << out.str();
  // Guards the loop below, which indexes both lists by the same number.
  ASSERT_EQ(records[0].fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    EXPECT_EQ(records[0].fields[i].text, fields[i]) << i;
  EXPECT_EQ(records[1].fields[1].text, "row");
}

TEST(QueryOutput, AlignedColumnsCountCharactersNotBytes) {
  std::ostringstream out;
  query::WriteAligned(out, {{"A", "B"}, {"\u00b5A", "x"}, {"long", "y"}}, false);
  // The first column is 4 wide, from "long", plus a gap of 2. The micro sign takes two bytes but
  // one place, so its row gets 4 blanks; counting bytes would give 3. The last column is not
  // padded.
  EXPECT_EQ(out.str(), "A     B\n----  -\n\u00b5A    x\nlong  y\n");
  std::ostringstream bold;
  query::WriteAligned(bold, {{"A"}, {"b"}}, true);
  // With bold the escape codes mark the headings, and the line of dashes is left out.
  EXPECT_EQ(bold.str(), "\x1b[1mA\x1b[0m\nb\n");
}

TEST(QueryOutput, ColumnIdentifiersFromHeadings) {
  // Letters become lower case, other characters collapse into single underscores, and none stays
  // at the ends. A name that would start with a digit, or be empty, is built on the column number
  // instead.
  EXPECT_EQ(IdentifierFrom("Vceo (V)", 10), "vceo_v");
  EXPECT_EQ(IdentifierFrom("Price (100+)", 7), "price_100");
  EXPECT_EQ(IdentifierFrom("(mA)", 11), "ma");
  EXPECT_EQ(IdentifierFrom("100 kHz", 12), "column_12_100_khz");
  EXPECT_EQ(IdentifierFrom("--", 13), "column_13");
}

// Sets an environment variable for one scope; nullptr unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied, because the pointer from getenv() may no longer be valid once the variable is
    // changed.
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was unset is unset again rather than set to an empty text, which a program can
  // tell apart.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(QueryOutput, ColourOnlyOnATerminalAndNeverWithNoColor) {
  // A pseudo-terminal gives a real terminal descriptor even when the tests run without one.
  // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  struct Case {
    int fd;
    const char* noColor;
    const char* term;
    bool colour;
  };
  const Case cases[] = {
      {terminal, nullptr, "xterm", true},
      {terminal, "", "xterm", true},  // an empty NO_COLOR does not count
      {terminal, "1", "xterm", false},
      {terminal, nullptr, "dumb", false},
      {pipeEnds[1], nullptr, "xterm", false},
  };
  for (const Case& c : cases) {
    // Both variables are restored at the end of each round, so no case sees the values of the one
    // before.
    ScopedEnv noColor("NO_COLOR", c.noColor);
    ScopedEnv term("TERM", c.term);
    EXPECT_EQ(query::UseColour(c.fd), c.colour)
        << c.fd << " NO_COLOR=" << (c.noColor ? c.noColor : "(unset)") << " TERM=" << c.term;
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(terminal);
  close(master);
}

TEST(QueryOutput, JsonTextReplacesBytesThatAreNotUtf8) {
  // Split after \xE9 so that the digits do not join the escape. E9 opens a three-byte UTF-8
  // sequence, but a plain 2 follows, so the byte is invalid and comes out as U+FFFD, the bytes EF
  // BF BD. The JSON library's default dump throws on such text.
  const nlohmann::json value = {{"query", std::string("2N\xE9"
                                                      "2222")}};
  std::string text;
  ASSERT_NO_THROW(text = query::JsonText(value));
  EXPECT_EQ(text,
            "{\n  \"query\": \"2N\xEF\xBF\xBD"
            "2222\"\n}\n");
}

class SettingsPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvelt-settings-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldXdg_ = old != nullptr ? old : "";
    // Remembers whether the variable existed, since oldXdg_ is empty both for an unset and for an
    // empty one.
    hadXdg_ = old != nullptr;
  }
  void TearDown() override {
    if (hadXdg_)
      setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root_);
  }
  fs::path root_;
  std::string oldXdg_;
  bool hadXdg_ = false;
};

TEST_F(SettingsPlace, BesideDataThatCanBeWritten) {
  const std::string base = (root_ / "ORVELT").string();
  EXPECT_EQ(UserSettingsFileName(base), base + ".USR");
}

TEST_F(SettingsPlace, ConfigurationDirectoryWhenTheDataDirectoryCannotBeWritten) {
  // A directory that does not exist cannot be written, even by root.
  const std::string base = (root_ / "no" / "such" / "ORVELT").string();
  // The directory does not exist yet; asking for the file name also creates it with its orvelt
  // subdirectory, as checked below.
  setenv("XDG_CONFIG_HOME", (root_ / "config").string().c_str(), 1);
  EXPECT_EQ(UserSettingsFileName(base), (root_ / "config" / "orvelt" / "ORVELT.USR").string());
  EXPECT_TRUE(fs::is_directory(root_ / "config" / "orvelt"));
}

TEST_F(SettingsPlace, HomeConfigWhenNoXdgDirectoryIsSet) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home == nullptr) GTEST_SKIP() << "no HOME";
  // Taken as a copy before setenv() changes the variable that home points into.
  const std::string old = home;
  setenv("HOME", root_.string().c_str(), 1);
  const std::string place = UserSettingsFileName((root_ / "no" / "ORVELT").string());
  // Put back here because TearDown() restores only XDG_CONFIG_HOME.
  setenv("HOME", old.c_str(), 1);
  EXPECT_EQ(place, (root_ / ".config" / "orvelt" / "ORVELT.USR").string());
}

}  // namespace
}  // namespace orvelt::cli
