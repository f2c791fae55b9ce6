#include "query/query_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/failure_words.h"
#include "core/regular_file.h"
#include "dbengine/byte_source.h"
#include "platform/program_ended.h"
#include "query/data_set_files.h"
#include "query/number_index.h"
#include "query/part_record.h"
#include "query/query_output.h"
#include "startup/base_name.h"

namespace orvelt::query {

namespace {

// Why a data file cannot serve, or empty when it can be read.
std::string Unreadable(const std::string& path) {
  const OpenedFile file = OpenRegularFile(path);
  if (file.fd < 0) return (file.error == EINVAL ? "" : "cannot open: ") + file.why;
  close(file.fd);
  if (file.size == 0) return "the file is empty";
  return {};
}

}  // namespace

// Passes reads on and remembers which file was read last and whether that
// read failed or came up short, so that a failure names the right file.
class QueryDatabase::WatchedSource final : public ByteSource {
 public:
  WatchedSource(std::unique_ptr<ByteSource> inner, std::string path, ReadWatch& watch)
      : inner_(std::move(inner)), path_(std::move(path)), watch_(watch) {}
  std::uint64_t Size() const override { return inner_->Size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    const std::int64_t got = inner_->ReadAt(offset, buffer);
    watch_.file = path_;
    watch_.problem.clear();
    if (got < 0) {
      const int error = inner_->LastError();
      watch_.problem =
          std::string("read error: ") + (error != 0 ? std::strerror(error) : "unknown");
    } else if (static_cast<std::uint64_t>(got) < buffer.size()) {
      watch_.problem = "the file is " + std::to_string(inner_->Size()) + " bytes long; a read of " +
                       std::to_string(buffer.size()) + " bytes at byte " + std::to_string(offset) +
                       " came up short";
    }
    return got;
  }
  int LastError() const override { return inner_->LastError(); }
  const std::atomic<bool>* CutFlag() const override { return inner_->CutFlag(); }
  std::uint8_t* MapAt(std::uint64_t offset, std::size_t size) override {
    std::uint8_t* bytes = inner_->MapAt(offset, size);
    // A mapped block is this file's read, whole.
    if (bytes != nullptr) {
      watch_.file = path_;
      watch_.problem.clear();
    }
    return bytes;
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  std::string path_;
  ReadWatch& watch_;
};

// A failure is written on a cleared screen, as the viewer's exit handler
// writes it, so that the message holds nothing of the page behind it.
class QueryDatabase::EndOnCleanScreen final : public EndSteps {
 public:
  explicit EndOnCleanScreen(QueryDatabase& db) : db_(db) {}
  void MouseHide() override {}
  void RestoreVideo() override {
    if (db_.ui_) db_.ui_->screen.RestoreVideo();
  }
  void FreeTrackedBlocks() override {}
  void SaveUserSettings() override {}

