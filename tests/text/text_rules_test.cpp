// The shared text rules: the order of texts over every pair of bytes, with
// the tie-breaks on length; colour codes and trimming.
#include "text/text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelt {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// The order written out plainly: a..z as A..Z, every other byte as its
// unsigned value, then the shorter first (last when reversed).
int ReferenceOrder(const std::string& a, const std::string& b, bool reversed) {
  auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
  };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return (a.size() < b.size()) != reversed ? -1 : 1;
}

TEST(CompareTexts, EveryPairOfBytesInEveryPlace) {
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
      // Alone, behind a common beginning, and before a differing rest or a
      // longer tail, in both tie-break orders.
      const std::pair<std::string, std::string> cases[] = {
          {a, b}, {"OV" + a, "OV" + b}, {a + "Z", b + "A"}, {a, b + "0"}, {"x" + a + "y", "X" + b}};
      for (const auto& [p, q] : cases) {
        for (const bool reversed : {false, true}) {
          ASSERT_EQ(Sign(CompareTexts(p, q, reversed)), ReferenceOrder(p, q, reversed))
              << "bytes " << x << ", " << y << " in '" << p << "' and '" << q << "' reversed "
              << reversed;
        }
      }
    }
  }
}

TEST(ColourCodes, TheSixCodesAndNoOtherByte) {
  for (int b = 0; b < 256; ++b) {
    const bool code = b == 2 || b == 3 || b == 4 || b == 5 || b == 6 || b == 8;
    EXPECT_EQ(IsColourCode(static_cast<unsigned char>(b)), code) << b;
    EXPECT_EQ(VisibleLength(std::string("a") + static_cast<char>(b) + "b"), code ? 2u : 3u) << b;
  }
}

struct TrimCase {
  const char* text;
  const char* both;
  const char* trailing;
};

class Trimming : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trimming, TakesOffSpacesOnly) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(TrimSpaces(c.text), c.both);
  EXPECT_EQ(TrimmedSpaces(c.text), c.both);
  EXPECT_EQ(TrimTrailingSpaces(c.text), c.trailing);
}

INSTANTIATE_TEST_SUITE_P(Texts, Trimming,
                         ::testing::Values(TrimCase{"", "", ""}, TrimCase{"   ", "", ""},
                                           TrimCase{" a b ", "a b", " a b"},
                                           TrimCase{"ab", "ab", "ab"},
                                           // Tabs and the code page's blank 0xFF are not spaces.
                                           TrimCase{"\ta\t", "\ta\t", "\ta\t"},
                                           TrimCase{"\xFF"
                                                    "a \xFF",
                                                    "\xFF"
                                                    "a \xFF",
                                                    "\xFF"
                                                    "a \xFF"}));

}  // namespace
}  // namespace orvelt
