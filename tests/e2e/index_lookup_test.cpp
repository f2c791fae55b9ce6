// The commands' lookups answered from the index of numbers, on data sets
// where the index alone could not tell: a number stored in small letters
// is found by the walk whatever case it is typed in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command_run.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SmallLetterSet : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvelt-index-lookup-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(ORVELT_SOURCE_DIR) / "data/sample", dir / "src", fs::copy_options::recursive);
    // One maker's number in small letters: the lists stay in order, as
    // they compare letters whatever their case.
    const fs::path rows = dir / "src/rows/t05.csv";
    std::string text = Slurp(rows);
    const std::size_t at = text.find("\nOV2219A,");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, 7, "ov2219a");
    std::ofstream(rows, std::ios::binary | std::ios::trunc) << text;
    const CommandRun built =
        RunCommand(std::string(ORVELT_BINARY_DIR) + "/orvelt",
                   {"build", (dir / "src").string(), "--out", (dir / "ORVELT").string()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_TRUE(fs::exists(dir / "ORVELT.IDX"));
  }
  void TearDown() override { fs::remove_all(dir); }
  CommandRun Orvelt(std::vector<std::string> args, const std::string& input = "") {
    args.push_back("--data");
    args.push_back((dir / "ORVELT").string());
    return RunCommand(std::string(ORVELT_BINARY_DIR) + "/orvelt", args, input);
  }
  fs::path dir;
};

TEST_F(SmallLetterSet, TheNumberIsFoundInEitherCase) {
  for (const char* typed : {"OV2219A", "ov2219a", "2N2222"}) {
    const CommandRun run = Orvelt({"lookup", "--csv", "--table", "1", typed});
    EXPECT_EQ(run.exitCode, 0) << typed << "\n" << run.out << run.err;
    const auto records = ParseCsv(run.out);
    ASSERT_EQ(records.size(), 2u) << run.out;
    EXPECT_NE(records[1][2], "not-found") << typed;
    EXPECT_NE(records[1][2], "suggested") << typed;
  }
  // A bill of materials reads its lines the same way.
  const CommandRun bom = Orvelt({"bom", "-", "--format", "csv"}, "Mfr Part Number\nov2219a\n");
  EXPECT_EQ(bom.exitCode, 0) << bom.out << bom.err;
  const auto lines = ParseCsv(bom.out);
  ASSERT_EQ(lines.size(), 2u) << bom.out;
  EXPECT_EQ(lines[1][1], "maker") << bom.out;
}

}  // namespace
}  // namespace orvelt::e2e
