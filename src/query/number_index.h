// Every part and competitor number of a data set, read once and kept apart
// from the data files, so that a search over all tables scans one buffer
// instead of decoding every table again. Derived from ORVELT.DAT and
// ORVELT.CMT, never a change to them: written beside them by `orvelt build`
// (BASE.IDX), else into the user's cache on first use, else kept in memory.
// A stored index is checked before it is used: its version, the data set it
// was made from, a checksum of its bytes and every offset in it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/byte_source.h"
#include "query/closest_match.h"

namespace orvelt::query {

class QueryDatabase;

// What tells one data set from another without reading all of it: the
// sizes and change times of both files and a checksum of the data file's
// header and hunk directory and of the comment file's first bytes.
struct DataSetIdentity {
  std::uint64_t datSize = 0, cmtSize = 0;
  std::int64_t datChanged = 0, cmtChanged = 0;  // ns since the epoch
  std::uint64_t directorySum = 0;

  // nullopt with why when a file cannot be read.
  static std::optional<DataSetIdentity> Of(const std::string& baseName, std::string& why);
  // The cache file's name: the identity as 16 hex digits.
  std::string Key() const;
  bool operator==(const DataSetIdentity&) const = default;
};

// A 64-bit checksum of bytes (not cryptographic: it finds damage).
std::uint64_t Checksum(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0);

// How much of a stored index is checked when it opens: all of it (a
// process that searches every number, or serves many questions), or only
// the header and the checksum of each page, each page checked when it is
// first read (a lookup reads a few pages of it); or, for a search, all but
// the closest-match part, which is checked whole when it is first used.
enum class IndexChecks { kAll, kSearches, kAsRead };

class NumberIndex final : public StoredBytesCheck {
 public:
  static constexpr std::uint32_t kVersion = 4;

  ~NumberIndex() override;
  NumberIndex(const NumberIndex&) = delete;
  NumberIndex& operator=(const NumberIndex&) = delete;

  // One pass over every table of the open data set; runs inside
  // QueryDatabase::Run.
  static std::shared_ptr<NumberIndex> Build(QueryDatabase& db);
  // The stored form, for the data set `identity`.
  std::string Serialise(const DataSetIdentity& identity) const;
  // A stored form read back (copied); nullptr with why when it is of
  // another version or data set, or damaged in any way.
  static std::shared_ptr<NumberIndex> FromBytes(std::span<const std::uint8_t> bytes,
                                                const DataSetIdentity& expected, std::string& why,
                                                IndexChecks checks = IndexChecks::kAll);
  // The same on a stored file, mapped rather than read; nullptr with why
  // empty when there is no such file.
  static std::shared_ptr<NumberIndex> FromFile(const std::string& path,
                                               const DataSetIdentity& expected, std::string& why,
                                               IndexChecks checks = IndexChecks::kAll);
  // Trigram postings of the part numbers, in memory, so that a search of a
  // text of three characters or more reads only the numbers holding its
  // rarest trigram instead of every number: for a process that answers
  // many searches (the server), built once before the index is shared.
  void BuildPostings();

  // Every number in text order, so that the numbers beginning with a text
  // are found by a binary search: for a process that suggests numbers as
  // they are typed (the server), built once before the index is shared.
  void BuildPrefixOrder();
  struct Suggestion {
    std::string_view number;  // as printed
    bool competitor = false;
    int table = 0;
    int row = 0;  // the maker's row; for a competitor's number its entry
  };
  // The numbers that begin with prefix (as stored: upper case, code page
  // 437), each text once (a maker's number before a competitor's, then the
  // lowest table), in text order, at most limit; none for an empty prefix
  // or before BuildPrefixOrder.
  void Suggest(std::string_view prefix, std::size_t limit, std::vector<Suggestion>& out) const;

  int TableCount() const { return static_cast<int>(tableCount_); }
  // Of table t, 1..TableCount().
  std::string_view TableName(int t) const;
  int RowCount(int t) const;
  int CrossRefCount(int t) const;
  // Rows whose part number (spaces at the ends left out) contains text, in
  // row order; none for an empty text.
  void FindInParts(int t, std::string_view text, std::vector<int>& rows) const;
  // Cross-reference entries whose number contains text, in entry order.
  void FindInCrossRefs(int t, std::string_view text, std::vector<int>& entries) const;
  // The numbers as the commands print them (code page 437 as UTF-8, spaces
  // at the ends left out).
  std::string_view PartNumber(int t, int row) const;
  std::string_view CompetitorNumber(int t, int entry) const;
  int LinkedRow(int t, int entry) const;

