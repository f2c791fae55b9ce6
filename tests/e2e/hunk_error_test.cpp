// A database whose fourth hunk carries a tag no hunk may have ends the
// program with the hunk error at start-up, centred on row 13.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

std::uint16_t WordAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(HunkErrorE2e, AnUnknownTagInHunkFourEndsWithTheHunkError) {
  const std::string dir = CopySampleDatabase();
  ASSERT_FALSE(dir.empty()) << "the sample database is not built";
  std::string dat = ReadFile(dir + "/ORVELT.DAT");
  // The directory at 2048: its length, a word, the hunk count, then one
  // size per hunk; hunk 1 starts right after the directory.
  constexpr std::size_t kDirectory = 2048;
  ASSERT_GT(dat.size(), kDirectory + 12);
  std::size_t hunk4 = kDirectory + WordAt(dat, kDirectory);
  for (int h = 1; h <= 3; ++h) hunk4 += WordAt(dat, kDirectory + 4 + 2 * h);
  ASSERT_LT(hunk4 + 3, dat.size());
  ASSERT_NE(WordAt(dat, hunk4 + 2), 0x0003) << "the sample's hunk 4 already has the tag";
  dat[hunk4 + 2] = 0x03;
  dat[hunk4 + 3] = 0x00;
  std::ofstream(dir + "/ORVELT.DAT", std::ios::binary | std::ios::trunc) << dat;

  const HeadlessRun run = RunHeadless("", {}, dir);
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_FALSE(run.snapshots.empty());
  const std::string& last = run.snapshots.back();
  EXPECT_EQ(Row(last, 13), std::string(30, ' ') + "Error HUNK: 3-1400." + std::string(31, ' '))
      << last;
}

}  // namespace
}  // namespace orvelt::e2e
