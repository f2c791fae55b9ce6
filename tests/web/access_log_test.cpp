// The access log's lines: the combined format and JSON lines, bytes a
// client chose kept from breaking a line or a field, probes left out.
#include "web/access_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace orvelt::web {
namespace {

// 2027-01-02 21:10:05.123 UTC
const auto kWhen = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798924205123));

// Baseline record the other tests copy and change, so a field a test does not set still holds
// these values in the expected lines, such as 1329 bytes and 578 microseconds.
RequestRecord Lookup() {
  RequestRecord r;
  r.method = "GET";
  r.target = "/api/lookup?q=2N2222";
  r.route = "/api/lookup";
  r.status = 200;
  r.bytes = 1329;
  r.micros = 578;
  r.remote = "127.0.0.1";
  r.userAgent = "curl/7.88.1";
  return r;
}

// An unknown word gives a result that tests false instead of falling back to some format, which
// keeps it distinct from "off".
TEST(AccessLog, FormatWordsAreParsed) {
  EXPECT_EQ(ParseAccessLogFormat("combined"), AccessLogFormat::kCombined);
  EXPECT_EQ(ParseAccessLogFormat("json"), AccessLogFormat::kJson);
  EXPECT_EQ(ParseAccessLogFormat("off"), AccessLogFormat::kOff);
  EXPECT_FALSE(ParseAccessLogFormat("common"));
}

struct LineCase {
  const char* name;
  RequestRecord record;
  const char* combined;
};

class CombinedLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CombinedLine, IsTheCombinedFormatWithRouteAndMicroseconds) {
  EXPECT_EQ(AccessLogLine(AccessLogFormat::kCombined, GetParam().record, kWhen),
            GetParam().combined);
}

RequestRecord Hostile() {
  RequestRecord r = Lookup();
  // The quote and backslash could end the quoted field early, and the CR LF would start a second
  // line that looks like a record of its own. The expected line holds them as \", \\, \x0d and
  // \x0a.
  r.target = "/x?q=\"a\\b\"\r\n127.0.0.1 - - forged";
  r.userAgent = "agent \"quoted\" \xc3\xa9";
  r.referer = "http://example.invalid/\x01";
  // An empty route is written as "-" in the combined format but stays an empty string in JSON.
  r.route = "";
  r.status = 404;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Records, CombinedLine,
    ::testing::Values(LineCase{"Lookup", Lookup(),
                               "127.0.0.1 - - [02/Jan/2027:21:10:05 +0000] \"GET "
                               "/api/lookup?q=2N2222\" 200 1329 \"-\" "
                               "\"curl/7.88.1\" \"/api/lookup\" 578\n"},
                      LineCase{"HostileBytesEscaped", Hostile(),
                               "127.0.0.1 - - [02/Jan/2027:21:10:05 +0000] \"GET "
                               "/x?q=\\\"a\\\\b\\\"\\x0d\\x0a127.0.0.1 - - "
                               "forged\" 404 1329 \"http://example.invalid/\\x01\" \"agent "
                               "\\\"quoted\\\" \\xc3\\xa9\" \"-\" 578\n"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(AccessLog, JsonLineHoldsEveryFieldOnOneLine) {
  RequestRecord r = Hostile();
  // The byte 0xff cannot occur in UTF-8, and JSON text must be UTF-8, so the line carries U+FFFD
  // (ef bf bd) in its place.
  r.userAgent = "bad \xff utf-8";
  const std::string line = AccessLogLine(AccessLogFormat::kJson, r, kWhen);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The first newline is also the last byte, so the CR LF inside the target was escaped.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const auto json = nlohmann::json::parse(line);
  EXPECT_EQ(json["time"], "2027-01-02T21:10:05.123Z");
  EXPECT_EQ(json["remote"], "127.0.0.1");
  EXPECT_EQ(json["method"], "GET");
  EXPECT_EQ(json["target"], r.target);
  EXPECT_EQ(json["route"], "");
  EXPECT_EQ(json["status"], 404);
  EXPECT_EQ(json["bytes"], 1329);
  EXPECT_EQ(json["micros"], 578);
  EXPECT_EQ(json["referer"], r.referer);
  EXPECT_EQ(json["user_agent"], "bad \xef\xbf\xbd utf-8");
}

TEST(AccessLog, WritesOneLinePerRequestButNotTheProbes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    AccessLog log(AccessLogFormat::kCombined, fds[1]);
    log.Write(Lookup());
    // Only the route is changed here. The target still reads /api/lookup, so a probe has to be
    // recognised by its route.
    for (const char* probe : {"/healthz", "/readyz", "/metrics"}) {
      RequestRecord r = Lookup();
      r.route = probe;
      log.Write(r);
    }
    // The reverse case: the target resembles a probe but no route matched, so the line is written.
    RequestRecord missing = Lookup();
    missing.route = "";
    missing.target = "/healthz/x";
    log.Write(missing);
    AccessLog off(AccessLogFormat::kOff, fds[1]);
    off.Write(Lookup());
  }
  // The write end must be closed before reading, or the last read would wait for more data instead
  // of returning 0.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  // The plain lookup and the unmatched path give one line each. The three probes and the log that
  // is off add nothing.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("\"GET /api/lookup?q=2N2222\""), std::string::npos);
  EXPECT_NE(text.find("\"GET /healthz/x\" 200"), std::string::npos);
}

}  // namespace
}  // namespace orvelt::web
