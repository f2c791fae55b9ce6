/*
 * Runs a database engine on a headless platform and turns a ProgramEnded exception into a message
 * that, where it can, names the file and the place at fault. Reset builds the platform, the Fatal
 * object, the block table and the engine, each on the ones before it. Open then hands the engine
 * two in-memory files inside Run, which catches the exception and stores the text. The wrapped
 * sources and the failure text share one flag telling which file was read last.
 */
#include "dbbuild/engine_session.h"

#include <sstream>

#include "core/failure_words.h"
#include "dbengine/byte_source.h"
#include "platform/program_ended.h"

namespace orvelt::dbbuild {

namespace {

// Notes which of the two files was read last, so that a read that ends
// the engine blames the right one.
class NotedSource final : public ByteSource {
 public:
  NotedSource(std::unique_ptr<ByteSource> inner, bool comments, bool& commentsReadLast)
      : inner_(std::move(inner)), comments_(comments), commentsReadLast_(commentsReadLast) {}
  std::uint64_t Size() const override { return inner_->Size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Set before the read is passed on, so the flag is already right if the read does not return
    // normally.
    commentsReadLast_ = comments_;
    return inner_->ReadAt(offset, buffer);
  }
  int LastError() const override { return inner_->LastError(); }
  std::uint8_t* MapAt(std::uint64_t offset, std::size_t size) override {
    commentsReadLast_ = comments_;
    return inner_->MapAt(offset, size);
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  bool comments_;
  // Refers to the session's own flag, which must outlive this source.
  bool& commentsReadLast_;
};

}  // namespace

EngineSession::EngineSession(std::string name) : name_(std::move(name)) { Reset(); }
EngineSession::~EngineSession() = default;

void EngineSession::Reset() {
  // Torn down in the reverse of the building order, since each object was built on the ones
  // released after it.
  engine_.reset();
  blocks_.reset();
  fatal_.reset();
  platform_.reset();
  HeadlessOptions options;
  platform_ = std::make_unique<HeadlessPlatform>(options);
  fatal_ = std::make_unique<Fatal>(*platform_);
  end_ = EndReport{};
  end_.baseName = name_;
  fatal_->SetEndReport(&end_);
  blocks_ = std::make_unique<BlockTable>(*platform_, *fatal_);
  blocks_->Start();
  engine_ = std::make_unique<DatabaseEngine>(*platform_, *fatal_, *blocks_);
  engine_->Start();
}

std::string EngineSession::ScreenMessage() const {
  // The failure text is written on the cleared screen; collect its rows.
  std::istringstream lines(platform_->SnapshotText());
  std::string line, message;
  std::getline(lines, line);  // the snapshot's own head line
  while (std::getline(lines, line)) {
    // Blank rows are skipped and the rest trimmed and joined by one space, so rows "  Bad file"
    // and " stop " give "Bad file stop".
    std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    std::size_t e = line.find_last_not_of(' ');
    if (!message.empty()) message += " ";
    message += line.substr(b, e - b + 1);
  }
  return message;
}

std::string EngineSession::FailureInWords() const {
  std::string line = EndLine(end_);
  // An empty line makes Run fall back to the screen text.
  if (line.empty()) return line;
  const FailureCode* code =
      end_.kind == EndReport::Kind::kError ? FindFailureCode(end_.code) : nullptr;
  const bool readFailure = end_.kind == EndReport::Kind::kPlatform ||
                           (code != nullptr && code->file == FailureFile::kNone);
  // Such failures do not say which file they concern, so the last read decides.
  if (readFailure && commentsReadLast_) return name_ + ".CMT: " + line;
  const bool inDatabase = end_.kind == EndReport::Kind::kHunk ||
                          end_.kind == EndReport::Kind::kPlatform ||
                          (code != nullptr && code->file == FailureFile::kDatabase);
  if (!inDatabase) return line;
  const HunkStore& hunks = engine_->Hunks();
  int hunk = hunks.LastHunk();
  if (end_.kind == EndReport::Kind::kHunk) {
    // A table number above 0 is looked up in the hunk store; otherwise the hunk comes from the
    // error value itself.
    const int table = TableOfHunkError(end_.b);
    hunk = table > 0 ? hunks.TableHunk(table) : HunkOfHunkError(end_.b);
  }
  std::string where = hunk == 0 ? "in the header and hunk directory"
                                : "hunk " + std::to_string(hunk) + " at offset " +
                                      std::to_string(hunks.HunkOffset(hunk));
  // After the file's name: "BASE.DAT, hunk 12 at offset 40960: ...".
  const std::string dat = name_ + ".DAT: ";
  // Drops a leading "BASE.DAT: " so that the file's name does not appear twice.
  if (line.rfind(dat, 0) == 0) line.erase(0, dat.size());
  return name_ + ".DAT, " + where + ": " + line;
}

// Returns false only for ProgramEnded; other exceptions pass through to the caller. The message
// comes from the end report, then the screen, then the exit code, whichever is first to be
// non-empty.
bool EngineSession::Run(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const ProgramEnded& end) {
    failure_ = FailureInWords();
    if (failure_.empty()) failure_ = ScreenMessage();
    if (failure_.empty()) failure_ = "the program ended with exit code " + std::to_string(end.code);
    return false;
  }
}

bool EngineSession::Open(std::vector<std::uint8_t> dat, std::vector<std::uint8_t> cmt) {
  return Run([&] {
    engine_->StartUpFrom(
        name_,
        std::make_unique<NotedSource>(std::make_unique<MemoryByteSource>(std::move(dat)), false,
                                      commentsReadLast_),
        std::make_unique<NotedSource>(std::make_unique<MemoryByteSource>(std::move(cmt)), true,
                                      commentsReadLast_));
  });
}

}  // namespace orvelt::dbbuild
