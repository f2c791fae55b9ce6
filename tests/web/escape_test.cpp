/*
 * Checks the escapers against fixed input and output pairs, one test for each row of a table that
 * holds the escaper as a function pointer. JSON meant for an HTML page is checked apart, since it
 * must both hide markup characters and still parse to the same value.
 */
#include "web/escape.h"

#include <gtest/gtest.h>

namespace orvelt::web {
namespace {

struct EscapeCase {
  // Becomes the test's name suffix through the generator below, so it must be unique and made of
  // letters and digits.
  const char* name;
  std::string (*escape)(std::string_view);
  const char* in;
  const char* out;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesTheTextSafely) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(c.escape(c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, EscapeTest,
    ::testing::Values(EscapeCase{"HtmlScript", EscapeHtml, "<script>alert(1)</script>",
                                 "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      EscapeCase{"HtmlAmpersandFirst", EscapeHtml, "&lt; & \"q\" 'a'",
                                 "&amp;lt; &amp; &quot;q&quot; &#39;a&#39;"},
                      EscapeCase{"HtmlTitleEnd", EscapeHtml, "</title>", "&lt;/title&gt;"},
                      EscapeCase{"HtmlKeepsUtf8", EscapeHtml,
                                 "\xC2\xB5"
                                 "A = `x`",
                                 "\xC2\xB5"
                                 "A = `x`"},
                      EscapeCase{"AttributeQuotesAndEquals", EscapeAttribute, "a\" onload=`x`'",
                                 "a&quot; onload&#61;&#96;x&#96;&#39;"},
                      EscapeCase{"UrlReserved", EscapeUrl, "Vceo (V) >= 80&x=#/",
                                 "Vceo%20%28V%29%20%3E%3D%2080%26x%3D%23%2F"},
                      EscapeCase{"UrlUnreservedKept", EscapeUrl, "AZaz09-_.~", "AZaz09-_.~"},
                      EscapeCase{"UrlUtf8Bytes", EscapeUrl, "\xC2\xB5", "%C2%B5"}),
    [](const ::testing::TestParamInfo<EscapeCase>& p) { return std::string(p.param.name); });

TEST(JsonForHtml, NoTextCanEndTheElementItSitsIn) {
  const std::string text = JsonForHtml({{"t", "</script><!-- & \xE2\x80\xA8"}});
  EXPECT_EQ(text, R"({"t":"\u003c/script\u003e\u003c!-- \u0026 \u2028"})");
  // Still the same value for a JSON reader.
  EXPECT_EQ(nlohmann::json::parse(text)["t"], "</script><!-- & \xE2\x80\xA8");
}

TEST(JsonForHtml, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // 0xFF never occurs in UTF-8, so it becomes U+FFFD, bytes EF BF BD, where the JSON library's
  // default dump would throw.
  EXPECT_EQ(JsonForHtml(std::string("A\xFF")), "\"A\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace orvelt::web
