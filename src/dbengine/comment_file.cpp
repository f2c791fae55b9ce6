/*
 * Parses the directory of the comment file once, then serves its members as separate ranges, each
 * with its own read position. OpenCommentFile skips the banner, reads names and lengths, and lays
 * the members end to end behind the directory. FindMember turns a name into a 1-based number and
 * marks the member open, which OpenMember, MemberSize and CloseMember insist on. ReadMember
 * advances the position, and finding or opening the member again rewinds it.
 */
#include "dbengine/comment_file.h"

#include <array>

namespace orvelt {

namespace {

constexpr std::uint8_t kBannerEnd = 0x1A;
constexpr std::size_t kReadBuffer = 2048;

// Sequential reader through a 2048-byte buffer; the file's end inside the
// banner or the directory takes the platform's read-failure path.
class DirectoryReader {
 public:
  DirectoryReader(ByteSource& file, Fatal& fatal) : file_(file), fatal_(fatal) {}

  std::uint8_t Next() {
    if (at_ == filled_) {
      // offset_ is the file position of the first buffered byte, so the next unread byte lies at
      // offset_ + filled_. offset_ must move by the old fill before filled_ is overwritten: after
      // a full first buffer the second read starts at 2048.
      std::int64_t got = file_.ReadAt(offset_ + filled_, buffer_);
      if (got <= 0) fatal_.PlatformFailure(ReadFailureCode(file_, got));
      offset_ += filled_;
      filled_ = static_cast<std::size_t>(got);
      at_ = 0;
    }
    return buffer_[at_++];
  }
  // Counts the bytes handed out, not those buffered, so it is the position of the next byte Next()
  // will return.
  std::uint64_t Offset() const { return offset_ + at_; }

