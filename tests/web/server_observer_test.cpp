// The server's observer, on a live in-process server: one record for every
// answered request, errors and refusals included.
#include "web/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvelt::web {
namespace {

class Observed : public ::testing::Test {
 protected:
  void SetUp() override { Start(2, 256); }
  void Start(int threads, std::size_t maxWaiting) {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (!std::filesystem::exists(base + ".DAT")) GTEST_SKIP() << "the sample database is not built";
    server_ = std::make_unique<WebServer>(
        ServerOptions{.baseName = base, .port = 0, .threads = threads, .maxWaiting = maxWaiting});
    std::string error;
    ASSERT_TRUE(server_->Open(error)) << error;
    // A route that answers when the test lets it.
    server_->Routes().Get("/test/held", [this](const Call& call) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++entered_;
      }
      seen_.notify_all();
      release_.wait();
      call.response.set_content("{}", kJsonType);
    });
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
    if (!releasedSet_) {
      releasedSet_ = true;
      released_.set_value();
    }
    server_->Stop();
    if (serving_.joinable()) serving_.join();
  }
  // A fresh server of one worker and one waiting place, held requests
  // held again and nothing recorded yet.
  void RestartWithOneWorkerAndOnePlaceInTheQueue() {
    TearDown();
    records_.clear();
    released_ = std::promise<void>();
    releasedSet_ = false;
    release_ = released_.get_future().share();
    Start(1, 1);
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
  int entered_ = 0;
  std::promise<void> released_;
  bool releasedSet_ = false;
  std::shared_future<void> release_ = released_.get_future().share();
};

TEST_F(Observed, EveryAnsweredRequestIsRecordedOnceWithItsRouteStatusAndSize) {
  httplib::Client client("127.0.0.1", server_->Port());
  const httplib::Headers headers = {{"User-Agent", "observer-test"},
                                    {"Referer", "http://127.0.0.1/x"}};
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

// One worker, one place in the queue: the third request at once is refused
// at once with 503 and Retry-After, counted; the other two are answered.
TEST_F(Observed, PastTheQueuesBoundRequestsAreAnswered503AndCounted) {
  RestartWithOneWorkerAndOnePlaceInTheQueue();
  auto ask = [this] {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(20, 0);
    auto r = client.Get("/test/held");
    return r ? r->status : -1;
  };
  auto first = std::async(std::launch::async, ask);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(seen_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ == 1; }));
  }
  auto second = std::async(std::launch::async, ask);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_->Waiting() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(server_->Waiting(), 1u);

  httplib::Client client("127.0.0.1", server_->Port());
  auto refused = client.Get("/test/held");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
  EXPECT_EQ(server_->Rejected(), 1u);
  // The refusal is recorded while the other two are still held (its record
  // may follow its answer, so wait for it rather than for the answer).
  const std::vector<RequestRecord> early = WaitFor(1);
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].status, 503);

  releasedSet_ = true;
  released_.set_value();
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  const std::vector<RequestRecord> records = WaitFor(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].status, 503);
}

// Probes and lookups are answered on the I/O threads: with the one worker
// held and the queue full they still answer, the same bytes as once the
// worker is free, while a request for the workers is refused.
TEST_F(Observed, QuickRoutesAnswerWhileTheWorkersAreFull) {
  RestartWithOneWorkerAndOnePlaceInTheQueue();
  auto ask = [this](const std::string& path) {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(20, 0);
    auto r = client.Get(path);
    return r ? std::to_string(r->status) + " " + r->body : std::string("no answer");
  };
  auto first = std::async(std::launch::async, ask, "/test/held");
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(seen_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ == 1; }));
  }
  auto second = std::async(std::launch::async, ask, "/test/held");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_->Waiting() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(server_->Waiting(), 1u);

  const std::vector<std::string> quick = {"/healthz",
                                          "/readyz",
                                          "/api/health",
                                          "/api/lookup?q=OV071D",
                                          "/api/v1/lookup?q=2222",
                                          "/api/v1/suggest?q=OV"};
  std::vector<std::string> whileFull;
  for (const std::string& path : quick) whileFull.push_back(ask(path));
  EXPECT_EQ(ask("/test/held").substr(0, 3), "503");

  releasedSet_ = true;
  released_.set_value();
  EXPECT_EQ(first.get().substr(0, 3), "200");
  EXPECT_EQ(second.get().substr(0, 3), "200");
  for (std::size_t i = 0; i < quick.size(); ++i) {
    EXPECT_EQ(whileFull[i].substr(0, 3), "200") << quick[i] << ": " << whileFull[i];
    EXPECT_EQ(whileFull[i], ask(quick[i])) << quick[i];
  }
}

}  // namespace
}  // namespace orvelt::web
