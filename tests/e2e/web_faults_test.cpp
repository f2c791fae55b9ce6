// The server under hostile and unusual traffic, on a live process on a free
// loopback port: framing two readers could take differently, bodies and
// heads past their limits however they are sent, slow and silent clients,
// pipelining, signals, hostile Host headers and text. Each exchange is
// bounded in time.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "screens_e2e_support.h"
#include "web_server_support.h"

namespace orvelt::e2e {
namespace {

class WebFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SampleDatabaseBuilt()) return;
    served_ = new ServedProgram();
  }
  static void TearDownTestSuite() {
    delete served_;
    served_ = nullptr;
  }
  void SetUp() override {
    if (served_ == nullptr) GTEST_SKIP() << "the sample database is not built";
    ASSERT_GT(served_->Port(), 0) << served_->Said();
  }
  static bool Answers(int seconds = 5) {
    httplib::Client client("127.0.0.1", served_->Port());
    client.set_connection_timeout(seconds, 0);
    client.set_read_timeout(seconds, 0);
    auto r = client.Get("/api/health");
    return r && r->status == 200;
  }
  static ServedProgram* served_;
};

ServedProgram* WebFaults::served_ = nullptr;

std::string Chunked(std::size_t total, std::size_t chunk) {
  std::string body;
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk);
  for (std::size_t sent = 0; sent < total; sent += chunk)
    body += size + std::string(chunk, 'a') + "\r\n";
  return body + "0\r\n\r\n";
}

std::string Headers(int count, std::size_t valueBytes) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += "X-H" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
  return lines;
}

struct FaultCase {
  const char* name;
  std::string request;
  const char* status;  // the answer's status line begins so
  long maxGrowthKb;    // resident memory may grow by at most this
};

class HostileRequest : public WebFaults, public ::testing::WithParamInterface<FaultCase> {};

// AddressSanitizer's shadow memory and quarantine make every allocation
// cost several times its size; the bound still catches a body held whole.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kAllocationOverhead = 4;
#else
constexpr long kAllocationOverhead = 1;
#endif

TEST_P(HostileRequest, IsAnsweredWithItsStatusInBoundedMemory) {
  const FaultCase& c = GetParam();
  const long before = served_->ResidentKb();
  const std::string answer = RawExchange(served_->Port(), c.request, 20, false);
  const long after = served_->ResidentKb();
  EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 300);
  EXPECT_LT(after - before, c.maxGrowthKb * kAllocationOverhead)
      << before << " KB -> " << after << " KB";
  EXPECT_TRUE(Answers());
}

