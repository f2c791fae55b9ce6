// The database engine as one module: the hunk container, table
// descriptors, texts, value objects and the comment file, started together
// and filled by StartUp from the data file set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/byte_source.h"
#include "dbengine/comment_file.h"
#include "dbengine/hunks.h"
#include "dbengine/table_descriptors.h"
#include "dbengine/texts.h"
#include "dbengine/value_objects.h"
#include "platform/platform.h"

namespace orvelt {

inline constexpr int kWordListMissing = 999;
inline constexpr char kWordListName[] = "SORT.WRD";

class DatabaseEngine {
 public:
  static constexpr std::size_t kMemberBufferBytes = 2048;
  static constexpr std::uint32_t kWordListLimit = 65536;

  DatabaseEngine(Platform& platform, Fatal& fatal, BlockTable& blocks);
  DatabaseEngine(const DatabaseEngine&) = delete;
  DatabaseEngine& operator=(const DatabaseEngine&) = delete;

  // Module start step: text mode 80 x 25 colour, every registry empty.
  void Start();

  // Opens base name + ".DAT" and ".CMT", loads the word list, reads the
  // header and the resident hunks (the splash hook runs as soon as the
  // directory is read).
  void StartUp(const std::string& baseName);
  // The same on sources already opened; nullptr stands for a file that
  // could not be opened.
  void StartUpFrom(std::string_view baseName, std::unique_ptr<ByteSource> database,
                   std::unique_ptr<ByteSource> comments);

  void SetSplashHook(HunkStore::SplashHook hook) { hunks_.SetSplashHook(std::move(hook)); }

  HunkStore& Hunks() { return hunks_; }
  TableDescriptors& Tables() { return tables_; }
  Texts& GetTexts() { return texts_; }
  CommentFile& Comments() { return comments_; }
  ValueObjects& Values() { return values_; }

  // Shorthands for the operations every layer above calls.
  const TableDescriptor& EnsureTable(int t) { return tables_.EnsureTable(t); }
  CountedString GetText(int kind, int number) { return texts_.GetText(kind, number); }

  int WordListMember() const { return wordListMember_; }
  // The buffer the device information page reads its members into.
  std::span<std::uint8_t> MemberBuffer() { return memberBuffer_; }

 private:
  void LoadWordList();
  // The file's source, or nullptr with why noted when it is there but cannot serve.
  std::unique_ptr<ByteSource> OpenNoted(const std::string& path);

  Platform& platform_;
  Fatal& fatal_;
  HunkStore hunks_;
  TableDescriptors tables_;
  Texts texts_;
  CommentFile comments_;
  ValueObjects values_;
  std::unique_ptr<ByteSource> database_;
  std::unique_ptr<ByteSource> commentSource_;
  int wordListMember_ = 0;
  std::array<std::uint8_t, kMemberBufferBytes> memberBuffer_{};
};

}  // namespace orvelt
