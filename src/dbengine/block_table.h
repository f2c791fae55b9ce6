// Every heap block comes from AllocBlock. Blocks tagged with a hunk number
// form a cache that can be dropped whole and read again from the file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/fatal.h"
#include "platform/platform.h"

namespace orvelt {

class BlockTable {
 public:
  static constexpr int kEntries = 65;
  static constexpr int kHunkFlags = 66;  // hunk numbers 0..65

  BlockTable(Platform& platform, Fatal& fatal);
  ~BlockTable();
  BlockTable(const BlockTable&) = delete;
  BlockTable& operator=(const BlockTable&) = delete;

  // Start step: records the free memory at start and empties the table.
  void Start();

  // Returns a zero-filled block of exactly size bytes or ends the program.
  // Tag 0: untracked, kept until the table is destroyed.
  std::uint8_t* AllocBlock(std::uint16_t size, std::uint8_t tag);
  // A tracked block for a hunk. Once room is made, map() may give the
  // hunk's bytes where they already lie (the mapped file): they are counted
  // against the budget, purged and found like any other block, never freed.
  // Else the block is one the caller fills whole, so not zero-filled first.
  struct HunkPlace {
    std::uint8_t* bytes = nullptr;
    bool mapped = false;
  };
  HunkPlace AllocHunkBlock(std::uint16_t size, std::uint8_t tag,
                           const std::function<std::uint8_t*()>& map);
  std::uint8_t* FindBlock(std::uint8_t tag);
  // Size recorded for the newest block with this tag (0 when none).
  std::uint16_t BlockSize(std::uint8_t tag) const;
  void PurgeBlocks();
  void FreeTrackedBlocks();

  std::int32_t FreeMemoryAtStart() const { return freeAtStart_; }
  std::int32_t& FreeMemoryAtStart() { return freeAtStart_; }  // the main menu adjusts it
  int Count() const { return count_; }
  // Changes with every purge, so that whatever was derived from purged
  // blocks can tell.
  std::uint32_t Purges() const { return purges_; }

  // Loaded flags, one per hunk number; PurgeBlocks clears them.
  bool Loaded(int hunk) const;
  void SetLoaded(int hunk, bool loaded);

 private:
  struct Entry {
    std::uint8_t* pointer = nullptr;
    std::uint16_t size = 0;
    std::uint8_t tag = 0;
    bool owned = true;
  };

  struct FreeBlock {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  struct Untracked {
    std::unique_ptr<std::uint8_t, FreeBlock> block;
    std::uint16_t size = 0;
  };

  void Release(Entry& entry);
  // Purges as the budget asks and ends the program when size cannot fit.
  void MakeRoom(std::uint16_t size);
  std::uint8_t* TakeAfterRoom(std::uint16_t size, bool zeroed);
  std::uint8_t* Record(std::uint8_t* pointer, std::uint16_t size, std::uint8_t tag, bool owned);
  static std::uint8_t* TakeFromHeap(std::uint16_t size, bool zeroed);

  Platform& platform_;
  Fatal& fatal_;
  std::vector<Untracked> untracked_;
  std::array<Entry, kEntries + 1> entries_{};  // 1-based
  int count_ = 0;
  // The highest entry of each tag (0: none), so that FindBlock, called on
  // every read of a hunk, need not walk the table.
  std::array<std::uint8_t, 256> latest_{};
  std::uint32_t purges_ = 0;
  std::int32_t freeAtStart_ = 0;
  std::array<std::uint8_t, kHunkFlags> loaded_{};
};

}  // namespace orvelt