 private:
  QueryDatabase& db_;
};

std::string ResolveBaseName(const std::string& dataPath) {
  if (!dataPath.empty()) return BaseNameFromDataPath(dataPath);
  HeadlessPlatform machine(HeadlessOptions{});
  return FindBaseName(machine);
}

QueryDatabase::QueryDatabase() {
  // A fresh settings record, clamped as a first run would clamp it.
  settings_.bytes[UserSettings::kRecordMark] = 2;
  settings_.currentFamily() = 1;
  settings_.displayMode() = 1;
  settings_.printerKind() = 1;
  settings_.colourScheme() = 1;
  settings_.columnSetCode() = 1;
  settings_.textColourKind = 1;

  platform_ = std::make_unique<HeadlessPlatform>(HeadlessOptions{});
  fatal_ = std::make_unique<Fatal>(*platform_);
  fatal_->SetEndReport(&end_);
  endSteps_ = std::make_unique<EndOnCleanScreen>(*this);
  fatal_->Wire(endSteps_.get());
  blocks_ = std::make_unique<BlockTable>(*platform_, *fatal_);
  blocks_->Start();
  engine_ = std::make_unique<DatabaseEngine>(*platform_, *fatal_, *blocks_);
  engine_->Start();
  engine_->GetTexts().SetHeadingWordHook([](int type) { return BuiltInHeadingWord(type); });
  ui_ = std::make_unique<Ui>(*platform_, *fatal_, settings_, engine_->GetTexts());
  ui_->screen.DetectVideo();
  ui_->screen.StartVideo();
  store_ = std::make_unique<EngineTableStore>(engine_->Hunks(), engine_->Tables(),
                                              engine_->GetTexts(), engine_->Values());
  table_ = std::make_unique<CurrentTable>(*store_, *fatal_, settings_, blocks_.get());
  cells_ = std::make_unique<CellFormat>(*table_, facts_);
  results_ = std::make_unique<ResultList>(*table_, blocks_.get());
  criteria_ = std::make_unique<Criteria>(*table_, *cells_, *results_);
  lookup_ = std::make_unique<PartNumberLookup>(*table_, *cells_, *criteria_);
  page_ =
      std::make_unique<DevicePage>(*ui_, *table_, *cells_, *lookup_, engine_->Comments(), printer_);
  category_ = std::make_unique<CategoryScreen>(*ui_, *table_, *blocks_, *lookup_);
}

QueryDatabase::~QueryDatabase() = default;

PartRecords& QueryDatabase::Records(int startTable) {
  std::unique_ptr<PartRecords>& records = records_[startTable];
  if (!records) records = std::make_unique<PartRecords>(*this, startTable);
  return *records;
}

std::uint64_t QueryDatabase::OpenEpoch() const { return engine_->Hunks().StartEpoch(); }

std::map<std::pair<int, int>, QueryDatabase::ColumnNumbers>& QueryDatabase::ColumnNumbersByTable() {
  if (columnNumbersEpoch_ != OpenEpoch()) {
    columnNumbers_.clear();
    columnNumbersEpoch_ = OpenEpoch();
  }
  return columnNumbers_;
}

const std::vector<std::string>& QueryDatabase::CategoryPage() {
  if (categoryEpoch_ != OpenEpoch()) {
    categoryPages_.clear();
    categoryEpoch_ = OpenEpoch();
  }
  const int table = table_->Table();
  const auto known = categoryPages_.find(table);
  if (known != categoryPages_.end()) return known->second;
  std::vector<std::string> page;
  const auto [count, start] = category_->CategoryRange();
  for (int i = 0; i < count; ++i)
    page.push_back(Displayed(table_->GetText(kCategoryTextKind, start + i)));
  return categoryPages_.emplace(table, std::move(page)).first->second;
}

std::string QueryDatabase::ScreenMessage() const {
  // The engine writes its failure on the cleared screen; collect the rows.
  std::istringstream lines(platform_->SnapshotText());
  std::string line, message;
  std::getline(lines, line);  // the snapshot's head line
  while (std::getline(lines, line)) {
    const std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    const std::size_t e = line.find_last_not_of(' ');
    if (!message.empty()) message += " ";
    // Screen columns padded with spaces read as one space in a message.
    for (char c : line.substr(b, e - b + 1)) {
      if (c != ' ' || message.empty() || message.back() != ' ') message += c;
    }
  }
  return message;
}

bool QueryDatabase::Run(const std::function<void()>& step) {
  try {
    // A lookup that ended on a cross reference leaves its link code behind;
    // no later step may show that entry's mark.
    if (table_) table_->SetLinkCode(CurrentTable::kNoLink);
    step();
    return true;
  } catch (const ProgramEnded& end) {
    std::string message;
    if (engine_->Hunks().WasCut()) {
      watch_.file = baseName_ + ".DAT";
      watch_.problem = "the file was cut short while it was being read";
    }
    std::string file = watch_.file.empty() ? baseName_ + ".DAT" : watch_.file;
    // The screen's "ERROR 703 0 0" in words, with the file the code is about.
    if (end_.kind == EndReport::Kind::kError && fatal_->ErrorCode() != kNoCompatibilityMember) {
      if (const FailureCode* known = FindFailureCode(end_.code);
          known != nullptr && known->file != FailureFile::kNone) {
        file = baseName_ + (known->file == FailureFile::kComments ? ".CMT" : ".DAT");
      }
      message = FailureWords(end_.code) + " (error " + std::to_string(end_.code) + ")";
    } else if (end_.kind == EndReport::Kind::kHunk) {
      file = baseName_ + ".DAT";
      message = HunkErrorWords(end_.a, end_.b) + " (error HUNK " + std::to_string(end_.a) + "-" +
                std::to_string(end_.b) + ")";
    } else {
      message = ScreenMessage();
    }
    if (fatal_->ErrorCode() == kNoCompatibilityMember) {
      // Found by name in the comment file's directory long after it was read.
      file = baseName_ + ".CMT";
      message = "no compatibility records for table " + std::to_string(table_->Table()) +
                " (member " + CompatibilityMemberName(table_->Table()) + " is missing; error " +
                std::to_string(kNoCompatibilityMember) + ")";
    } else if (!watch_.problem.empty()) {
      message = message.empty() ? watch_.problem : message + " (" + watch_.problem + ")";
    }
    if (message.empty()) message = "the engine ended with exit code " + std::to_string(end.code);
    error_ = file + ": damaged data: " + message;
    return false;
  }
}

bool QueryDatabase::Open(const std::string& baseName) {
  baseName_ = baseName;
  for (const char* ext : {".DAT", ".CMT"}) {
    const std::string path = baseName + ext;
    const std::string why = Unreadable(path);
    if (!why.empty()) {
      error_ = path + ": " + why;
      return false;
    }
  }
  auto watched = [&](const std::string& path) -> std::unique_ptr<ByteSource> {
    std::unique_ptr<ByteSource> file = FileByteSource::Open(path);
    if (!file) return nullptr;
    return std::make_unique<WatchedSource>(std::move(file), path, watch_);
  };
  return StartUp(watched(baseName + ".DAT"), watched(baseName + ".CMT"));
}

bool QueryDatabase::Open(const DataSetFiles& files) {
  baseName_ = files.BaseName();
  auto watched = [&](int fd, const std::string& path) -> std::unique_ptr<ByteSource> {
    std::unique_ptr<ByteSource> file = FileByteSource::FromDescriptor(fd);
    if (!file) return nullptr;
    return std::make_unique<WatchedSource>(std::move(file), path, watch_);
  };
  return StartUp(watched(files.DatDescriptor(), baseName_ + ".DAT"),
                 watched(files.CmtDescriptor(), baseName_ + ".CMT"));
}

bool QueryDatabase::StartUp(std::unique_ptr<ByteSource> dat, std::unique_ptr<ByteSource> cmt) {
  if (opened_) {
    // Opened again, maybe on other files: everything starts afresh, and
    // the epoch moves, so no cache holds what the last files held.
    error_.clear();
    watch_ = {};
    splash_.clear();
    blocks_->Start();
    engine_->Start();
  }
  opened_ = true;
  // The leading text ends at its end-of-file mark (or a CR LF before it).
  banner_.clear();
  if (dat) {
    std::array<std::uint8_t, 256> lead{};
    const std::int64_t got = dat->ReadAt(0, lead);
    CountedString text;
    for (std::int64_t i = 0;
         i < got && lead[static_cast<std::size_t>(i)] != 0x1A &&
         lead[static_cast<std::size_t>(i)] != '\r' && lead[static_cast<std::size_t>(i)] != '\n';
         ++i)
      text.push_back(static_cast<char>(lead[static_cast<std::size_t>(i)]));
    banner_ = TrimSpaces(Displayed(text));
  }
  engine_->SetSplashHook([this](std::span<const std::uint8_t> picture) {
    splash_.assign(picture.begin(), picture.end());
  });
  return Run([&] {
    engine_->StartUpFrom(baseName_, std::move(dat), std::move(cmt));
    table_->SelectTable(1);
  });
}

}  // namespace orvelt::query
