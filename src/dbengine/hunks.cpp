/*
 * Turns the database file into numbered hunks in memory. ReadDatabase takes the sizes from the
 * header's directory, and LoadNextHunk walks hunks 1 to N + 1 in file order, adding up the sizes
 * to get each offset. The first ten are loaded at once and sent by Dispatch, on their tag word, to
 * the family hook or the text registry; later ones only get an offset and, except for the end
 * record, a table number, and LoadHunk reads them when asked. Attach must come first, and Start
 * before another file is read, as the table count is reset only there.
 */
#include "dbengine/hunks.h"

#include <algorithm>

namespace orvelt {

namespace {

constexpr std::size_t kTagOffset = 2;
constexpr std::size_t kTextCountOffset = 4;
constexpr std::size_t kFirstText = 6;
constexpr std::size_t kMinimumHunk = 4;

// Text kind of a tag, 0 when the tag registers nothing.
int StringTableKind(std::uint16_t tag) {
  switch (tag & 3) {
    case 0:
      return 9;
    case 1:
      return 13;
    case 2:
      return 14;
    default:
      return 0;  // subtype 3 has no kind: kept, not registered
  }
}

int CompressedKind(std::uint16_t tag) {
  // Tag 0x45 gives kind 6; subtypes 2, 3 and 4 give 0 and stay unregistered.
  switch (tag & 7) {
    case 0:
      return 3;
    case 1:
      return 4;
    case 5:
      return 6;
    case 6:
      return 5;
    case 7:
      return 17;
    default:
      return 0;
  }
}

}  // namespace

HunkStore::HunkStore(Fatal& fatal, BlockTable& blocks)
    : fatal_(fatal), blocks_(blocks), purgesAtStart_(blocks.Purges()) {}

void HunkStore::Start() {
  // Past every epoch given before, whether or not the block table was
  // started again too: nothing kept of the last file matches.
  startEpoch_ = Epoch() + 1;
  // Must follow the line above, which still needs the old base: at start epoch 5 with 3 purges
  // since, the new epoch is 9. Rebased first, it would be 6, a value already given after the first
  // of those purges.
  purgesAtStart_ = blocks_.Purges();
  for (int h = 0; h < BlockTable::kHunkFlags; ++h) blocks_.SetLoaded(h, false);
  hunkCount_ = 0;
  currentHunk_ = 0;
  lastHunk_ = 0;
  runningOffset_ = 0;
  offsets_.fill(0);
  sizes_.fill(0);
  tableHunks_.fill(0);
  tableCount_ = 0;
  for (TextKindEntry& entry : texts_) entry = TextKindEntry{};
  hunk2_.clear();
}

bool HunkStore::ReadFully(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (file_ == nullptr) return buffer.empty();
  std::int64_t got = file_->ReadAt(offset, buffer);
  // A failing device is the platform's I/O failure; a short read is ours.
  if (got < 0) fatal_.PlatformFailure(ReadFailureCode(*file_, got));
  // Blocks are not zero-filled before a read: what it did not fill is zeroed here.
  if (got < static_cast<std::int64_t>(buffer.size())) {
    std::fill(buffer.begin() + got, buffer.end(), std::uint8_t{0});
  }
  return got == static_cast<std::int64_t>(buffer.size());
}

std::uint8_t* HunkStore::ReadBlock(int h, std::uint32_t offset, std::uint16_t size) {
  const BlockTable::HunkPlace place = blocks_.AllocHunkBlock(
      size, static_cast<std::uint8_t>(h),
      [&] { return file_ != nullptr ? file_->MapAt(offset, size) : nullptr; });
  if (!place.mapped && !ReadFully(offset, std::span<std::uint8_t>(place.bytes, size))) {
    fatal_.FatalError(kShortHunkRead);
  }
  return place.bytes;
}

void HunkStore::ReadDatabase() {
  if (file_ == nullptr) fatal_.FatalError(kShortHunkRead);
  std::vector<std::uint8_t> header(kHeaderBytes);
  std::int64_t got = file_->ReadAt(0, header);
  if (got < 0) fatal_.PlatformFailure(ReadFailureCode(*file_, got));
  // Only the bytes that really came count; a short file must not leave
  // the directory or the picture in unread memory.
  HunkView view(header.data(), static_cast<std::size_t>(got));
  if (!view.Holds(kDirectoryStart, 6)) fatal_.FatalError(kShortHunkRead);

  std::uint32_t directoryLength = view.Word(kDirectoryStart);
  runningOffset_ = kDirectoryStart + directoryLength;  // 32-bit: no wrap
  // Hunk 1 starts at this same offset, so the picture is the front of hunk 1, used here early and
  // read again by LoadNextHunk.
  std::uint32_t picture = runningOffset_;

  int n = view.Word(kDirectoryStart + 4);
  // 64 hunks is the most that fits: the end record then takes index 65, the last one in the
  // arrays.
  if (n + 1 > kMaxHunks + 1) fatal_.FatalError(kTooManyHunks);
  if (!view.Holds(kDirectoryStart + 6, 2u * static_cast<std::size_t>(n)))
    fatal_.FatalError(kShortHunkRead);
  hunkCount_ = n;
  // Entry 0 is no hunk, so HunkSize(0) answers with the hunk count.
  sizes_[0] = static_cast<std::uint16_t>(n);
  for (int i = 1; i <= n; ++i)
    sizes_[i] = view.Word(kDirectoryStart + 4 + 2u * static_cast<std::size_t>(i));
  sizes_[n + 1] = kEndRecordSize;

  // The splash is drawn from this one read, so the picture must lie in it.
  std::uint16_t pictureLength = view.Word(picture);
  if (!view.Holds(picture, 2) || !view.Holds(picture, pictureLength))
    fatal_.FatalError(kShortHunkRead);
  if (splash_) splash_(std::span<const std::uint8_t>(header.data() + picture, pictureLength));
  header.clear();
  header.shrink_to_fit();

  // LoadNextHunk steps the number before using it, so the last round handles hunk N + 1, the end
  // record.
  currentHunk_ = 0;
  while (currentHunk_ <= hunkCount_) LoadNextHunk();
}

void HunkStore::LoadNextHunk() {
  int h = ++currentHunk_;
  lastHunk_ = h;
  offsets_[h] = runningOffset_;
  std::uint16_t size = sizes_[h];
  // Every hunk, the end record included, must lie inside the file.
  if (static_cast<std::uint64_t>(runningOffset_) + size > file_->Size())
    fatal_.FatalError(kShortHunkRead);
  bool endRecord = h == hunkCount_ + 1;
  // Table numbers follow on from the resident hunks: hunk 11 is table 1, and hunk 64 would be
  // table 54, the limit.
  if (h > kResidentHunks && !endRecord) {
    if (++tableCount_ > kMaxTables) fatal_.FatalError(kTooManyTables);
    tableHunks_[tableCount_] = static_cast<std::uint8_t>(h);
  }
  HunkView bytes;
  if (h <= kResidentHunks) {
    if (h == kFamilyHunk) {
      hunk2_.assign(size, 0);
      if (!ReadFully(runningOffset_, hunk2_)) fatal_.FatalError(kShortHunkRead);
      bytes = HunkView(hunk2_.data(), hunk2_.size());
    } else {
      bytes = HunkView(ReadBlock(h, runningOffset_, size), size);
    }
    // Set for hunk 2 as well, though it has no tracked block; LoadHunk answers for it before
    // looking at this flag.
    blocks_.SetLoaded(h, true);
  }
  runningOffset_ += size;
  // With fewer than ten hunks the end record comes through here too, and its tag must then pass
  // Dispatch.
  if (h <= kResidentHunks) Dispatch(h, bytes);
}

void HunkStore::CutShort() { fatal_.FatalError(kShortHunkRead); }

// A bad tag in hunk 7 gives code 1700, along with the tag's low four bits.
void HunkStore::BadHunk(std::uint16_t tag, int h) { fatal_.HunkError(tag & 15, 100 * h + 1000); }

void HunkStore::Dispatch(int h, HunkView bytes) {
  if (bytes.Size() < kMinimumHunk) fatal_.HunkError(0, 100 * h + 1000);
  std::uint16_t tag = bytes.Word(kTagOffset);
  // Tested first because 0xCB09 also matches the 0xCB00 pattern below, where it would be kept
  // without its hook being run.
  if (tag == kFamilyTag) {
    if (family_) family_(bytes, h);
  } else if ((tag & 0xE0) == 0x80) {
    if (int kind = StringTableKind(tag)) RegisterText(kind, h, bytes, tag, false);
  } else if ((tag & 0xE0) == 0x40) {
    if (int kind = CompressedKind(tag)) RegisterText(kind, h, bytes, tag, true);
  } else if ((tag & 0xE0) == 0x20 || (tag & 0xFFF0) == 0xCB00) {
    // kept in memory, nothing to register
  } else {
    BadHunk(tag, h);
  }
}

// Walks the texts one by one, since only a text's own length tells where the next begins. The
// index is built aside and stored once every text has passed, so a later hunk of the same kind
// replaces an earlier one.
void HunkStore::RegisterText(int kind, int h, HunkView bytes, std::uint16_t tag, bool compressed) {
  if (bytes.Size() < kFirstText) BadHunk(tag, h);
  std::uint16_t count = bytes.Word(kTextCountOffset);
  TextKindEntry entry;
  entry.hunk = h;
  entry.count = count;
  entry.index.reserve(static_cast<std::size_t>(count) + 1);
  entry.index.push_back(count);
  // Every text must end inside its hunk; positions in 32 bits.
  std::uint32_t offset = kFirstText;
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (compressed) {
      if (!bytes.Holds(offset, 2)) BadHunk(tag, h);
      std::uint32_t tokens = bytes.Word(offset);
      // A text at offset 6 with 5 tokens ends at 6 + 2 + 10 = 18, where the next one starts.
      std::uint64_t end = offset + 2 + 2ull * tokens;
      if (end > bytes.Size()) BadHunk(tag, h);
      // Halving loses nothing: offsets start at 6 and grow by even steps, so 6 is stored as 3 and
      // 18 as 9.
      entry.index.push_back(static_cast<std::uint16_t>(offset / 2));
      offset = static_cast<std::uint32_t>(end);
    } else {
      if (!bytes.Holds(offset, 1)) BadHunk(tag, h);
      std::uint32_t end = offset + 1 + bytes.Byte(offset);
      if (end > bytes.Size()) BadHunk(tag, h);
      entry.index.push_back(static_cast<std::uint16_t>(offset));
      offset = end;
    }
  }
  texts_[kind] = std::move(entry);
}

