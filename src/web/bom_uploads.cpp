/*
 * Holds recent lists in memory and finds each by its token. New entries go to the back of kept_
 * and old ones leave from the front, both under mutex_. bytes_ is the sum of SizeOf over kept_, so
 * each push or pop must adjust it.
 */
#include "web/bom_uploads.h"

#include <sys/random.h>

#include <algorithm>

namespace orvelt::web {

namespace {

std::size_t SizeOf(const BomUpload& upload) {
  return upload.bytes.size() + upload.column.size() + upload.sheet.size();
}

// 128 bits: a token cannot be guessed or counted up to.
std::string RandomToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace

BomUploads::BomUploads(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

// The caller holds mutex_. The list is ordered by age, so the first entry young enough ends the
// search.
void BomUploads::DropOld(Clock::time_point now) {
  while (!kept_.empty() && now - kept_.front().at > limits_.age) {
    bytes_ -= SizeOf(*kept_.front().upload);
    kept_.pop_front();
  }
}

std::string BomUploads::Keep(BomUpload upload) {
  const std::size_t size = SizeOf(upload);
  if (size > limits_.bytes || limits_.count == 0) return {};
  std::string token = RandomToken();
  if (token.empty()) return {};
  auto kept = std::make_shared<const BomUpload>(std::move(upload));
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  DropOld(now);
  // Ends at the latest with an empty list, since size alone fits the limit. With 60 MB kept, 10 MB
  // new and a limit of 64 MB, the oldest go until at most 54 MB remain.
  while (!kept_.empty() && (kept_.size() >= limits_.count || bytes_ + size > limits_.bytes)) {
    bytes_ -= SizeOf(*kept_.front().upload);
    kept_.pop_front();
  }
  kept_.push_back({token, now, std::move(kept)});
  bytes_ += size;
  return token;
}

std::shared_ptr<const BomUpload> BomUploads::Find(const std::string& token) {
  if (token.empty()) return nullptr;
  const std::lock_guard lock(mutex_);
  DropOld(now_());
  const auto it =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.token == token; });
  // The caller's share outlives the entry.
  return it == kept_.end() ? nullptr : it->upload;
}

std::size_t BomUploads::Count() {
  const std::lock_guard lock(mutex_);
  DropOld(now_());
  return kept_.size();
}

std::size_t BomUploads::Bytes() {
  const std::lock_guard lock(mutex_);
  DropOld(now_());
  return bytes_;
}

}  // namespace orvelt::web
