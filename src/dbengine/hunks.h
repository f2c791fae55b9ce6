// The database file container: header, hunk directory, resident hunks 1 to
// 10, table hunks read on demand, and the text registry filled by the tags
// of the resident hunks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/byte_source.h"
#include "dbengine/hunk_view.h"
#include "platform/platform.h"

namespace orvelt {

// Failure codes of the container.
inline constexpr int kShortHunkRead = 703;
inline constexpr int kTooManyHunks = 502;
inline constexpr int kTooManyTables = 394;

// The bytes of a hunk in memory. Valid until the next call that can
// allocate: any allocation may purge every tracked hunk.
struct HunkBlock {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  HunkView View() const { return HunkView(data, size); }
};

// One text kind of the registry: its hunk, its count, and where each text
// starts (string tables: byte offset; compressed hunks: word index).
struct TextKindEntry {
  int hunk = 0;
  std::uint16_t count = 0;
  std::vector<std::uint16_t> index;  // entry 0 = count
};

class HunkStore {
 public:
  static constexpr int kMaxHunks = 64;
  static constexpr int kResidentHunks = 10;
  static constexpr int kFamilyHunk = 2;
  static constexpr int kMaxTables = 54;
  static constexpr int kHeaderBytes = 4440;
  static constexpr int kDirectoryStart = 2048;
  static constexpr int kEndRecordSize = 6;
  static constexpr int kMaxTextKind = 17;
  static constexpr std::uint16_t kFamilyTag = 0xCB09;

  // Called with the picture bytes (from the length word on) as soon as the
  // directory is read; the splash module draws it.
  using SplashHook = std::function<void(std::span<const std::uint8_t> picture)>;
  // Called when the family hunk has been read; its bytes stay for the run.
  using FamilyHook = std::function<void(HunkView familyHunk, int hunk)>;

  HunkStore(Fatal& fatal, BlockTable& blocks);

  // Module start step: every registry empty.
  void Start();
  void Attach(ByteSource* file) {
    file_ = file;
    cut_ = file != nullptr ? file->CutFlag() : nullptr;
  }
  // Ends with FatalError(703) once the file was found cut short under its
  // image (what was read of it since may be zeros).
  bool WasCut() const { return cut_ != nullptr && cut_->load(std::memory_order_relaxed); }
  void CheckNotCut() {
    if (cut_ != nullptr && cut_->load(std::memory_order_relaxed)) CutShort();
  }
  void SetSplashHook(SplashHook hook) { splash_ = std::move(hook); }
  void SetFamilyHook(FamilyHook hook) { family_ = std::move(hook); }

  // Header, directory, splash, then every hunk 1 to N + 1.
  void ReadDatabase();
  void LoadNextHunk();

  // Reads hunk h into a tracked block unless it is loaded; ends with
  // FatalError(703) when the file does not hold all of it.
  HunkBlock LoadHunk(int h);
  // The reader's pattern: the loaded block, else LoadHunk.
  HunkBlock Hunk(int h);
  bool Loaded(int h) const;
  // The cache epoch: advanced by every Start (a new or reopened file) and
  // every purge of the block table, never 0 after the first Start. A hunk
  // is dropped only by one of them, so while the epoch holds every loaded
  // hunk is the copy it was: whatever was read or derived from the loaded
  // hunks under one epoch holds until it moves.
  std::uint64_t Epoch() const {
    return startEpoch_ + static_cast<std::uint32_t>(blocks_.Purges() - purgesAtStart_);
  }
  // The epoch the last Start began: what was derived from the whole file
  // (indexes, names) holds while it is the same.
  std::uint64_t StartEpoch() const { return startEpoch_; }

  int HunkCount() const { return hunkCount_; }
  // The hunk read last or being read (0: the header and directory), so
  // that a failure can be placed in the file.
  int LastHunk() const { return lastHunk_; }
  std::uint32_t HunkOffset(int h) const;
  std::uint16_t HunkSize(int h) const;
  int TableCount() const { return tableCount_; }
  // Hunk holding table t (1..TableCount()), else 0.
  int TableHunk(int t) const;
  const TextKindEntry& TextKind(int kind) const;

 private:
  void Dispatch(int h, HunkView bytes);
  void RegisterText(int kind, int h, HunkView bytes, std::uint16_t tag, bool compressed);
  [[noreturn]] void BadHunk(std::uint16_t tag, int h);
  [[noreturn]] void CutShort();
  bool ReadFully(std::uint64_t offset, std::span<std::uint8_t> buffer);
  // A tracked block holding hunk h's size bytes from offset: mapped where
  // the file allows, else read; ends with FatalError(703) on a short read.
  std::uint8_t* ReadBlock(int h, std::uint32_t offset, std::uint16_t size);

  Fatal& fatal_;
  BlockTable& blocks_;
  ByteSource* file_ = nullptr;
  const std::atomic<bool>* cut_ = nullptr;
  SplashHook splash_;
  FamilyHook family_;

  int hunkCount_ = 0;
  int currentHunk_ = 0;
  int lastHunk_ = 0;
  std::uint32_t runningOffset_ = 0;
  std::array<std::uint32_t, kMaxHunks + 2> offsets_{};
  std::array<std::uint16_t, kMaxHunks + 2> sizes_{};
  std::array<std::uint8_t, kMaxTables + 1> tableHunks_{};
  int tableCount_ = 0;
  std::array<TextKindEntry, kMaxTextKind + 1> texts_{};
  // Hunk 2 is never tracked and never purged.
  std::vector<std::uint8_t> hunk2_;
  std::uint64_t startEpoch_ = 0;
  std::uint32_t purgesAtStart_ = 0;
};

}  // namespace orvelt
