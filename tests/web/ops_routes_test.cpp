// /healthz, /readyz and /metrics called without a network.
#include "web/ops_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "web/metrics.h"
#include "web/server.h"

namespace orvelt::web {
namespace {

// Puts a request together in memory and hands it straight to the server's router, so no socket or
// port is involved. Headers and parameters stay empty; only the method and the path decide which
// handler answers.
httplib::Response Ask(WebServer& server, const std::string& path,
                      const std::string& method = "GET") {
  httplib::Request request;
  request.method = method;
  request.path = path;
  httplib::Response response;
  server.Routes().Handle(request, response);
  return response;
}

TEST(OpsRoutes, AnOpenServerIsHealthyAndReadyAndCountsWhatItAnswered) {
  const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
  if (!std::filesystem::exists(base + ".DAT")) GTEST_SKIP() << "the sample database is not built";
  WebServer server({.baseName = base, .threads = 3});
  std::string error;
  ASSERT_TRUE(server.Open(error)) << error;
  for (const char* path : {"/healthz", "/readyz"}) {
    for (const char* method : {"GET", "HEAD"}) {
      const auto r = Ask(server, path, method);
      EXPECT_EQ(r.status, 200) << path << " " << method;
      EXPECT_EQ(r.get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
  }
  EXPECT_EQ(Ask(server, "/healthz", "POST").status, 405);
  // The record is observed before the metrics page is asked for, because the body is text fixed at
  // that moment. No request here goes to this route, so the counter must read exactly 1.
  RequestRecord record;
  record.route = "/api/lookup";
  record.method = "GET";
  record.status = 200;
  server.RequestMetrics().Observe(record);
  const auto metrics = Ask(server, "/metrics");
  // One engine per worker and one per I/O thread.
  const std::string engines = "orvelt_engines " + std::to_string(3 + DefaultIoThreads()) + "\n";
  EXPECT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.get_header_value("Content-Type"), kMetricsType);
  // Each expected line ends in its line break so that a longer number cannot pass: without it, a
  // value of 10 would satisfy a search for 1. The engines text is a named string because the list
  // holds only its pointer.
  for (const char* line :
       {"orvelt_ready 1\n", engines.c_str(), "orvelt_engines_busy 0\n",
        "orvelt_requests_waiting 0\n",
        "orvelt_http_requests_total{route=\"/api/lookup\",method=\"GET\",status=\"200\"} 1\n"}) {
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
  }
  // The edition is the digest of the files: 16 hex digits, the same for the same files.
  const std::string edition = server.Engines().Edition();
  EXPECT_EQ(edition.size(), 16u);
  EXPECT_EQ(edition.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(metrics.body.find("orvelt_data_info{edition=\"" + edition + "\"} 1\n"),
            std::string::npos);
  // A second server on the same files, with 1 worker in place of 3, must give the same edition, so
  // the digest cannot depend on the number of engines.
  WebServer again({.baseName = base, .threads = 1});
  ASSERT_TRUE(again.Open(error)) << error;
  EXPECT_EQ(again.Engines().Edition(), edition);
}

TEST(OpsRoutes, ADataSetNotOpenIsHealthyButNotReady) {
  WebServer server({.baseName = "/nonexistent/ORVELT", .threads = 1});
  std::string error;
  // The first test gets its routes without registering them; after this failed Open the test
  // registers them itself.
  EXPECT_FALSE(server.Open(error));
  // The process still answers its probes; readiness says the data is missing.
  RegisterOpsRoutes(server);
  EXPECT_EQ(Ask(server, "/healthz").status, 200);
  const auto ready = Ask(server, "/readyz");
  EXPECT_EQ(ready.status, 503);
  EXPECT_NE(ready.body.find("not ready"), std::string::npos);
  EXPECT_NE(Ask(server, "/metrics").body.find("orvelt_ready 0\n"), std::string::npos);
}

}  // namespace
}  // namespace orvelt::web
