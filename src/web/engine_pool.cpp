/*
 * Keeps several database engines open on one data set and lends each to one request at a time. Run
 * takes an engine with Acquire, runs the step and hands it back through Release; after a failed
 * step, Recover first looks whether the files were replaced and may swap in a new set. A lease
 * shares ownership of its set, so an old set lives until its last engine is back. Where both locks
 * are held, reloadMutex_ is taken first; new sets are opened without mutex_, so that requests go
 * on meanwhile.
 */
#include "web/engine_pool.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "query/closest_match.h"
#include "query/number_index.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

// 64-bit FNV-1a over the files' bytes in turn, as 16 hex digits: tells
// one edition of a data set from another; "" when a file cannot be read.
std::string FilesDigest(std::initializer_list<int> fds) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  std::vector<unsigned char> buffer(1 << 16);
  for (const int fd : fds) {
    off_t offset = 0;
    for (;;) {
      // pread takes its own offset and leaves the position of the set's open descriptor where it
      // was.
      const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
      if (got < 0) return "";
      if (got == 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        hash ^= buffer[static_cast<std::size_t>(i)];
        hash *= 0x100000001b3ull;
      }
      offset += got;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

struct EnginePool::Set {
  std::shared_ptr<const query::DataSetFiles> files;
  DataSetInfo info;
  std::shared_ptr<const query::ClosestMatchIndex> matchIndex;
  std::shared_ptr<const query::NumberIndex> numberIndex;
  // Counts the set's engines, lent or not, while free holds only those not lent.
  int engines = 0;
  // Guarded by the pool's mutex.
  std::vector<std::unique_ptr<query::QueryDatabase>> free;
};

EnginePool::~EnginePool() = default;

// Gives null, with error set, when the engine cannot be opened. The set's indexes are shared
// instead of built for each engine; the first engine of a set finds none yet and gets them from
// OpenSet.
std::unique_ptr<query::QueryDatabase> EnginePool::OpenEngine(const Set& set, std::string& error,
                                                             bool shareIndexes) {
  auto engine = std::make_unique<query::QueryDatabase>();
  if (!engine->Open(*set.files)) {
    error = engine->Error();
    return nullptr;
  }
  if (!shareIndexes) return engine;
  if (set.matchIndex) engine->ShareMatchIndex(set.matchIndex);
  if (set.numberIndex) engine->ShareNumberIndex(set.numberIndex);
  return engine;
}

std::shared_ptr<EnginePool::Set> EnginePool::OpenSet(int count, std::string& error) const {
  auto set = std::make_shared<Set>();
  set->files = query::DataSetFiles::Open(baseName_, error);
  if (!set->files) return nullptr;
  for (int i = 0; i < count; ++i) {
    auto engine = OpenEngine(*set, error);
    if (!engine) return nullptr;
    // Entered for the first engine only, as the block either sets matchIndex or gives up on the
    // whole set.
    if (!set->matchIndex) {
      // Opened once, up front, so that no request waits for it: the
      // searches over every table and the lookups read it instead of every
      // table, and the closest matches stored in it.
      query::QueryDatabase& first = *engine;
      std::vector<std::string> notes;
      std::shared_ptr<query::NumberIndex> index = query::OpenNumberIndex(first, baseName_, notes);
      for (const std::string& note : notes) std::cerr << "orvelt-serve: " << note << "\n";
      if (!index) {
        error = first.Error();
        return nullptr;
      }
      index->BuildPostings();
      if (const query::ClosestMatchIndex* stored = index->Matches()) {
        // Shares ownership of index but points at the matches inside it, so the whole index lives
        // as long as anyone holds them. Without stored matches, they are computed from the first
        // engine.
        set->matchIndex = std::shared_ptr<const query::ClosestMatchIndex>(index, stored);
      } else if (!first.Run([&] {
                   set->matchIndex = std::make_shared<const query::ClosestMatchIndex>(first);
                 })) {
        error = first.Error();
        return nullptr;
      }
      first.ShareMatchIndex(set->matchIndex);
      // The last change to index: after this the set holds it as const and the engines share it.
      index->BuildPrefixOrder();
      set->numberIndex = std::move(index);
      first.ShareNumberIndex(set->numberIndex);
    }
    set->free.push_back(std::move(engine));
  }
  set->engines = count;
  set->info.baseName = baseName_;
  set->info.edition = FilesDigest({set->files->DatDescriptor(), set->files->CmtDescriptor()});
  set->info.modified = set->files->Edition();
  set->info.dat = set->files->Dat();
  set->info.cmt = set->files->Cmt();
  set->info.loadedAt = std::chrono::system_clock::now();
  return set;
}

bool EnginePool::Open(int count, std::string& error) {
  std::lock_guard<std::mutex> reload(reloadMutex_);
  auto set = OpenSet(count, error);
  if (!set) return false;
  // Declared outside the block, so that an old set is closed after mutex_ is released and holds up
  // no request.
  std::shared_ptr<Set> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = count;
    old = std::exchange(current_, std::move(set));
  }
  returned_.notify_all();
  return true;
}

bool EnginePool::Reload(std::string& error) {
  std::lock_guard<std::mutex> reload(reloadMutex_);
  return ReloadHeld(error);
}

// The caller holds reloadMutex_. The new set is opened in full before the swap, so a failure
// leaves the old one serving.
bool EnginePool::ReloadHeld(std::string& error) {
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reloading_ = true;
    count = count_;
  }
  std::shared_ptr<Set> set = count > 0 ? OpenSet(count, error) : nullptr;
  if (count == 0) error = "no data set is open to be replaced";
  std::vector<std::unique_ptr<query::QueryDatabase>> idle;
  std::shared_ptr<Set> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reloading_ = false;
    if (!set) {
      ++refused_;
      lastReloadError_ = error;
      // Notes which files were refused, so that Recover does not open the same pair again at each
      // failed request.
      refusedDat_ = {};
      refusedCmt_ = {};
      query::IdentityAt(baseName_ + ".DAT", refusedDat_);
      query::IdentityAt(baseName_ + ".CMT", refusedCmt_);
      return false;
    }
    ++reloads_;
    lastReloadError_.clear();
    old = std::exchange(current_, std::move(set));
    // The old set's idle engines go now; those in flight go when given back.
    if (old) idle = std::move(old->free);
  }
  returned_.notify_all();
  return true;
}

