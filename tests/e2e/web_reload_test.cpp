// orvelt serve while its data set is replaced: a set published by renaming
// the pair and announced by SIGHUP is swapped in without a request failing;
// a damaged one is refused and the old one keeps serving; a file cut short
// in place fails the request that meets it with a 500, never the server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "command_run.h"
#include "web_server_support.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kNumber[] = "OVM2222A";
constexpr char kOldPrice[] = "1.14";
constexpr char kNewPrice[] = "2.28";

class DataSetReload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvelt-reload-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "live");
    BuildSet("old", kOldPrice);
    BuildSet("new", kNewPrice);
    for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(Set("old", ext), Live(ext));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The sample with the one device's price for 100 set to price.
  void BuildSet(const std::string& name, const std::string& price) {
    const fs::path sources = dir_ / ("sources-" + name);
    fs::copy(fs::path(ORVELT_SOURCE_DIR) / "data" / "sample", sources, fs::copy_options::recursive);
    const fs::path rows = sources / "rows" / "t05.csv";
    std::ifstream in(rows);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::string from = std::string(kNumber) + ",N,TO-18,Si,1.14,";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), std::string(kNumber) + ",N,TO-18,Si," + price + ",");
    std::ofstream(rows, std::ios::trunc) << text;
    fs::create_directories(dir_ / name);
    const CommandRun run = RunCommand(
        ORVELT_EXE, {"build", sources.string(), "--out", (dir_ / name / "ORVELT").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  fs::path Set(const std::string& name, const char* ext) const {
    return dir_ / name / (std::string("ORVELT") + ext);
  }
  fs::path Live(const char* ext) const { return dir_ / "live" / (std::string("ORVELT") + ext); }
  // Publishing as `build --out` does: each file whole under a temporary name, then renamed.
  void Publish(const fs::path& dat, const fs::path& cmt) {
    for (const auto& [from, ext] : {std::pair{dat, ".DAT"}, std::pair{cmt, ".CMT"}}) {
      const fs::path temporary = dir_ / "live" / (std::string("incoming") + ext);
      fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
      fs::rename(temporary, Live(ext));
    }
  }
  // SIGHUP, then what the server says of it.
  static bool Hangup(ServedProgram& served, const std::string& expected) {
    const std::size_t from = served.Said().size();
    kill(served.Pid(), SIGHUP);
    return served.WaitForSaid(expected, from);
  }
  // The price the lookup answers, or "status N" when it fails.
  static std::string Price(httplib::Client& client) {
    auto r = client.Get((std::string("/api/lookup?q=") + kNumber).c_str());
    if (!r) return "no answer";
    if (r->status != 200) return "status " + std::to_string(r->status) + ": " + r->body;
    return json::parse(r->body).value("price_100", "none");
  }

  fs::path dir_;
};

// With --reload-on-replace no signal is needed: a pair renamed over the old
// is taken up, a damaged one refused with the old set answering on.
TEST_F(DataSetReload, AWatchingServerTakesUpAPairRenamedOverTheOld) {
  ServedProgram served((dir_ / "live").string(), {"--threads", "2", "--reload-on-replace"});
  ASSERT_GT(served.Port(), 0) << served.Said();
  httplib::Client client("127.0.0.1", served.Port());
  EXPECT_EQ(Price(client), kOldPrice);

  std::size_t from = served.Said().size();
  const fs::path incoming = dir_ / "live" / "incoming.CMT";
  std::ofstream(incoming) << "not a comment file";
  fs::rename(incoming, Live(".CMT"));
  ASSERT_TRUE(served.WaitForSaid("reload refused", from)) << served.Said();
  EXPECT_NE(served.Said().find("new files at", from), std::string::npos) << served.Said();
  EXPECT_EQ(Price(client), kOldPrice);

  from = served.Said().size();
  Publish(Set("new", ".DAT"), Set("new", ".CMT"));
  ASSERT_TRUE(served.WaitForSaid("reloaded", from)) << served.Said();
  EXPECT_EQ(Price(client), kNewPrice);
  EXPECT_EQ(served.Stop(), 0);
}

TEST_F(DataSetReload, ASetReplacedUnderLoadAnswersEveryRequestFromTheOldOrTheNew) {
  ServedProgram served((dir_ / "live").string(), {"--threads", "8"});
  ASSERT_GT(served.Port(), 0) << served.Said();

  struct Answer {
    bool sentAfterReload;
    std::string price;
  };
  constexpr int kClients = 6;
  constexpr int kMostPerClient = 3000;
  std::atomic<bool> reloaded{false};
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::atomic<int> finished{0};
  std::mutex mutex;
  std::vector<Answer> answers;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", served.Port());
      // Half keep their connection, half open one a request.
      client.set_keep_alive(c % 2 == 0);
      for (int i = 0; i < kMostPerClient && !stop.load(); ++i) {
        const bool after = reloaded.load();
        std::string price = Price(client);
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back({after, std::move(price)});
        ++answered;
      }
      ++finished;
    });
  }
  auto waitFor = [&](int count) {
    while (answered.load() < count && finished.load() < kClients) std::this_thread::yield();
  };
  waitFor(200);
  Publish(Set("new", ".DAT"), Set("new", ".CMT"));
  const bool said = Hangup(served, "reloaded");
  reloaded.store(true);
  const int atReload = answered.load();
  waitFor(atReload + 200);
  stop.store(true);
  for (std::thread& t : clients) t.join();
  ASSERT_TRUE(said) << served.Said();

  int before = 0, after = 0;
  for (const Answer& a : answers) {
    if (a.sentAfterReload) {
      EXPECT_EQ(a.price, kNewPrice);
      ++after;
    } else {
      EXPECT_TRUE(a.price == kOldPrice || a.price == kNewPrice) << a.price;
      before += a.price == kOldPrice;
    }
  }
  EXPECT_GE(before, 200);
  EXPECT_GE(after, 200);
  EXPECT_EQ(served.Stop(), 0);
}

