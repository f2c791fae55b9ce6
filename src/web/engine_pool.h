// The engines the web server's handlers run on, over one data set at a time.
//
// The engine is not thread-safe: the block table, the current table, the
// result list and the text caches are all one engine's state. Every worker
// thread checks out an engine of its own for a request and gives it back
// after, so no two requests ever share one; there are as many engines as
// workers, so a checkout never waits in practice. The closest-match index,
// read-only once built, is the one thing the engines of a set share.
//
// A reload opens a whole new set (files, engines, index) beside the one
// serving and then swaps it in: requests in flight finish on the old set,
// which goes when the last of them gives its engine back; a set that cannot
// be opened is refused and the old one keeps serving.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "query/data_set_files.h"
#include "query/query_database.h"

namespace orvelt::web {

// The data set being served.
struct DataSetInfo {
  std::string baseName;
  std::string edition;   // a digest of the two files' bytes, 16 hex digits
  std::string modified;  // query::DataSetFiles::Edition(): the DAT's time and size
  query::FileIdentity dat;
  query::FileIdentity cmt;
  std::chrono::system_clock::time_point loadedAt{};
};

// For health checks and metrics.
struct PoolStatus {
  bool ready = false;  // a set is open and no reload is under way
  bool reloading = false;
  DataSetInfo dataSet;               // empty before the first open
  std::uint64_t reloads = 0;         // reloads that replaced the set
  std::uint64_t reloadsRefused = 0;  // reloads that kept the old set
  bool lastReloadOk = true;          // true also before any reload
  std::string lastReloadError;
  int engines = 0;  // engines of the set being served
  int busy = 0;     // engines checked out (of any set)
  int waiting = 0;  // requests waiting for an engine
};

class EnginePool {
 public:
  explicit EnginePool(std::string baseName) : baseName_(std::move(baseName)) {}
  ~EnginePool();
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // Opens count engines; false with the reason (a missing or damaged file).
  bool Open(int count, std::string& error);
  // Opens the data set now at the base name beside the one serving and
  // swaps it in; false with the reason, the old set kept. One at a time: a
  // second caller waits for the first.
  bool Reload(std::string& error);
  // Runs step on an engine of its own; false with a 500 error set when the
  // engine ended on damaged data. That engine is then opened afresh on its
  // set's files, and when the files at the base name are no longer those,
  // the set is reloaded.
  bool Run(httplib::Response& response, const std::function<void(query::QueryDatabase&)>& step);

  // A set is open and no reload is under way.
  bool Ready() const;
  PoolStatus Status() const;
  // The set served: DataSetInfo::edition, and when it was opened (seconds
  // since the epoch).
  std::string Edition() const;
  double LoadedAt() const;
  // Engines of the set served, engines running a request, requests waiting for one.
  struct Load {
    int engines = 0;
    int busy = 0;
    int waiting = 0;
  };
  Load Current() const;

 private:
  struct Set;
  struct Lease {
    std::shared_ptr<Set> set;
    std::unique_ptr<query::QueryDatabase> engine;
  };
  // A whole set over the files now at the base name; nullptr with error.
  std::shared_ptr<Set> OpenSet(int count, std::string& error) const;
  // shareIndexes false: the set's files were written over in place, so its
  // indexes may no longer be of what they hold; the engine makes its own.
  static std::unique_ptr<query::QueryDatabase> OpenEngine(const Set& set, std::string& error,
                                                          bool shareIndexes = true);
  Lease Acquire();
  void Release(Lease lease);
  // Reload with reloadMutex_ held.
  bool ReloadHeld(std::string& error);
  // After an engine ended on damaged data: reload when the paths changed.
  void Recover(Lease& lease);

  const std::string baseName_;
  int count_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::shared_ptr<Set> current_;
  bool reloading_ = false;
  std::uint64_t reloads_ = 0;
  std::uint64_t refused_ = 0;
  std::string lastReloadError_;
  // The files a reload refused last, so that failing requests do not retry
  // the same damaged set again and again.
  query::FileIdentity refusedDat_;
  query::FileIdentity refusedCmt_;
  int busy_ = 0;
  int waiting_ = 0;
  std::mutex reloadMutex_;
};

}  // namespace orvelt::web
