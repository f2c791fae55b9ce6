// The data file set opened for the command-line queries: the same engine and
// table layer as the viewer, run on a virtual PC so that a damaged file ends
// in a message instead of the viewer's failure screen.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/database_engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/user_settings.h"
#include "tables/category_screen.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/device_page.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "ui/ui.h"

namespace orvelt::query {

class ClosestMatchIndex;
class DataSetFiles;
class NumberIndex;
class PartRecords;

// What cell texts read of the screen: a colour screen in the first scheme,
// as a fresh settings file gives; header-list mode as the caller sets it.
class QueryScreenFacts final : public ScreenFacts {
 public:
  bool IsMonochrome() override { return false; }
  int ColourScheme() override { return 1; }
  std::uint8_t CurrentAttr() override { return 0x07; }
  bool HeaderListMode() override { return headerListMode; }
  bool headerListMode = false;
};

// Pages are not printed from the command line.
class NoPagePrinter final : public PagePrinter {
 public:
  bool PrinterOk() override { return false; }
  void StartPrintJob() override {}
  void RestoreStatusRow() override {}
  void PrintLine(const CountedString&) override {}
  void PrintByte(std::uint8_t) override {}
};

// The base name the viewer would use: --data PATH, else found from the
// program's own path.
std::string ResolveBaseName(const std::string& dataPath);

class QueryDatabase {
 public:
  QueryDatabase();
  ~QueryDatabase();
  QueryDatabase(const QueryDatabase&) = delete;
  QueryDatabase& operator=(const QueryDatabase&) = delete;

  // Opens BASE.DAT and BASE.CMT; false with Error() naming the file and the
  // problem.
  bool Open(const std::string& baseName);
  // The same on files already open (BaseName() names them in messages).
  bool Open(const DataSetFiles& files);
  // Runs a step over the engine; false when the engine ended the run on
  // damaged data (the message is then in Error()).
  bool Run(const std::function<void()>& step);
  const std::string& Error() const { return error_; }

  DatabaseEngine& Engine() { return *engine_; }
  CurrentTable& Table() { return *table_; }
  CellFormat& Cells() { return *cells_; }
  ResultList& Results() { return *results_; }
  Criteria& GetCriteria() { return *criteria_; }
  PartNumberLookup& Lookup() { return *lookup_; }
  DevicePage& Page() { return *page_; }
  CategoryScreen& Category() { return *category_; }
  Ui& GetUi() { return *ui_; }
  QueryScreenFacts& Facts() { return facts_; }

  // The epoch (HunkStore::StartEpoch) of the files opened last: what is
  // derived from the whole data set is kept while it holds, and an Open
  // (again, on whatever file) moves it.
  std::uint64_t OpenEpoch() const;

  // Engines over the same files (the web server's workers) share one
  // closest-match index instead of each building its own; it is read-only.
  // Given after Open, it holds for that open only.
  void ShareMatchIndex(std::shared_ptr<const ClosestMatchIndex> index) {
    matchIndex_ = std::move(index);
    matchEpoch_ = OpenEpoch();
  }
  const ClosestMatchIndex* SharedMatchIndex() const {
    return matchEpoch_ == OpenEpoch() ? matchIndex_.get() : nullptr;
  }
  // The index of every number (number_index.h) the searches read instead of
  // every table, when the caller opened one; read-only, shared as above.
  void ShareNumberIndex(std::shared_ptr<const NumberIndex> index) {
    numberIndex_ = std::move(index);
    numberEpoch_ = OpenEpoch();
  }
  const NumberIndex* SharedNumberIndex() const {
    return numberEpoch_ == OpenEpoch() ? numberIndex_.get() : nullptr;
  }
  // A record builder kept for the life of this engine, one per start table,
  // so that a server's lookups read table names and families once.
  PartRecords& Records(int startTable);
  // The category page of the current table, a category table, read once
  // per open: it depends on the table alone. Runs inside Run.
  const std::vector<std::string>& CategoryPage();
  // The numbers of a column's value codes, NaN where a code shows none, and
  // whether most of its values are numbers; read once per open and column
  // (query_selection.cpp fills it), as they depend on the files alone.
  struct ColumnNumbers {
    bool numeric = false;
    std::vector<double> byCode;
  };
  std::map<std::pair<int, int>, ColumnNumbers>& ColumnNumbersByTable();
  // The splash picture's bytes as the header held them at Open.
  const std::vector<std::uint8_t>& SplashPicture() const { return splash_; }
  // The line the data file begins with, its edition in the maker's words
  // ("... product database, edition 2.00"), as UTF-8; empty when it has none.
  const std::string& Banner() const { return banner_; }

 private:
  // The file the engine read last, and what went wrong with that read.
  struct ReadWatch {
    std::string file;
    std::string problem;
  };
  class WatchedSource;
  class EndOnCleanScreen;

  std::string ScreenMessage() const;
  bool StartUp(std::unique_ptr<ByteSource> dat, std::unique_ptr<ByteSource> cmt);

  std::string baseName_;
  std::string error_;
  std::vector<std::uint8_t> splash_;
  std::string banner_;
  ReadWatch watch_;
  UserSettings settings_;
  QueryScreenFacts facts_;
  NoPagePrinter printer_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Fatal> fatal_;
  EndReport end_;  // how the engine last ended, for the failure's words
  std::unique_ptr<EndSteps> endSteps_;
  std::unique_ptr<BlockTable> blocks_;
  std::unique_ptr<DatabaseEngine> engine_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<EngineTableStore> store_;
  std::unique_ptr<CurrentTable> table_;
  std::unique_ptr<CellFormat> cells_;
  std::unique_ptr<ResultList> results_;
  std::unique_ptr<Criteria> criteria_;
  std::unique_ptr<PartNumberLookup> lookup_;
  std::unique_ptr<DevicePage> page_;
  std::unique_ptr<CategoryScreen> category_;
  bool opened_ = false;
  std::shared_ptr<const ClosestMatchIndex> matchIndex_;
  std::uint64_t matchEpoch_ = 0;
  std::shared_ptr<const NumberIndex> numberIndex_;
  std::uint64_t numberEpoch_ = 0;
  std::map<int, std::unique_ptr<PartRecords>> records_;
  std::map<int, std::vector<std::string>> categoryPages_;
  std::uint64_t categoryEpoch_ = 0;
  std::map<std::pair<int, int>, ColumnNumbers> columnNumbers_;
  std::uint64_t columnNumbersEpoch_ = 0;
};

}  // namespace orvelt::query
