// Output forms of the queries and where settings go for installed data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/export_model.h"
#include "cli/query_output.h"
#include "startup/base_name.h"

namespace orvelt::cli {
namespace {

namespace fs = std::filesystem;

TEST(QueryOutput, DisplayedTextDropsColourCodesAndStopsAtCaret) {
  struct Case {
    CountedString in;
    std::string out;
  };
  const Case cases[] = {
      {CountedString("\x03" "Device\x04.. OV1") + CountedString("\x02" "a"), "Device.. OV1a"},
      {"Tilde~is~a~space  ", "Tilde is a space"},
      {"shown^hidden", "shown"},
      {CountedString(1, static_cast<char>(0xE6)) + "A", "\u00b5A"},  // code page 437 micro sign
  };
  for (const auto& c : cases) EXPECT_EQ(Displayed(c.in), c.out) << c.out;
}

TEST(QueryOutput, TypedTextBecomesCodePage437) {
  EXPECT_EQ(ToCp437("2N2222"), CountedString("2N2222"));
  EXPECT_EQ(ToCp437("\u00b5A"), CountedString(std::string(1, static_cast<char>(0xE6)) + "A"));
  EXPECT_EQ(ToCp437("\u4e2d"), CountedString("?"));
}

TEST(QueryOutput, CsvQuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  WriteCsv(out, {{"plain", "a,b", "say \"hi\"", "two\nlines"}});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
}

TEST(QueryOutput, AlignedColumnsCountCharactersNotBytes) {
  std::ostringstream out;
  WriteAligned(out, {{"A", "B"}, {"\u00b5A", "x"}, {"long", "y"}}, false);
  EXPECT_EQ(out.str(), "A     B\n----  -\n\u00b5A    x\nlong  y\n");
  std::ostringstream bold;
  WriteAligned(bold, {{"A"}, {"b"}}, true);
  EXPECT_EQ(bold.str(), "\x1b[1mA\x1b[0m\nb\n");
}

TEST(QueryOutput, ColumnIdentifiersFromHeadings) {
  EXPECT_EQ(IdentifierFrom("Vceo (V)", 10), "vceo_v");
  EXPECT_EQ(IdentifierFrom("Price (100+)", 7), "price_100");
  EXPECT_EQ(IdentifierFrom("(mA)", 11), "ma");
  EXPECT_EQ(IdentifierFrom("100 kHz", 12), "column_12_100_khz");
  EXPECT_EQ(IdentifierFrom("--", 13), "column_13");
}

class SettingsPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvelt-settings-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldXdg_ = old != nullptr ? old : "";
    hadXdg_ = old != nullptr;
  }
  void TearDown() override {
    if (hadXdg_) setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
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
  setenv("XDG_CONFIG_HOME", (root_ / "config").string().c_str(), 1);
  EXPECT_EQ(UserSettingsFileName(base), (root_ / "config" / "orvelt" / "ORVELT.USR").string());
  EXPECT_TRUE(fs::is_directory(root_ / "config" / "orvelt"));
}

TEST_F(SettingsPlace, HomeConfigWhenNoXdgDirectoryIsSet) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home == nullptr) GTEST_SKIP() << "no HOME";
  const std::string old = home;
  setenv("HOME", root_.string().c_str(), 1);
  const std::string place = UserSettingsFileName((root_ / "no" / "ORVELT").string());
  setenv("HOME", old.c_str(), 1);
  EXPECT_EQ(place, (root_ / ".config" / "orvelt" / "ORVELT.USR").string());
}

}  // namespace
}  // namespace orvelt::cli