TEST_F(DataSetReload, ADamagedSetIsRefusedAndTheOldOneKeepsServing) {
  // Each damaged form, published in turn: the whole new DAT cut to a part, an
  // empty DAT, a comment file that is not one.
  const fs::path halfDat = dir_ / "half.DAT";
  fs::copy_file(Set("new", ".DAT"), halfDat);
  fs::resize_file(halfDat, fs::file_size(halfDat) / 2);
  const fs::path emptyDat = dir_ / "empty.DAT";
  std::ofstream(emptyDat).close();
  const fs::path textCmt = dir_ / "text.CMT";
  std::ofstream(textCmt) << "not a comment file\n";
  struct Case {
    fs::path dat, cmt;
  };
  ServedProgram served((dir_ / "live").string(), {"--threads", "2"});
  ASSERT_GT(served.Port(), 0) << served.Said();
  httplib::Client client("127.0.0.1", served.Port());
  ASSERT_EQ(Price(client), kOldPrice);
  for (const Case& c : {Case{halfDat, Set("new", ".CMT")}, Case{emptyDat, Set("new", ".CMT")},
                        Case{Set("new", ".DAT"), textCmt}}) {
    SCOPED_TRACE(c.dat.filename().string() + " " + c.cmt.filename().string());
    Publish(c.dat, c.cmt);
    EXPECT_TRUE(Hangup(served, "reload refused")) << served.Said();
    EXPECT_EQ(Price(client), kOldPrice);
  }
  Publish(Set("new", ".DAT"), Set("new", ".CMT"));
  EXPECT_TRUE(Hangup(served, "reloaded")) << served.Said();
  EXPECT_EQ(Price(client), kNewPrice);
  EXPECT_EQ(served.Stop(), 0);
}

TEST_F(DataSetReload, AFileCutShortInPlaceFailsTheRequestAndASetPublishedAfterIsTakenUp) {
  ServedProgram served((dir_ / "live").string(), {"--threads", "1"});
  ASSERT_GT(served.Port(), 0) << served.Said();
  httplib::Client client("127.0.0.1", served.Port());
  // The engine has read its start; the device's table is not read yet.
  ASSERT_TRUE(client.Get("/api/health"));
  fs::resize_file(Live(".DAT"), 8192);
  const std::size_t from = served.Said().size();
  const std::string failed = Price(client);
  EXPECT_EQ(failed.rfind("status 500", 0), 0u) << failed;
  EXPECT_NE(failed.find("ORVELT.DAT"), std::string::npos) << failed;
  // The changed file is tried, found damaged and refused; the server answers on.
  EXPECT_TRUE(served.WaitForSaid("kept the old one", from)) << served.Said();
  auto health = client.Get("/api/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // A whole set published after is taken up at the next failure, without a signal.
  Publish(Set("new", ".DAT"), Set("new", ".CMT"));
  const std::size_t later = served.Said().size();
  EXPECT_EQ(Price(client).rfind("status 500", 0), 0u);
  EXPECT_TRUE(served.WaitForSaid("reloaded", later)) << served.Said();
  EXPECT_EQ(Price(client), kNewPrice);
  EXPECT_EQ(served.Stop(), 0);
}

}  // namespace
}  // namespace orvelt::e2e
