// The query commands on damaged lists and bad values: every command that
// reads the families refuses a list naming a table the database lacks, a
// damaged comment file is named as such, a value the guide's field would not
// take is a usage error, and a lookup reading a pipe stops when its reader
// has gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fault_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(ORVELT_BINARY_DIR) + "/ORVELT";

class DamagedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
    dir_ = MakeTempDir("commands");
    ASSERT_FALSE(dir_.empty());
    for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(kSample + ext, dir_ + "/ORVELT" + ext);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  // Replaces the first occurrence of `from` in the data file `ext`.
  void Patch(const char* ext, const std::string& from, const std::string& to) {
    const std::string path = dir_ + "/ORVELT" + ext;
    std::string bytes = Slurp(path);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
    ASSERT_TRUE(WriteBytes(path, bytes));
  }
  std::string Base() const { return dir_ + "/ORVELT"; }
  std::string dir_;
};

// The family hunk holds each family's list as a count and table numbers, one
// list after the other; the first two lists together are found only there.
TEST_F(DamagedSet, EveryCommandRefusesAFamilyListNamingAMissingTable) {
  const Ran families = RunOrvelt({"families", "--json", "--data", Base()}, dir_);
  ASSERT_EQ(families.exitCode, 0) << families.err;
  const auto listed = nlohmann::json::parse(families.out);
  ASSERT_GE(listed.size(), 2u);
  std::string lists;
  for (int f = 0; f < 2; ++f) {
    lists += static_cast<char>(listed[f]["tables"].size());
    for (const auto& t : listed[f]["tables"]) lists += static_cast<char>(t["table"].get<int>());
  }
  ASSERT_GE(listed[0]["tables"].size(), 2u);
  std::string damaged = lists;
  damaged[2] = static_cast<char>(255);
  Patch(".DAT", lists, damaged);

  struct Command {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {"families", {"families"}},
      {"export", {"export", "--format", "json", dir_ + "/out.json"}},
      {"export", {"export", "--format", "csv", dir_ + "/csv"}},
      {"export", {"export", "--format", "sqlite", dir_ + "/out.db"}},
  };
  std::string firstWhy;
  for (const auto& c : commands) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data", Base()});
    const Ran ran = RunOrvelt(args, dir_);
    EXPECT_EQ(ran.exitCode, 2) << args[0] << " " << args.size();
    // The same refusal whatever the command.
    const std::string prefix = std::string("orvelt ") + c.name + ": ";
    ASSERT_EQ(ran.err.rfind(prefix, 0), 0u) << ran.err;
    const std::string why = ran.err.substr(prefix.size());
    if (firstWhy.empty()) firstWhy = why;
    EXPECT_EQ(why, firstWhy);
  }
  EXPECT_NE(firstWhy.find("ORVELT.DAT: damaged data"), std::string::npos) << firstWhy;
  for (const char* out : {"/out.json", "/csv", "/out.db"})
    EXPECT_FALSE(fs::exists(dir_ + out)) << out;
}

TEST_F(DamagedSet, AMissingCompatibilityMemberNamesTheCommentFile) {
  const Ran good = RunOrvelt({"lookup", "2N2222", "--data", Base()}, dir_);
  ASSERT_EQ(good.exitCode, 0) << good.err;
  // The lookup's replacement lies in table 5, whose records the comment file
  // keeps in member PRO4.DAT.
  Patch(".CMT", "PRO4.DAT", "PRX4.DAT");
  const Ran ran = RunOrvelt({"lookup", "2N2222", "--data", Base()}, dir_);
  EXPECT_EQ(ran.exitCode, 2);
  EXPECT_EQ(
      ran.err,
      "orvelt lookup: " + Base() +
          ".CMT: damaged data: no compatibility records for table 5 (member PRO4.DAT is missing; "
          "error 998)\n");
}

struct ValueCase {
  const char* name;
  std::string where;
  std::string why;  // empty: taken
};

class SelectValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SelectValues, AValueTheGuidesFieldWouldNotTakeIsAUsageError) {
  if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
  const std::string dir = MakeTempDir("select");
  const ValueCase& c = GetParam();
  const Ran ran = RunOrvelt({"select", "--table", "5", "--where", c.where, "--data", kSample}, dir);
  fs::remove_all(dir);
  if (c.why.empty()) {
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
  } else {
    EXPECT_EQ(ran.exitCode, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "orvelt select: --where '" + c.where + "': " + c.why + "\n");
  }
}

// A number column's value is read as a number, with a unit or SI prefix;
// what is none is refused in words.
INSTANTIATE_TEST_SUITE_P(
    Values, SelectValues,
    ::testing::Values(
        ValueCase{"Number", "Vceo (V) >= 80", ""}, ValueCase{"Fraction", "Vceo (V) >= 0.5", ""},
        ValueCase{"Negative", "Vceo (V) >= -80", ""}, ValueCase{"Unit", "Vceo (V) >= 80 V", ""},
        ValueCase{"Prefix", "Vceo (V) >= 0.08 kV", ""}, ValueCase{"Comma", "Vceo (V) >= 0,5", ""},
        ValueCase{"AtMostOnAnAtLeastColumn", "Vceo (V) <= 80", ""},
        ValueCase{"Long", "Vceo (V) >= -99999999999999999999", ""},
        ValueCase{"Empty", "Vceo (V) >= ", "no value (a number is needed)"},
        ValueCase{"Letters", "Vceo (V) >= abc", "'abc' is not a number (no digits)"},
        ValueCase{"TwoMarks", "Vceo (V) >= 1.2.3",
                  "'1.2.3' is not a number (more than one decimal mark)"},
        ValueCase{"TwoSigns", "Vceo (V) >= --1", "'--1' is not a number (more than one sign)"},
        ValueCase{"MarkOnly", "Vceo (V) >= .", "'.' is not a number (no digits)"},
        ValueCase{"Hexadecimal", "Vceo (V) >= 0x10",
                  "'0x10' is not a number with a unit ('x10' is no SI prefix or unit of V)"},
        ValueCase{"Exponent", "Vceo (V) >= 1e999", "'1e999' is too large a number"},
        ValueCase{"TwoNumbers", "Vceo (V) >= 80 80",
                  "'80 80' is not a number with a unit ('80' is no SI prefix or unit of V)"},
        ValueCase{"OtherUnit", "Vceo (V) >= 80 mA", "'80 mA' is in A, but the column is in V"},
        ValueCase{"NoUtf8", "Vceo (V) >= \xff", "'\xff' is not a number (no digits)"}),
    [](const ::testing::TestParamInfo<ValueCase>& param) { return std::string(param.param.name); });

TEST(LookupArguments, AnEmptyNumberIsAUsageError) {
  if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
  const std::string dir = MakeTempDir("lookup");
  for (const char* number : {"", "   "}) {
    const Ran ran = RunOrvelt({"lookup", "2N2222", number, "--data", kSample}, dir);
    EXPECT_EQ(ran.exitCode, 2) << "'" << number << "'";
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find("an empty part number"), std::string::npos) << ran.err;
  }
  fs::remove_all(dir);
}

// The reader takes one line and goes: a lookup reading an endless pipe ends
// at once, quietly, with the code of what it had found. `timeout` only keeps
// a hang from stalling the suite.
TEST(LookupReaderGone, EndlessInputStopsAtOnceQuietly) {
  if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
  const std::string dir = MakeTempDir("lookup-pipe");
  const std::string command =
      "bash -c 'yes 2N2222 | timeout 60 \"$0\" lookup --data \"$1\" 2>\"$2\" | head -1 >/dev/null; "
      "echo ${PIPESTATUS[1]}' '" +
      std::string(ORVELT_EXE) + "' '" + kSample + "' '" + dir + "/err'";
  EXPECT_EQ(Shell(command), "0\n");
  EXPECT_EQ(Slurp(dir + "/err"), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvelt::fault