 private:
  ByteSource& file_;
  Fatal& fatal_;
  std::array<std::uint8_t, kReadBuffer> buffer_{};
  std::uint64_t offset_ = 0;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

void CommentFile::Start() {
  file_ = nullptr;
  opened_ = false;
  banner_ = 0;
  members_.clear();
}

void CommentFile::OpenCommentFile(ByteSource* file) {
  if (file == nullptr) fatal_.FatalMessage("ORVELT.CMT file not found");
  file_ = file;
  DirectoryReader reader(*file, fatal_);
  while (reader.Next() != kBannerEnd) {
  }
  // One more byte follows the end mark and is passed over; the banner length includes both.
  reader.Next();
  banner_ = static_cast<std::uint32_t>(reader.Offset());

  // Length-prefixed numbers: L (0..4), then L bytes, low byte first.
  auto number = [&]() -> std::uint64_t {
    // The bytes 2, 0x34, 0x12 give 0x1234, and a length of 0 gives 0. With at most four bytes the
    // value fits 32 bits, so multiplying the count by the entry size cannot overflow 64.
    int length = reader.Next();
    if (length > 4) fatal_.FatalError(kDirectoryTooLarge);
    std::uint64_t value = 0;
    for (int j = 0; j < length; ++j) value |= static_cast<std::uint64_t>(reader.Next()) << (8 * j);
    return value;
  };

  std::uint64_t count = number();
  // Sized before a single entry is read, in 64 bits.
  // A directory too large to describe is refused as such before memory
  // is measured for it.
  std::uint64_t bytes = count * kEntryBytes;
  // At 35 bytes an entry, 935 members (32725) pass and 936 (32760) are refused. This also bounds
  // the vectors sized from the count below.
  if (bytes > kDirectoryLimit) fatal_.FatalError(kDirectoryTooLarge);
  if (static_cast<std::int64_t>(platform_.LargestFreeBlock()) < static_cast<std::int64_t>(bytes))
    fatal_.FatalError(kDirectoryNoMemory);

  std::vector<Member> members(static_cast<std::size_t>(count));
  std::vector<std::uint64_t> lengths(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    int length = reader.Next();
    // All bytes of the name are consumed although only the first 12 are kept; otherwise the length
    // number behind a long name would be read from the wrong place.
    for (int k = 0; k < length; ++k) {
      auto c = static_cast<char>(reader.Next());
      if (k < kNameLength) members[i].name.push_back(c);
    }
    lengths[i] = number();
  }
  std::uint64_t o = reader.Offset();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // With the directory ending at 100 and lengths 50 and 30, the members are 100..150 and
    // 150..180, the end being exclusive. The sum is made in 64 bits so that it cannot wrap before
    // the check.
    std::uint64_t end = o + lengths[i];
    // Members must lie inside the file.
    if (end > file->Size() || end > UINT32_MAX) fatal_.FatalError(kDirectoryTooLarge);
    members[i].start = static_cast<std::uint32_t>(o);
    members[i].position = static_cast<std::uint32_t>(o);
    members[i].end = static_cast<std::uint32_t>(end);
    o = end;
  }
  members_ = std::move(members);
  opened_ = true;
}

const CommentFile::Member* CommentFile::MemberAt(int i) const {
  if (i < 1 || i > MemberCount()) return nullptr;
  return &members_[static_cast<std::size_t>(i) - 1];
}

int CommentFile::FindMember(std::string_view name) {
  if (!opened_) fatal_.FatalError(kCommentFileNotOpened);
  std::string wanted(name.substr(0, kMaxTextLength));
  // Only the wanted name is turned to capitals, and only its ASCII letters; the stored name is
  // compared as it stands.
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = MemberCount(); i >= 1; --i) {
    Member& m = members_[static_cast<std::size_t>(i) - 1];
    if (m.name == wanted) {
      m.open = true;
      m.position = m.start;
      m.lastCount = kLastCountAtOpen;
      return i;
    }
  }
  return -1;
}

// Rewinds a member that FindMember has already marked open; it does not set the mark itself.
void CommentFile::OpenMember(int i) {
  if (i < 1 || i > MemberCount()) fatal_.FatalError(kMemberNumberAtOpen);
  Member& m = members_[static_cast<std::size_t>(i) - 1];
  if (!m.open) fatal_.FatalError(kMemberNotOpenAtOpen);
  m.position = m.start;
  m.lastCount = kLastCountAtOpen;
}

std::uint32_t CommentFile::MemberSize(int i) {
  // A number outside 1..50 is a bad number, while one within 50 but beyond the directory counts as
  // not open: with three members, 60 gives 775 and 7 gives 774. CloseMember draws the same line.
  if (i < 1 || i > kMemberLimit) fatal_.FatalError(kMemberNumberAtSize);
  const Member* m = MemberAt(i);
  if (m == nullptr || !m->open) fatal_.FatalError(kMemberNotOpenAtSize);
  return m->end - m->start;
}

std::uint16_t CommentFile::ReadMember(int i, std::span<std::uint8_t> buffer, std::uint16_t n) {
  // Not a number of this directory: nothing to deliver.
  if (i < 1 || i > MemberCount() || file_ == nullptr) return 0;
  Member& m = members_[static_cast<std::size_t>(i) - 1];
  std::uint16_t delivered = 0;
  if (m.position < m.end) {
    std::size_t want = n < buffer.size() ? n : buffer.size();
    // The read is not cut at the member's end, only the count is. At position 90 with end 100 and
    // n 32, up to 32 bytes land in the buffer but 10 are reported, so callers must use no more
    // than the returned count.
    std::int64_t got = file_->ReadAt(m.position, buffer.first(want));
    if (got < 0) fatal_.PlatformFailure(ReadFailureCode(*file_, got));
    std::uint64_t before = m.position;
    std::uint64_t after = before + static_cast<std::uint64_t>(got);
    delivered = static_cast<std::uint16_t>(after > m.end ? m.end - before : after - before);
    m.position = static_cast<std::uint32_t>(after > m.end ? m.end : after);
  }
  m.lastCount = delivered;
  return delivered;
}

void CommentFile::CloseMember(int i) {
  if (i < 1 || i > kMemberLimit) fatal_.FatalError(kMemberNumberAtClose);
  Member* m = i <= MemberCount() ? &members_[static_cast<std::size_t>(i) - 1] : nullptr;
  if (m == nullptr || !m->open) fatal_.FatalError(kMemberNotOpenAtClose);
  m->open = false;
}

}  // namespace orvelt