const std::string kPostHead =
    "POST /api/bom HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/csv\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, HostileRequest,
    ::testing::Values(
        FaultCase{"ChunkedBodyOver8MB",
                  kPostHead + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(24 << 20, 1 << 20),
                  "HTTP/1.1 413", 16 << 10},
        FaultCase{"BodyWithNoLengthIsNoBody",
                  kPostHead + "Connection: close\r\n\r\n" + std::string(24 << 20, 'x'),
                  "HTTP/1.1 400", 16 << 10},
        FaultCase{"GzipBody", kPostHead + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
                  "HTTP/1.1 415", 4 << 10},
        FaultCase{"MoreThan100Headers",
                  "GET /api/health HTTP/1.1\r\nHost: localhost\r\n" + Headers(101, 4) + "\r\n",
                  "HTTP/1.1 431", 4 << 10},
        FaultCase{"HeadersOver64KB",
                  "GET /api/health HTTP/1.1\r\nHost: localhost\r\n" + Headers(20, 3400) + "\r\n",
                  "HTTP/1.1 431", 4 << 10},
        FaultCase{"DuplicateContentLength",
                  kPostHead + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd", "HTTP/1.1 400",
                  4 << 10},
        FaultCase{
            "ContentLengthWithChunked",
            kPostHead +
                "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
            "HTTP/1.1 400", 4 << 10},
        FaultCase{"ChunkLongerThanItsSize",
                  kPostHead + "Transfer-Encoding: chunked\r\n\r\n4\r\nabcdefgh\r\n0\r\n\r\n",
                  "HTTP/1.1 400", 4 << 10},
        // A chunk-size line that never ends, and one that ends too late.
        FaultCase{"ChunkSizeLineWithoutEnd",
                  kPostHead + "Transfer-Encoding: chunked\r\n\r\n4;x=" + std::string(24 << 20, 'x'),
                  "HTTP/1.1 400", 16 << 10},
        FaultCase{"ChunkExtensionsOver4KB",
                  kPostHead + "Transfer-Encoding: chunked\r\n\r\n4;x=" + std::string(5000, 'x') +
                      "\r\nabcd\r\n0\r\n\r\n",
                  "HTTP/1.1 400", 4 << 10},
        // The trailer after the last chunk is held to the head's limit.
        FaultCase{"ChunkedTrailerOver64KB",
                  kPostHead + "Transfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n" +
                      Headers(40, 4000) + "\r\n",
                  "HTTP/1.1 431", 8 << 10},
        FaultCase{"ChunkedTrailerUnder64KB",
                  "POST /api/families HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n" +
                      Headers(4, 2000) + "\r\n",
                  "HTTP/1.1 405", 4 << 10},
        FaultCase{"UnknownTransferCoding",
                  kPostHead + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501",
                  4 << 10},
        FaultCase{"ForeignHost", "GET /api/health HTTP/1.1\r\nHost: rebound.example\r\n\r\n",
                  "HTTP/1.1 421", 4 << 10},
        FaultCase{"NoHost", "GET /api/health HTTP/1.1\r\n\r\n", "HTTP/1.1 400", 4 << 10},
        // Taken whole and given to the routes (this one takes only GET).
        FaultCase{
            "UrlencodedBodyOf8193Bytes",
            "POST /api/families HTTP/1.1\r\nHost: 127.0.0.1:1\r\nConnection: close\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8193\r\n\r\na=1" +
                [] {
                  std::string more;
                  while (more.size() < 8190) more += "&a=1";
                  return more.substr(0, 8190);
                }(),
            "HTTP/1.1 405", 8 << 10}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// Bytes = 0-,0-,... asked of a generated answer: one whole answer comes.
TEST_F(WebFaults, OverlappingRangesDoNotMultiplyTheAnswer) {
  std::string ranges = "bytes=0-";
  while (ranges.size() < 3000) ranges += ",0-";
  const std::string plain = RawExchange(
      served_->Port(), "GET /api/tables HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
      10, false);
  const std::string ranged = RawExchange(
      served_->Port(),
      "GET /api/tables HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nRange: " + ranges +
          "\r\n\r\n",
      10, false);
  ASSERT_EQ(plain.rfind("HTTP/1.1 200", 0), 0u) << plain.substr(0, 200);
  EXPECT_EQ(ranged.rfind("HTTP/1.1 200", 0), 0u) << ranged.substr(0, 200);
  EXPECT_LT(ranged.size(), plain.size() + 200);
}

TEST_F(WebFaults, PipelinedRequestsAreAllAnsweredInOrder) {
  const std::vector<std::string> numbers = {"2N2222",  "2N3904", "BC547", "2N2219A", "NOSUCH1",
                                            "OV2222A", "2N2907", "BC557", "2N3906",  "2N5551"};
  std::string requests;
  for (const auto& n : numbers)
    requests += "GET /api/lookup?q=" + n + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
  requests += "GET /api/health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  const std::string answers = RawExchange(served_->Port(), requests, 20, false);
  std::size_t at = 0;
  for (const auto& n : numbers) {
    const std::size_t status = answers.find("HTTP/1.1 ", at);
    ASSERT_NE(status, std::string::npos) << "no answer for " << n;
    const std::size_t mention = answers.find("\"" + n + "\"", status);
    const std::size_t next = answers.find("HTTP/1.1 ", status + 1);
    ASSERT_NE(mention, std::string::npos) << n;
    EXPECT_LT(mention, next) << n << " answered out of order";
    at = status + 1;
  }
  EXPECT_NE(answers.find("{\"ok\":true}"), std::string::npos);
}

// A connection is kept for as long as the client goes on asking.
TEST_F(WebFaults, AKeptAliveConnectionTakesAHundredRequests) {
  const int fd = Connect(served_->Port());
  ASSERT_GE(fd, 0);
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    if (!SendAll(fd, "GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n")) break;
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answer.find("{\"ok\":true}") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    if (answer.find("{\"ok\":true}") == std::string::npos) break;
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << i;
    ++answered;
  }
  close(fd);
  EXPECT_EQ(answered, 100);
}

