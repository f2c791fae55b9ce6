/*
 * Ties the engine's parts to one set of data files. StartUp opens the files and StartUpFrom takes
 * sources already open; from there the path is the same: attach the database, find and load the
 * word list from the comment file, then read the hunks. The sources are owned here while the hunk
 * store and the comment file get bare pointers to them, so they must last as long as those parts
 * are in use.
 */
#include "dbengine/database_engine.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/regular_file.h"

namespace orvelt {

DatabaseEngine::DatabaseEngine(Platform& platform, Fatal& fatal, BlockTable& blocks)
    : platform_(platform),
      fatal_(fatal),
      hunks_(fatal, blocks),
      tables_(fatal, hunks_),
      texts_(fatal, hunks_),
      comments_(platform, fatal),
      values_(fatal) {
  // The hook runs inside ReadDatabase, when the family hunk is met; it holds this object's
  // address, so the object must stay where it is.
  hunks_.SetFamilyHook(
      [this](HunkView family, int hunk) { tables_.BuildFamilyIndex(family, hunk); });
}

void DatabaseEngine::Start() {
  platform_.SetVideoMode(kModeColourText);
  hunks_.Start();
  tables_.Start();
  texts_.Start();
  comments_.Start();
  wordListMember_ = 0;
  memberBuffer_.fill(0);
}

void DatabaseEngine::StartUp(const std::string& baseName) {
  std::unique_ptr<ByteSource> database = OpenNoted(baseName + ".DAT");
  // The comment file is opened only once the database file is known to be there.
  std::unique_ptr<ByteSource> comments;
  if (database) comments = OpenNoted(baseName + ".CMT");
  StartUpFrom(baseName, std::move(database), std::move(comments));
}

std::unique_ptr<ByteSource> DatabaseEngine::OpenNoted(const std::string& path) {
  const OpenedFile file = OpenRegularFile(path);
  if (file.fd >= 0) {
    std::unique_ptr<ByteSource> source = FileByteSource::FromDescriptor(file.fd);
    // The source has its own hold on the file, so this descriptor is closed whether or not a
    // source came back.
    close(file.fd);
    return source;
  }
  // The screen says "not found" either way; a file that is there, but a
  // pipe, a device or a directory, is told on the line after it.
  if (file.error != ENOENT) fatal_.NoteFile(path, file.why);
  return nullptr;
}

void DatabaseEngine::StartUpFrom(std::string_view baseName, std::unique_ptr<ByteSource> database,
                                 std::unique_ptr<ByteSource> comments) {
  if (!database) fatal_.FatalMessage(Join(baseName, ".DAT not found"));
  database_ = std::move(database);
  hunks_.Attach(database_.get());

  commentSource_ = std::move(comments);
  comments_.OpenCommentFile(commentSource_.get());

  int member = comments_.FindMember(kWordListName);
  // Index 0 is refused along with -1, since 0 is what wordListMember_ holds before a word list is
  // found.
  if (member <= 0) fatal_.FatalError(kWordListMissing);
  comments_.OpenMember(member);
  wordListMember_ = member;

  LoadWordList();
  hunks_.ReadDatabase();
}

void DatabaseEngine::LoadWordList() {
  std::uint32_t size = comments_.MemberSize(wordListMember_);
  // The count passed below is 16 bits wide: 65535 still fits, while 65536 would be cast to 0.
  if (size >= kWordListLimit) fatal_.FatalError(kWordListMissing);
  std::vector<std::uint8_t> bytes(size);
  std::uint16_t got =
      comments_.ReadMember(wordListMember_, bytes, static_cast<std::uint16_t>(size));
  if (got != size) fatal_.PlatformFailure(kReadPastEnd);
  texts_.LoadWordList(std::move(bytes));
  texts_.BuildWordIndex();
}

}  // namespace orvelt
