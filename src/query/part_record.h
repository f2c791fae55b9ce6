// The answer for one typed part number, as the bill-of-materials, lookup and
// web commands give it: how it matched, the maker's device, its table and
// family, the compatibility of the pair, the price, and the closest numbers
// when nothing matched exactly.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "query/closest_match.h"
#include "query/query_database.h"
#include "query/record_fields.h"

namespace orvelt::query {

enum class MatchKind {
  kMaker,        // the maker's own number
  kReplacement,  // a competitor's number with a replacement
  kSuggested,    // no exact match; closest candidates given
  kNotFound,
  kNoReplacement,  // a competitor's number that leads to no device
  kEmpty,          // nothing typed
};
std::string_view MatchName(MatchKind kind);

struct Suggestion {
  std::string number;       // as the database holds it
  std::string replacement;  // the maker's device for it; a maker's number stands for itself
  int table = 0;
  MatchRule rule = MatchRule::kPunctuation;
  std::string reason;
};

struct PartRecord {
  std::string typed;  // as given
  std::string query;  // what was looked up: trimmed, upper case
  MatchKind match = MatchKind::kEmpty;
  std::string orveltPart;
  int table = 0;  // 0: none
  int row = 0;
  std::string tableName;
  std::string family;
  std::string pin, electrical, remark;     // the compatibility words of a replacement
  std::vector<std::string> compatibility;  // the statements, as the device page shows them
  std::string price100;
  std::vector<Suggestion> suggestions;

  // An exact hit: the lookup found a device.
  bool Found() const { return match == MatchKind::kMaker || match == MatchKind::kReplacement; }
};

// The lookup's form of a typed number: tabs and CRs as spaces, trimmed,
// letters in upper case.
std::string NormalisedNumber(const std::string& typed);

class PartRecords {
 public:
  // startTable: where the lookup starts, as the part-number search's table.
  // The candidate index is the one the database shares (several engines of
  // a server share one), else built at the first miss.
  explicit PartRecords(QueryDatabase& db, int startTable = 1);
  ~PartRecords();
  PartRecords(const PartRecords&) = delete;
  PartRecords& operator=(const PartRecords&) = delete;

  // Runs inside QueryDatabase::Run. After an exact hit the table layer is
  // left on the device, as the lookup leaves it, so that its page can be
  // built next (BuildDevicePage). rankMisses false: a miss is only not
  // found, without the candidate index (for output that shows no more).
  PartRecord Build(const std::string& typed, bool rankMisses = true);
  // The candidate index, built on first use.
  const ClosestMatchIndex& Index();
  // Only where the lookup finds typed: the row, the table layer left on its
  // table (as Build leaves it), 0 for none. Runs inside QueryDatabase::Run.
  int FindRow(const std::string& typed);
  bool IndexBuilt() const { return index_ != nullptr; }

 private:
  // Drops what was read of files opened before the database's last Open.
  void DropStale();
  // The lookup answered from the index of numbers: the row (the table
  // layer left on it as the walk leaves it), 0 for none, -1 when the index
  // cannot say (damaged, or not what the data hold).
  int FindFromIndex(const NumberIndex& index, const CountedString& text);
  // The index when it answers, else the walk; 0 for none.
  int Locate(const CountedString& text);
  const std::string& CachedTableName(int table);
  const std::string& FamilyOf(int table);
  void FillDevice(PartRecord& r, int row);

  QueryDatabase& db_;
  int startTable_;
  std::shared_ptr<const ClosestMatchIndex> index_;
  std::vector<std::string> tableNames_;
  std::vector<bool> tableNamed_;
  std::vector<std::string> families_;  // by table, read once
  std::vector<ExactNumber> found_;
  bool familiesRead_ = false;
  std::uint64_t epoch_ = 0;  // the database's OpenEpoch of what is kept
};

// The record's fields: typed, query (the input's, no CSV column of its
// own), match, orvelt_part, table, table_name, family, pin, electrical,
// compatibility (the statement lines), price_100, suggestions. Every form
// of a record below is made from them.
std::span<const Field<PartRecord>> PartFields();
// A suggestion's: number, replacement, table, rule, reason.
std::span<const Field<Suggestion>> SuggestionFields();

nlohmann::json ToJson(const PartRecord& record);
// CSV columns after the input's own, and a record's cells for them;
// compatibility lines joined by a space, suggestions by "; ".
const std::vector<std::string>& RecordColumns();
std::vector<std::string> RecordCells(const PartRecord& record);
// The same into cells, whose strings keep their room from line to line.
void RecordCells(const PartRecord& record, std::vector<std::string>& cells);
// "74HC00 -> OV74HC00N (without N (plastic DIP))".
std::string SuggestionText(const Suggestion& s);

}  // namespace orvelt::query