HunkBlock HunkStore::LoadHunk(int h) {
  CheckNotCut();
  // The end record counts as hunk N + 1 and may be asked for; hunk 0 may not.
  if (h < 1 || h > hunkCount_ + 1) fatal_.FatalError(kShortHunkRead);
  lastHunk_ = h;
  if (h == kFamilyHunk) return HunkBlock{hunk2_.data(), hunk2_.size()};
  if (blocks_.Loaded(h))
    return HunkBlock{blocks_.FindBlock(static_cast<std::uint8_t>(h)), sizes_[h]};
  std::uint16_t size = sizes_[h];
  std::uint8_t* block = ReadBlock(h, offsets_[h], size);
  blocks_.SetLoaded(h, true);
  return HunkBlock{block, size};
}

HunkBlock HunkStore::Hunk(int h) { return LoadHunk(h); }

bool HunkStore::Loaded(int h) const {
  if (h < 0 || h > kMaxHunks + 1) return false;
  return blocks_.Loaded(h);
}

std::uint32_t HunkStore::HunkOffset(int h) const {
  return h >= 0 && h <= kMaxHunks + 1 ? offsets_[h] : 0;
}

std::uint16_t HunkStore::HunkSize(int h) const {
  return h >= 0 && h <= kMaxHunks + 1 ? sizes_[h] : 0;
}

int HunkStore::TableHunk(int t) const { return t >= 1 && t <= tableCount_ ? tableHunks_[t] : 0; }

const TextKindEntry& HunkStore::TextKind(int kind) const {
  // Static because a reference to it is handed out.
  static const TextKindEntry kNone{};
  return kind >= 0 && kind <= kMaxTextKind ? texts_[kind] : kNone;
}

}  // namespace orvelt
