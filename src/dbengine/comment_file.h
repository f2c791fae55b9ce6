// The comment file: a banner, a directory of named members, then the
// members' bytes. Members are found by name and read from their start, in
// pieces or whole; every read seeks first, so members can be read in turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_string.h"
#include "core/fatal.h"
#include "dbengine/byte_source.h"
#include "platform/platform.h"

namespace orvelt {

inline constexpr int kMemberNotOpenAtOpen = 770;
inline constexpr int kMemberNumberAtOpen = 771;
inline constexpr int kMemberNotOpenAtClose = 772;
inline constexpr int kMemberNumberAtClose = 773;
inline constexpr int kMemberNotOpenAtSize = 774;
inline constexpr int kMemberNumberAtSize = 775;
inline constexpr int kDirectoryTooLarge = 776;
inline constexpr int kDirectoryNoMemory = 777;
inline constexpr int kCommentFileNotOpened = 778;

class CommentFile {
 public:
  static constexpr int kNameLength = 12;
  static constexpr int kEntryBytes = 35;
  static constexpr std::uint32_t kDirectoryLimit = 32750;
  static constexpr int kMemberLimit = 50;
  static constexpr std::uint16_t kLastCountAtOpen = 2048;

  struct Member {
    CountedString name;
    bool open = false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t position = 0;
    std::uint16_t lastCount = 0;
  };

  CommentFile(Platform& platform, Fatal& fatal) : platform_(platform), fatal_(fatal) {}

  void Start();
  // file is nullptr when the comment file could not be opened. The source
  // must stay alive for the run.
  void OpenCommentFile(ByteSource* file);
  // Last member with the name (in capitals), opened; -1 when none.
  int FindMember(std::string_view name);
  void OpenMember(int i);
  std::uint32_t MemberSize(int i);
  // Reads up to n bytes (never more than buffer holds) from the member's
  // position; returns the member bytes delivered.
  std::uint16_t ReadMember(int i, std::span<std::uint8_t> buffer, std::uint16_t n);
  void CloseMember(int i);

  int MemberCount() const { return static_cast<int>(members_.size()); }
  const Member* MemberAt(int i) const;
  std::uint32_t BannerLength() const { return banner_; }

 private:
  Platform& platform_;
  Fatal& fatal_;
  ByteSource* file_ = nullptr;
  bool opened_ = false;
  std::uint32_t banner_ = 0;
  std::vector<Member> members_;
};

}  // namespace orvelt
