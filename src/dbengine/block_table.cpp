/*
 * Hands out heap blocks under a memory budget kept by the platform and remembers those with a
 * nonzero tag, so that they can be found by tag and dropped together. Both allocators run
 * MakeRoom, then obtain the bytes, then Record them, and either of the first two steps may purge.
 * A purge ends the life of every tracked block, so a pointer to one must be looked up again after
 * an allocation.
 */
#include "dbengine/block_table.h"

#include <algorithm>

namespace orvelt {

namespace {

// When the largest free block is below this, the cache is dropped even if the request would fit:
// 15000 free and 1000 wanted still purges.
constexpr std::int32_t kPurgeMark = 20000;

}  // namespace

BlockTable::BlockTable(Platform& platform, Fatal& fatal) : platform_(platform), fatal_(fatal) {}

BlockTable::~BlockTable() {
  for (int i = 1; i <= count_; ++i) Release(entries_[i]);
  // Only the accounting is undone here; the vector's own pointers free the memory afterwards.
  for (auto& block : untracked_) platform_.NoteAllocated(-static_cast<std::int64_t>(block.size));
}

void BlockTable::Start() {
  freeAtStart_ = platform_.FreeMemoryAtStart();
  for (int i = 1; i <= count_; ++i) Release(entries_[i]);
  count_ = 0;
  entries_.fill(Entry{});
  latest_.fill(0);
  ++purges_;
}

void BlockTable::Release(Entry& entry) {
  // The null test makes a second call harmless: neither the memory nor the budget is given back
  // twice. A mapped block is not freed but still returns its size to the budget.
  if (entry.pointer == nullptr) return;
  if (entry.owned) std::free(entry.pointer);
  entry.pointer = nullptr;
  platform_.NoteAllocated(-static_cast<std::int64_t>(entry.size));
}

std::uint8_t* BlockTable::TakeFromHeap(std::uint16_t size, bool zeroed) {
  // A zero-sized request still gets a distinct block. calloc leaves memory
  // fresh from the system untouched: it is zero already.
  const std::size_t n = std::max<std::size_t>(size, 1);
  return static_cast<std::uint8_t*>(zeroed ? std::calloc(n, 1) : std::malloc(n));
}

void BlockTable::MakeRoom(std::uint16_t size) {
  if (count_ + 1 > kEntries) fatal_.FatalError(300);
  if (platform_.LargestFreeBlock() < kPurgeMark || platform_.LargestFreeBlock() < size) {
    PurgeBlocks();
  }
  if (platform_.LargestFreeBlock() < size) fatal_.FatalMessage("Insufficient Memory.");
}

std::uint8_t* BlockTable::TakeAfterRoom(std::uint16_t size, bool zeroed) {
  std::uint8_t* pointer = TakeFromHeap(size, zeroed);
  if (pointer == nullptr) {
    // The real heap ran out before the budget did: drop the cache once more.
    PurgeBlocks();
    pointer = TakeFromHeap(size, zeroed);
    if (pointer == nullptr) fatal_.FatalMessage("Insufficient Memory.");
  }
  return pointer;
}

std::uint8_t* BlockTable::Record(std::uint8_t* pointer, std::uint16_t size, std::uint8_t tag,
                                 bool owned) {
  platform_.NoteAllocated(size);
  if (tag != 0) {
    ++count_;
    entries_[count_] = Entry{pointer, size, tag, owned};
    latest_[tag] = static_cast<std::uint8_t>(count_);
  } else {
    untracked_.push_back(
        Untracked{std::unique_ptr<std::uint8_t, FreeBlock>(owned ? pointer : nullptr), size});
  }
  return pointer;
}

std::uint8_t* BlockTable::AllocBlock(std::uint16_t size, std::uint8_t tag) {
  MakeRoom(size);
  return Record(TakeAfterRoom(size, true), size, tag, true);
}

BlockTable::HunkPlace BlockTable::AllocHunkBlock(std::uint16_t size, std::uint8_t tag,
                                                 const std::function<std::uint8_t*()>& map) {
  MakeRoom(size);
  if (std::uint8_t* bytes = map()) return {Record(bytes, size, tag, false), true};
  return {Record(TakeAfterRoom(size, false), size, tag, true), false};
}

std::uint8_t* BlockTable::FindBlock(std::uint8_t tag) {
  if (latest_[tag] != 0) return entries_[latest_[tag]].pointer;
  fatal_.FatalError(905);
}

std::uint16_t BlockTable::BlockSize(std::uint8_t tag) const {
  for (int i = count_; i >= 1; --i) {
    if (entries_[i].tag == tag) return entries_[i].size;
  }
  return 0;
}

void BlockTable::PurgeBlocks() {
  for (int i = 1; i <= count_; ++i) {
    Entry& entry = entries_[i];
    // The flag has to fall with the block, or a hunk would count as loaded with nothing behind it.
    // It needs the tag, so it comes before the entry is reset.
    SetLoaded(entry.tag, false);
    Release(entry);
    entry = Entry{};
  }
  count_ = 0;
  latest_.fill(0);
  ++purges_;
}

void BlockTable::FreeTrackedBlocks() {
  // The entries stay as they are; the pointers are cleared so that nothing
  // can free a block twice.
  for (int i = 1; i <= count_; ++i) Release(entries_[i]);
}

bool BlockTable::Loaded(int hunk) const {
  return hunk >= 0 && hunk < kHunkFlags && loaded_[hunk] != 0;
}

void BlockTable::SetLoaded(int hunk, bool loaded) {
  // Tags go up to 255 but flags cover only 0 to 65; other numbers are ignored here and read as not
  // loaded.
  if (hunk >= 0 && hunk < kHunkFlags) loaded_[hunk] = loaded ? 1 : 0;
}

}  // namespace orvelt
