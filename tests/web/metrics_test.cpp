// The exposition text the metrics give: the counters by route, method and
// status, the cumulative histogram, label escaping and the state gauges.
#include "web/metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace orvelt::web {
namespace {

RequestRecord Record(std::string route, std::string method, int status, std::int64_t micros,
                     std::size_t bytes) {
  RequestRecord r;
  r.route = std::move(route);
  r.method = std::move(method);
  r.status = status;
  r.micros = micros;
  r.bytes = bytes;
  return r;
}

// Matches a whole line only: the newline put in front lets the first line match too, and the one
// after it stops a count of 2 from matching 20.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(Metrics, CountsRequestsByRouteMethodAndStatus) {
  Metrics metrics;
  metrics.Observe(Record("/api/lookup", "GET", 200, 300, 100));
  metrics.Observe(Record("/api/lookup", "GET", 200, 300, 100));
  metrics.Observe(Record("/api/lookup", "GET", 400, 50, 20));
  metrics.Observe(Record("", "BREW", 404, 10, 30));
  const std::string text = metrics.Render({});
  EXPECT_TRUE(HasLine(
      text, R"(orvelt_http_requests_total{route="/api/lookup",method="GET",status="200"} 2)"))
      << text;
  EXPECT_TRUE(HasLine(
      text, R"(orvelt_http_requests_total{route="/api/lookup",method="GET",status="400"} 1)"));
  // An unknown method and no route: words the client chose never become series.
  EXPECT_TRUE(HasLine(
      text, R"(orvelt_http_requests_total{route="unmatched",method="other",status="404"} 1)"));
  EXPECT_EQ(text.find("BREW"), std::string::npos);
  // The bytes are summed over all routes and statuses, the unmatched request included: 100 + 100 +
  // 20 + 30 = 250.
  EXPECT_TRUE(HasLine(text, "orvelt_http_response_bytes_total 250"));
}

TEST(Metrics, TheHistogramIsCumulativeWithItsSumAndCount) {
  Metrics metrics;
  // Bounds are in seconds and inclusive: 50 and 100 micros both fall under 0.0001, 700 under 0.001
  // and 30,000 under 0.05. The 20 seconds exceed the bound of 10, so they count only in +Inf,
  // which must equal the total count.
  for (std::int64_t micros : {50, 100, 700, 30'000, 20'000'000})
    metrics.Observe(Record("/x", "GET", 200, micros, 0));
  const std::string text = metrics.Render({});
  const std::vector<std::pair<std::string, int>> expected = {
      {"0.0001", 2}, {"0.00025", 2}, {"0.001", 3}, {"0.025", 3},
      {"0.05", 4},   {"10", 4},      {"+Inf", 5}};
  for (const auto& [le, count] : expected) {
    EXPECT_TRUE(HasLine(text, "orvelt_http_request_duration_seconds_bucket{route=\"/x\",le=\"" +
                                  le + "\"} " + std::to_string(count)))
        << le << "\n"
        << text;
  }
  EXPECT_TRUE(HasLine(text, R"(orvelt_http_request_duration_seconds_count{route="/x"} 5)"));
  // 50 + 100 + 700 + 30,000 + 20,000,000 = 20,030,850 micros, written as seconds without losing
  // the last digits.
  EXPECT_TRUE(HasLine(text, R"(orvelt_http_request_duration_seconds_sum{route="/x"} 20.03085)"))
      << text;
}

TEST(Metrics, LabelValuesAreEscaped) {
  // The input ends in a real newline, which needs its own literal because a raw string would keep
  // \n as two characters. The expected text has just those two characters, along with a doubled
  // backslash and a backslash before each quote.
  EXPECT_EQ(EscapeLabel(R"x(/device/(\d+)/"x")x"
                        "\n"),
            R"x(/device/(\\d+)/\"x\"\n)x");
  Metrics metrics;
  // A route can be a regex pattern, so Render has to escape its backslash as well. The x delimiter
  // lets the expected line hold a parenthesis followed by a quote, which would end a plain raw
  // string.
  metrics.Observe(Record(R"x(/device/(\d+))x", "GET", 200, 1, 0));
  EXPECT_TRUE(HasLine(
      metrics.Render({}),
      R"x(orvelt_http_requests_total{route="/device/(\\d+)",method="GET",status="200"} 1)x"));
}

TEST(Metrics, StateIsWrittenAsGauges) {
  ServingState state;
  state.ready = true;
  state.engines = 8;
  state.busy = 3;
  state.waiting = 2;
  state.edition = "00ff00ff00ff00ff";
  state.loadedAt = 1798924402.5;
  state.reloadsSucceeded = 4;
  state.reloadsFailed = 1;
  state.rejected = 7;
  // The state comes in as an argument and not from Observe, so a fresh Metrics with no requests is
  // enough to show these lines.
  const std::string text = Metrics().Render(state);
  for (const char* line :
       {"orvelt_ready 1", "orvelt_engines 8", "orvelt_engines_busy 3", "orvelt_requests_waiting 2",
        "orvelt_data_info{edition=\"00ff00ff00ff00ff\"} 1",
        "orvelt_data_loaded_timestamp_seconds 1798924402.5",
        "orvelt_reloads_total{outcome=\"success\"} 4",
        "orvelt_reloads_total{outcome=\"failure\"} 1", "orvelt_http_rejected_total 7"}) {
    EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
  }
  // A default state is not ready, and the line is still written, with 0.
  EXPECT_TRUE(HasLine(Metrics().Render({}), "orvelt_ready 0"));
}

TEST(Metrics, ObservationsFromManyThreadsAreAllCounted) {
  Metrics metrics;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The counter t is captured by value because the loop goes on changing it while the threads
    // run; metrics is shared by reference, so that all eight threads write to one object.
    threads.emplace_back([&metrics, t] {
      for (int i = 0; i < 5000; ++i)
        metrics.Observe(Record(t % 2 ? "/a" : "/b", "GET", 200, 10, 1));
    });
  }
  // Rendering waits for every thread, otherwise the totals could miss late observations. Four
  // threads of 5000 give each route 20000, and at one byte a request the eight give 40000 bytes.
  for (auto& thread : threads) thread.join();
  const std::string text = metrics.Render({});
  EXPECT_TRUE(
      HasLine(text, R"(orvelt_http_requests_total{route="/a",method="GET",status="200"} 20000)"));
  EXPECT_TRUE(
      HasLine(text, R"(orvelt_http_requests_total{route="/b",method="GET",status="200"} 20000)"));
  EXPECT_TRUE(HasLine(text, "orvelt_http_response_bytes_total 40000"));
}

}  // namespace
}  // namespace orvelt::web