  // Whether every list is in the order the lookup's binary searches need
  // (strictly ascending, no two alike), every number unpadded, in upper
  // case and held by the closest-match index: then FindExact answers what
  // the walk over the tables answers.
  bool AnswersLookups() const { return answersLookups_ && !Damaged(); }
  // Every entry whose number is exactly `number` (code page 437, letters
  // upper case), in table order; false when a page read fails its check
  // (the index is then damaged and answers nothing more).
  bool FindExact(std::string_view number, std::vector<ExactNumber>& found) const;
  // The closest-match index stored in it, checked whole the first time;
  // nullptr when it is damaged.
  const ClosestMatchIndex* Matches() const;
  // Bytes of the mapped form, checked against their page checksums the
  // first time they are read.
  bool Sound(const void* bytes, std::size_t size) const override;
  // Damaged pages, or the file cut short under its map (what it no longer
  // holds then reads as zeros).
  bool Damaged() const {
    return damaged_.load(std::memory_order_relaxed) ||
           (file_ != nullptr && file_->CutFlag()->load(std::memory_order_relaxed));
  }
  // "PATH: its contents are damaged (checksum); not used" once a read
  // failed its check, else empty.
  std::string Problem() const;

 private:
  NumberIndex() = default;
  // A list of texts back to back, each followed by a NUL, where each starts
  // (one more start than texts: the end), and the printed forms of the few
  // whose printed form is not the text with its end spaces left out.
  struct Texts {
    std::uint32_t count = 0;
    const std::uint8_t* starts = nullptr;
    std::string_view bytes;
    std::uint32_t shownCount = 0;
    const std::uint8_t* shownIndex = nullptr;  // ascending
    const std::uint8_t* shownStarts = nullptr;
    std::string_view shownBytes;
    std::uint32_t Start(std::uint32_t i) const;
    std::string_view At(std::uint32_t i) const;
    std::string_view Shown(std::uint32_t i) const;
  };
  // Reads the stored form in storage_ (or the map); false with why.
  bool Parse(const DataSetIdentity& expected, IndexChecks checks, std::string& why);
  bool CheckPages(std::size_t first, std::size_t end) const;
  std::uint32_t Field(int t, int k) const;  // of the table list
  static void Find(const Texts& texts, std::uint32_t first, std::uint32_t end,
                   std::string_view text, std::vector<int>& found);

  // The stored form: owned, or a map of the file.
  std::string storage_;
  std::unique_ptr<FileByteSource> file_;
  std::span<const std::uint8_t> bytes_;
  std::string path_;
  std::span<const std::uint8_t> body_;
  const std::uint8_t* pageSums_ = nullptr;
  std::size_t pageCount_ = 0;
  // A bit a page, set once the page matched its checksum.
  std::unique_ptr<std::atomic<std::uint64_t>[]> checked_;
  mutable std::atomic<bool> damaged_{false};
  bool answersLookups_ = false;
  std::unique_ptr<ClosestMatchIndex> matches_;
  mutable std::once_flag matchesOnce_;
  mutable bool matchesSound_ = false;

  std::uint32_t tableCount_ = 0;
  const std::uint8_t* tables_ = nullptr;  // four words a table
  std::string_view names_;
  Texts parts_, xrefs_;
  const std::uint8_t* linked_ = nullptr;

  // Numbers (of the global list) holding each trigram, ascending; trigram
  // keys_[k] has ids_[starts_[k], starts_[k + 1]).
  struct Postings {
    std::vector<std::uint32_t> keys, starts, ids;
  };
  std::unique_ptr<Postings> postings_;
  // Part numbers (their place in the global list) and competitor numbers
  // (the part count plus theirs), by text.
  std::vector<std::uint32_t> prefixOrder_;
  std::string_view TextOf(std::uint32_t id) const;
};

// Where a command finds the index of the data set at baseName (open in db):
// BASE.IDX beside it, else the cache ($XDG_CACHE_HOME/orvelt, default
// ~/.cache/orvelt), else built now and written to the cache (atomically),
// else kept in memory only. A stored index that fails its checks is named
// in notes and built again. Runs the engine: call it outside
// QueryDatabase::Run; nullptr when the data set cannot be read (db's
// Error() says why). With IndexChecks::kAsRead (a lookup, which needs no
// index) none is made that could not be kept in the cache: nullptr with
// db's Error() empty. The searches need one opened with kAll.
std::shared_ptr<NumberIndex> OpenNumberIndex(QueryDatabase& db, const std::string& baseName,
                                             std::vector<std::string>& notes,
                                             IndexChecks checks = IndexChecks::kAll);
// The cache directory, empty when neither XDG_CACHE_HOME nor HOME is set.
std::string IndexCacheDirectory();
// Writes the index of the data set beside it as BASE.IDX (atomically);
// false with why.
bool WriteIndexBeside(const NumberIndex& index, const std::string& baseName, std::string& why);

}  // namespace orvelt::query