EnginePool::Lease EnginePool::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  // Waits while no set is open as well as while its engines are all lent. current_ is read anew at
  // each wake, so a waiter gets an engine of the newest set.
  returned_.wait(lock, [&] { return current_ && !current_->free.empty(); });
  --waiting_;
  ++busy_;
  Lease lease{current_, std::move(current_->free.back())};
  current_->free.pop_back();
  return lease;
}

void EnginePool::Release(Lease lease) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
    // An engine of a set no longer served goes with it.
    if (lease.set == current_) lease.set->free.push_back(std::move(lease.engine));
  }
  returned_.notify_one();
}

// Called between a failed step and Release, while the lease still holds its engine. After a
// successful reload the lease's set is no longer current_, so there is nothing to reopen.
void EnginePool::Recover(Lease& lease) {
  if (!lease.set->files->StillAtPaths()) {
    query::FileIdentity dat, cmt;
    query::IdentityAt(baseName_ + ".DAT", dat);
    query::IdentityAt(baseName_ + ".CMT", cmt);
    bool refusedBefore = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Files that differ from the refused pair in either identity are worth another try.
      refusedBefore = dat == refusedDat_ && cmt == refusedCmt_;
    }
    // One reload at a time; a request that finds one under way leaves it be.
    std::unique_lock<std::mutex> reload(reloadMutex_, std::try_to_lock);
    if (!refusedBefore && reload.owns_lock()) {
      std::string error;
      if (ReloadHeld(error)) {
        std::cerr << "orvelt serve: the data set at " << baseName_ << " changed; reloaded\n";
      } else {
        std::cerr << "orvelt serve: the data set at " << baseName_
                  << " changed; kept the old one: " << error << "\n";
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lease.set != current_) return;  // replaced: the engine goes with its set
  }
  // An engine that ended mid-step keeps no state worth trusting: opened
  // afresh on the same files (kept as it is when even that fails), without
  // the set's indexes when the files were written over under them.
  std::string ignored;
  if (auto fresh = OpenEngine(*lease.set, ignored, lease.set->files->Unchanged()))
    lease.engine = std::move(fresh);
}

// False means that response already holds a 500; the step is not tried again. An exception is
// passed on only after the engine is given back, or the pool would stay one engine short.
bool EnginePool::Run(httplib::Response& response,
                     const std::function<void(query::QueryDatabase&)>& step) {
  Lease lease = Acquire();
  bool ok = false;
  try {
    ok = lease.engine->Run([&] { step(*lease.engine); });
  } catch (...) {
    Release(std::move(lease));
    throw;
  }
  if (!ok) {
    // Must come before Recover, which may replace the engine that holds the message.
    SetError(response, 500, lease.engine->Error());
    Recover(lease);
  }
  Release(std::move(lease));
  return ok;
}

// False during a reload, although Acquire goes on lending the old set's engines.
bool EnginePool::Ready() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_ && !reloading_;
}

PoolStatus EnginePool::Status() const {
  // One lock for the whole copy, so that the figures belong to the same moment.
  std::lock_guard<std::mutex> lock(mutex_);
  PoolStatus status;
  status.ready = current_ && !reloading_;
  status.reloading = reloading_;
  if (current_) {
    status.dataSet = current_->info;
    status.engines = current_->engines;
  }
  status.reloads = reloads_;
  status.reloadsRefused = refused_;
  status.lastReloadOk = lastReloadError_.empty();
  status.lastReloadError = lastReloadError_;
  status.busy = busy_;
  status.waiting = waiting_;
  return status;
}

// Empty with no set open, and also when FilesDigest could not read a file.
std::string EnginePool::Edition() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_ ? current_->info.edition : std::string();
}

double EnginePool::LoadedAt() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!current_) return 0;
  // Seconds since the clock's epoch, with their fraction.
  return std::chrono::duration<double>(current_->info.loadedAt.time_since_epoch()).count();
}

EnginePool::Load EnginePool::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {current_ ? current_->engines : 0, busy_, waiting_};
}

}  // namespace orvelt::web
