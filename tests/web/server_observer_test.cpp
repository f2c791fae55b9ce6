// The server's observer, on a live in-process server: one record for every
// answered request, errors and refusals included.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "web/server.h"

namespace orvelt::web {
namespace {

class Observed : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (!std::filesystem::exists(base + ".DAT")) GTEST_SKIP() << "the sample database is not built";
    server_ = std::make_unique<WebServer>(ServerOptions{.baseName = base, .port = 0, .threads = 2});
    std::string error;
    ASSERT_TRUE(server_->Open(error)) << error;
    server_->SetObserver([this](const RequestRecord& record) {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(record);
      seen_.notify_all();
    });
    ASSERT_TRUE(server_->Bind(error)) << error;
    serving_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    if (!server_) return;
    server_->Stop();
    if (serving_.joinable()) serving_.join();
  }
  // The records once count have come, or what came within 10 s.
  std::vector<RequestRecord> WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    seen_.wait_for(lock, std::chrono::seconds(10), [&] { return records_.size() >= count; });
    return records_;
  }

  std::unique_ptr<WebServer> server_;
  std::thread serving_;
  std::mutex mutex_;
  std::condition_variable seen_;
  std::vector<RequestRecord> records_;
};

TEST_F(Observed, EveryAnsweredRequestIsRecordedOnceWithItsRouteStatusAndSize) {
  httplib::Client client("127.0.0.1", server_->Port());
  const httplib::Headers headers = {{"User-Agent", "observer-test"}, {"Referer", "http://127.0.0.1/x"}};
  auto health = client.Get("/api/health", headers);
  ASSERT_TRUE(health);
  auto missing = client.Get("/no/such/path?x=1", headers);
  ASSERT_TRUE(missing);
  auto large = client.Post("/api/bom", headers, std::string(kMaxBodyBytes + 1, 'a'), "text/csv");
  ASSERT_TRUE(large);

  const std::vector<RequestRecord> records = WaitFor(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].method, "GET");
  EXPECT_EQ(records[0].target, "/api/health");
  EXPECT_FALSE(records[0].route.empty());
  EXPECT_EQ(records[0].status, 200);
  EXPECT_EQ(records[0].bytes, health->body.size());
  EXPECT_GE(records[0].micros, 0);
  EXPECT_EQ(records[0].remote, "127.0.0.1");
  EXPECT_EQ(records[0].userAgent, "observer-test");
  EXPECT_EQ(records[0].referer, "http://127.0.0.1/x");

  EXPECT_EQ(records[1].target, "/no/such/path?x=1");
  EXPECT_EQ(records[1].route, "");
  EXPECT_EQ(records[1].status, 404);
  EXPECT_EQ(records[1].bytes, missing->body.size());

  EXPECT_EQ(records[2].method, "POST");
  EXPECT_EQ(records[2].status, 413);
  EXPECT_EQ(records[2].route, "");
  EXPECT_EQ(server_->Rejected(), 0u);
}

}  // namespace
}  // namespace orvelt::web
