// Uploaded bills of materials kept in memory for their downloads, so that a
// download names its upload by a token instead of sending the file again.
// Bounded by count, bytes and age; the oldest go first. Nothing is written
// to disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace orvelt::web {

struct BomUpload {
  std::string bytes;  // as uploaded or pasted
  std::string column, sheet;
};

struct BomUploadLimits {
  std::size_t count = 32;
  std::size_t bytes = 64 * 1024 * 1024;
  std::chrono::seconds age{30 * 60};
};

class BomUploads {
 public:
  using Clock = std::chrono::steady_clock;
  using Limits = BomUploadLimits;
  explicit BomUploads(Limits limits = {}, std::function<Clock::time_point()> now = Clock::now);

  // The token that finds it again (32 hex digits from the kernel's random
  // source); empty when it is larger than the whole store or no random
  // bytes could be had.
  std::string Keep(BomUpload upload);
  // Nullptr once dropped (too old, or pushed out by newer ones).
  std::shared_ptr<const BomUpload> Find(const std::string& token);
  const Limits& Bounds() const { return limits_; }
  std::size_t Count();
  std::size_t Bytes();

 private:
  struct Kept {
    std::string token;
    Clock::time_point at;
    std::shared_ptr<const BomUpload> upload;
  };
  void DropOld(Clock::time_point now);

  Limits limits_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::list<Kept> kept_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace orvelt::web