struct HeldCase {
  const char* name;
  const char* sent;  // what each held connection sends, then nothing more
};

class HeldConnections : public WebFaults, public ::testing::WithParamInterface<HeldCase> {};

// More held connections than there are workers (64): others are answered
// at once all the same.
TEST_P(HeldConnections, DoNotKeepOthersWaiting) {
  std::vector<int> held;
  for (int i = 0; i < 96; ++i) {
    const int fd = Connect(served_->Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, GetParam().sent) || std::string(GetParam().sent).empty());
    held.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Answers(2));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (int fd : held) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldConnections,
                         ::testing::Values(HeldCase{"Silent", ""},
                                           HeldCase{"HalfAHead", "GET /api/health HTTP/1.1\r\nHo"}),
                         [](const ::testing::TestParamInfo<HeldCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(WebFaults, InvalidUtf8InTheQueryIsReplacedInPages) {
  const std::string answer = RawExchange(
      served_->Port(),
      "GET /search?q=AB%FF%C0%AFCD HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 10,
      false);
  ASSERT_NE(answer.find("Content-Type: text/html; charset=utf-8"), std::string::npos)
      << answer.substr(0, 300);
  EXPECT_EQ(answer.find('\xFF'), std::string::npos);
  EXPECT_EQ(answer.find("\xC0\xAF"), std::string::npos);
  EXPECT_NE(answer.find("AB\xEF\xBF\xBD"), std::string::npos);
}

// A client that sends its request a byte at a time (here its body, each
// byte well within the idle time) does not keep a stop from ending the
// server: the stop waits at most 10 s for it.
TEST(WebServerSlowClient, ATricklingClientDoesNotKeepSigtermFromEndingTheServer) {
  if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  ServedProgram served;
  ASSERT_GT(served.Port(), 0) << served.Said();
  const int fd = Connect(served.Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(
      fd, "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n"));
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int i = 0; i < 1000; ++i) {
      if (done.load() || !SendAll(fd, "x")) return;
      std::this_thread::sleep_for(std::chrono::seconds(2));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const int code = served.Stop(25);
  const auto took = std::chrono::steady_clock::now() - start;
  done.store(true);
  trickle.join();
  close(fd);
  EXPECT_EQ(code, 0);
  EXPECT_LT(took, std::chrono::seconds(13));
}

// SIGHUP is not the end of the server: a request half sent when it comes is
// answered whole, and the server goes on or ends as SIGTERM ends it.
TEST(WebServerSignals, SighupLeavesTheRequestInFlightAnswered) {
  if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  ServedProgram served;
  ASSERT_GT(served.Port(), 0) << served.Said();
  const int fd = Connect(served.Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(
      fd, "POST /api/families HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\n12345"));
  // As in the SIGTERM test: the connection is taken, then the signal comes
  // (the program looks for it every 100 ms), then the rest of the body.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  served.Signal(SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(SendAll(fd, "67890"));
  const std::string answer = ReceiveAll(fd, 10);
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 405", 0), 0u) << answer;
  const int code = served.Stop();
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orvelt::e2e
