// Every encoder of typed or written text into code page 437 gives the byte
// the compiler stores, for every code point the compiler accepts: a typed
// query (the commands and the web pages), a typed key, a source text.
#include <gtest/gtest.h>

#include <string>

#include "dbbuild/cp437.h"
#include "query/query_output.h"
#include "text/cp437.h"

namespace orvelt {
namespace {

TEST(TextEncoders, AgreeWithTheCompilerOnEveryCodePoint) {
  int accepted = 0;
  for (char32_t u = 0x20; u <= 0x10FFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;  // no UTF-8 form
    if (u == '\\' || u == 0x7F) continue;      // the sources' escape; a control character
    std::string utf8;
    AppendUtf8(utf8, u);
    std::string problem;
    const auto stored = dbbuild::SourceToCp437(utf8, &problem);
    const std::string typed = query::ToCp437(utf8);
    if (!stored) {
      // What the database cannot hold is typed as '?', which no stored
      // text's character stands for by accident.
      ASSERT_EQ(typed, "?") << std::hex << static_cast<unsigned>(u);
      ASSERT_EQ(UnicodeToCp437(u), -1) << std::hex << static_cast<unsigned>(u);
      continue;
    }
    ++accepted;
    ASSERT_EQ(stored->size(), 1u) << std::hex << static_cast<unsigned>(u);
    ASSERT_EQ(typed, *stored) << std::hex << static_cast<unsigned>(u);
    ASSERT_EQ(UnicodeToCp437(u), static_cast<unsigned char>((*stored)[0]))
        << std::hex << static_cast<unsigned>(u);
  }
  // Printable ASCII but the backslash, and a byte for every glyph from 0x01
  // to 0xFF outside it, and the two look-alikes.
  EXPECT_EQ(accepted, (0x7F - 0x20 - 1) + (255 - 0x5F) + 2);
}

TEST(TextEncoders, LookAlikesAreTheGlyphsTheyResemble) {
  EXPECT_EQ(query::ToCp437("2.2 \xCE\xBC"
                           "F"),
            "2.2 \xE6"
            "F");  // Greek mu
  EXPECT_EQ(query::ToCp437("2.2 \xC2\xB5"
                           "F"),
            "2.2 \xE6"
            "F");                                           // micro sign
  EXPECT_EQ(query::ToCp437("10 \xE2\x84\xA6"), "10 \xEA");  // ohm sign
  EXPECT_EQ(query::ToCp437("10 \xCE\xA9"), "10 \xEA");      // Greek omega
}

TEST(TextEncoders, TypedTextThatIsNotUtf8BecomesQuestionMarks) {
  EXPECT_EQ(query::ToCp437("A\xFF"
                           "B\xCE"),
            "A?B?");
  EXPECT_EQ(query::ToCp437(std::string(300, 'x')).size(), 255u);
}

}  // namespace
}  // namespace orvelt
