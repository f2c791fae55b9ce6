/*
 * Turns one typed part number into a PartRecord and describes that record as fields for JSON and
 * CSV. The text is normalised, then looked up in the shared index of numbers, with the walk over
 * the tables as fallback; row 0 is a miss, which may then be ranked against the candidate index.
 * These steps work through the database's one current table, so each read depends on which table
 * was bound last. Table names, families and a candidate index built here are kept between calls
 * and dropped when the database's open epoch changes.
 */
#include "query/part_record.h"

#include <charconv>

#include "query/number_index.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "text/text_rules.h"

namespace orvelt::query {

namespace {
constexpr std::size_t kMaxSuggestions = 3;
}  // namespace

std::string_view MatchName(MatchKind kind) {
  switch (kind) {
    case MatchKind::kMaker:
      return "maker";
    case MatchKind::kReplacement:
      return "replacement";
    case MatchKind::kSuggested:
      return "suggested";
    case MatchKind::kNotFound:
      return "not-found";
    case MatchKind::kNoReplacement:
      return "no-replacement";
    case MatchKind::kEmpty:
      return "empty";
  }
  // Reached only by a value outside the enumerators. Without a default case a compiler can warn
  // about a kind that has no name yet.
  return "";
}

// Line ends and tabs become spaces before the trim, so that it can take them off the ends:
// "\tbc547\r\n" gives "BC547". One inside the number stays as a space.
std::string NormalisedNumber(const std::string& typed) {
  std::string line = typed;
  for (char& c : line) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return Upper(TrimSpaces(line));
}

PartRecords::PartRecords(QueryDatabase& db, int startTable) : db_(db), startTable_(startTable) {}
PartRecords::~PartRecords() = default;

// Runs at the start of each method that hands out a kept value. References returned before a
// reopen are dead after it.
void PartRecords::DropStale() {
  if (epoch_ == db_.OpenEpoch()) return;
  index_.reset();
  tableNames_.clear();
  tableNamed_.clear();
  families_.clear();
  // Must go back to false along with the clearing of families_, else FamilyOf would answer with an
  // empty name for every table.
  familiesRead_ = false;
  epoch_ = db_.OpenEpoch();
}

// Takes the first there is: the database's shared index, one built here earlier, the one stored
// with the numbers. Building is the last resort. index_ stays null in the first and third case,
// which is how Build recognises a stored index by its address.
const ClosestMatchIndex& PartRecords::Index() {
  DropStale();
  if (const ClosestMatchIndex* shared = db_.SharedMatchIndex()) return *shared;
  if (index_) return *index_;
  // The one stored in the index of numbers, else built from every table.
  if (const NumberIndex* numbers = db_.SharedNumberIndex()) {
    if (const ClosestMatchIndex* stored = numbers->Matches()) return *stored;
  }
  index_ = std::make_shared<const ClosestMatchIndex>(db_);
  return *index_;
}

// Collects the entries that hold the number, picks the one the walk would have stopped at, then
// checks it against the tables. It may return -1 with another table already bound; Locate puts
// that right before it walks.
int PartRecords::FindFromIndex(const NumberIndex& index, const CountedString& text) {
  std::string number(text);
  for (char& c : number) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!index.FindExact(number, found_)) return -1;
  CurrentTable& table = db_.Table();
  const int t0 = startTable_;
  const int last = table.TableCountInDatabase();
  // The walk's order: the start table's own numbers, its cross references,
  // the other tables' own numbers in table order, then the cross references
  // of the last table and of the others in table order. found_ is in table
  // order, a table's own numbers before its cross references.
  const ExactNumber* hit = nullptr;
  bool crossRef = false;
  // No break here or in the next loop: of several fitting entries in the start table, the last in
  // found_ is taken. The loop over the other tables stops at its first.
  for (const ExactNumber& n : found_) {
    if (n.table == t0 && !n.competitor) hit = &n;
  }
  if (hit == nullptr) {
    for (const ExactNumber& n : found_) {
      // An entry of the start table that leads to no device is passed over, so that a maker's own
      // number in another table can still answer.
      if (n.table == t0 && n.competitor && n.linkedRow != 0) hit = &n, crossRef = true;
    }
  }
  if (hit == nullptr) {
    for (const ExactNumber& n : found_) {
      if (!n.competitor && n.table != t0) {
        hit = &n;
        break;
      }
    }
  }
  if (hit == nullptr) {
    const ExactNumber* first = nullptr;
    for (const ExactNumber& n : found_) {
      // The first entry stands unless the last table has one. With five tables, entries in 3 and 5
      // give 5, while entries in 2 and 4 give 2.
      if (n.competitor && (first == nullptr || n.table == last)) first = &n;
    }
    // The first competitor's entry the walk meets decides, with or without a device.
    if (first == nullptr || first->linkedRow == 0) return 0;
    hit = first;
    crossRef = true;
  }
  PartNumberLookup& lookup = db_.Lookup();
  table.SetLinkCode(CurrentTable::kNoLink);
  table.BindTable(hit->table);
  // For a maker's own number the entry is the row itself; a cross reference is exchanged for its
  // linked row below.
  int row = hit->number;
  // The data decide: the entry must hold the number where the index says.
  const CountedString stored = crossRef ? db_.Cells().CrossRefPartNumberUncached(hit->number)
                                        : db_.Cells().RowPartNumberUncached(hit->number);
  // An entry past the table's count or with another text means the index does not fit the data: -1
  // sends Locate to the walk, where 0 would report a miss.
  if ((crossRef ? hit->number > table.CrossRefCount() : hit->number > table.RowCount()) ||
      CompareTexts(stored, text) != 0)
    return -1;
  if (crossRef) {
    row = table.LinkedRow(hit->number);
    // The table's link must agree with the index, or the answer would name another device.
    if (row != hit->linkedRow) return -1;
    // Build reads this entry back through LastComparedEntry to fetch the compatibility, so it has
    // to be set as the walk would set it.
    lookup.SetLastCompared(hit->table, hit->number);
  }
  lookup.SetMatchedByCrossRef(crossRef);
  // The walk lays out the columns when it finds a number; this path has to do the same before
  // cells of the row are read.
  table.ComputeColumnLayout();
  return row;
}

// Read on first use. The separate flag lets an empty name count as read. The reference holds until
// a higher table number makes the vector grow, so callers copy it at once.
const std::string& PartRecords::CachedTableName(int table) {
  DropStale();
  if (tableNames_.size() <= static_cast<std::size_t>(table)) {
    tableNames_.resize(static_cast<std::size_t>(table) + 1);
    tableNamed_.resize(static_cast<std::size_t>(table) + 1, false);
  }
  if (!tableNamed_[static_cast<std::size_t>(table)]) {
    // The current table's heading is read without selecting it again.
    tableNames_[static_cast<std::size_t>(table)] =
        db_.Table().Table() == table ? TrimSpaces(Displayed(db_.Table().HeadingText(1, 0)))
                                     : TableName(db_, table);
    tableNamed_[static_cast<std::size_t>(table)] = true;
  }
  return tableNames_[static_cast<std::size_t>(table)];
}

const std::string& PartRecords::FamilyOf(int table) {
  DropStale();
  // One pass over all families fills the whole list, as the data go from family to table and not
  // back.
  if (!familiesRead_) {
    familiesRead_ = true;
    CurrentTable& t = db_.Table();
    const int count = db_.Engine().Tables().FamilyCount();
    for (int f = 1; f <= count; ++f) {
      t.LoadFamilyTables(f);
      for (int i = 1; i <= t.FamilyTableCount(); ++i) {
        const auto at = static_cast<std::size_t>(t.FamilyTable(i));
        // Families may list tables in any order, so the list grows to the highest number met.
        // Tables in no family keep an empty name.
        if (families_.size() <= at) families_.resize(at + 1);
        // A table listed by two families goes with the first, as the menu lists it first.
        if (families_[at].empty())
          families_[at] = TrimSpaces(Displayed(db_.Engine().Tables().FamilyName(f)));
      }
    }
  }
  static const std::string kNone;
  return static_cast<std::size_t>(table) < families_.size()
             ? families_[static_cast<std::size_t>(table)]
             : kNone;
}

// The row belongs to the current table, so this has to follow Locate with no other table bound in
// between.
void PartRecords::FillDevice(PartRecord& r, int row) {
  r.table = db_.Table().Table();
  r.row = row;
  r.orveltPart = PartNumber(db_, row);
  r.tableName = CachedTableName(r.table);
  r.family = FamilyOf(r.table);
  r.price100 = PriceCell(db_, row);
}

// Returns the row with the table layer on its table, or 0. The index may decline with -1, and then
// the walk decides.
int PartRecords::Locate(const CountedString& text) {
  PartNumberLookup& lookup = db_.Lookup();
  // The flag outlives a lookup that matched on the maker's own number.
  lookup.SetMatchedByCrossRef(false);
  // The lookup lays the columns out itself once it has found the number.
  db_.Table().BindTable(startTable_);
  int row = -1;
  if (const NumberIndex* index = db_.SharedNumberIndex(); index && index->AnswersLookups()) {
    row = FindFromIndex(*index, text);
    // Its file cut short while this was read: the walk answers instead.
    if (index->Damaged()) row = -1;
  }
  if (row < 0) {
    // No index, or one that does not answer this: the walk over the tables.
    db_.Table().BindTable(startTable_);
    lookup.SetMatchedByCrossRef(false);
    row = lookup.FindPartNumber(text);
  }
  return row;
}

int PartRecords::FindRow(const std::string& typed) {
  const std::string query = NormalisedNumber(typed);
  return query.empty() ? 0 : Locate(ToCp437(query));
}

// Empty text returns the default kEmpty without a lookup. A hit leaves the device's table bound,
// while a miss goes back to the start table.
PartRecord PartRecords::Build(const std::string& typed, bool rankMisses) {
  PartRecord r;
  r.typed = typed;
  r.query = NormalisedNumber(typed);
  if (r.query.empty()) return r;
  const CountedString text = ToCp437(r.query);
  PartNumberLookup& lookup = db_.Lookup();
  const int row = Locate(text);
  if (row != 0) {
    // Flag and entry describe the latest lookup, so they are read straight after Locate, before
    // other calls use the table layer.
    const bool crossRef = lookup.MatchedByCrossRef();
    const int entry = lookup.LastComparedEntry();
    r.match = crossRef ? MatchKind::kReplacement : MatchKind::kMaker;
    FillDevice(r, row);
    if (crossRef && LoadCompatibility(db_)) {
      const Compatibility c = EntryCompatibility(db_, entry);
      r.pin = c.pin;
      r.electrical = c.electrical;
      r.remark = c.remark;
      r.compatibility = c.lines;
    }
    return r;
  }
  // Without ranking, a competitor's number that leads to no device is also reported as kNotFound,
  // since only the candidate index tells the two apart.
  if (!rankMisses) {
    r.match = MatchKind::kNotFound;
    db_.Table().BindTable(startTable_);
    return r;
  }

  std::vector<Candidate> dead, closest;
  // Sets both lists anew, so a second run fully replaces the first. Closest numbers are sought
  // only when the number is not a known one without a replacement.
  auto rank = [&](const ClosestMatchIndex& index) {
    dead = index.WithoutReplacement(text);
    closest = dead.empty() ? index.Closest(text, kMaxSuggestions) : std::vector<Candidate>();
  };
  const ClosestMatchIndex& first = Index();
  rank(first);
  const NumberIndex* numbers = db_.SharedNumberIndex();
  // Neither built here nor shared by the database: this ranking came from the index of numbers,
  // whose file can turn out damaged during the read.
  const bool stored = &first != index_.get() && &first != db_.SharedMatchIndex();
  // The stored ranking's file was cut short while it was read: rank again
  // over the one built from the tables.
  if (stored && numbers != nullptr && numbers->Damaged()) rank(Index());
  if (!dead.empty()) {
    r.match = MatchKind::kNoReplacement;
    r.table = dead.front().table;
    r.tableName = CachedTableName(r.table);
    r.family = FamilyOf(r.table);
  } else {
    for (const Candidate& c : closest) {
      // PartNumber reads a row of the current table, and each candidate may lie in a different
      // one.
      db_.Table().BindTable(c.table);
      Suggestion s;
      s.number = TrimSpaces(Displayed(c.text));
      s.replacement = PartNumber(db_, c.linkedRow);
      s.table = c.table;
      s.rule = c.rule;
      s.reason = c.reason;
      r.suggestions.push_back(std::move(s));
    }
    r.match = r.suggestions.empty() ? MatchKind::kNotFound : MatchKind::kSuggested;
  }
  db_.Table().BindTable(startTable_);
  return r;
}

namespace {

using PartField = Field<PartRecord>;
// The order here is the order of the CSV columns. The record's row and remark have no entry and so
// appear in neither form. The two lists are passed as pointers into the record, which must outlive
// the value.
const PartField kPartFields[] = {
    {"typed", [](const PartRecord& r) -> FieldValue { return r.typed; }, nullptr, false},
    {"query", [](const PartRecord& r) -> FieldValue { return r.query; }, nullptr, false},
    {"match", [](const PartRecord& r) -> FieldValue { return MatchName(r.match); }},
    {"orvelt_part", [](const PartRecord& r) -> FieldValue { return r.orveltPart; }},
    {"table",
     [](const PartRecord& r) -> FieldValue {
       // Table 0 stands for none and is given as no value instead of a number.
       return r.table != 0 ? std::optional<int>(r.table) : std::nullopt;
     }},
    {"table_name", [](const PartRecord& r) -> FieldValue { return r.tableName; }},
    {"family", [](const PartRecord& r) -> FieldValue { return r.family; }},
    {"pin", [](const PartRecord& r) -> FieldValue { return r.pin; }},
    {"electrical", [](const PartRecord& r) -> FieldValue { return r.electrical; }},
    {"compatibility", [](const PartRecord& r) -> FieldValue { return &r.compatibility; }},
    {"price_100", [](const PartRecord& r) -> FieldValue { return r.price100; }},
    {"suggestions", [](const PartRecord& r) -> FieldValue { return &r.suggestions; }},
};

const Field<Suggestion> kSuggestionFields[] = {
    {"number", [](const Suggestion& s) -> FieldValue { return s.number; }},
    {"replacement", [](const Suggestion& s) -> FieldValue { return s.replacement; }},
    {"table", [](const Suggestion& s) -> FieldValue { return s.table; }},
    {"rule", [](const Suggestion& s) -> FieldValue { return RuleName(s.rule); }},
    {"reason", [](const Suggestion& s) -> FieldValue { return s.reason; }},
};

}  // namespace

std::span<const Field<PartRecord>> PartFields() { return kPartFields; }
std::span<const Field<Suggestion>> SuggestionFields() { return kSuggestionFields; }

nlohmann::json ToJson(const PartRecord& r) { return ToJsonObject(PartFields(), r); }

const std::vector<std::string>& RecordColumns() {
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> columns;
    for (const PartField& f : kPartFields)
      if (f.column) columns.emplace_back(f.key);
    return columns;
  }();
  return kColumns;
}

// The arrow is left out when the replacement is empty or equals the number, so a maker's own
// number is shown once, followed by the reason.
std::string SuggestionText(const Suggestion& s) {
  const std::string target = s.replacement.empty() || s.replacement == s.number
                                 ? s.number
                                 : s.number + " -> " + s.replacement;
  return target + " (" + s.reason + ")";
}

// Skips the same fields as RecordColumns, which keeps cells and headings in step and i within the
// size set here.
void RecordCells(const PartRecord& r, std::vector<std::string>& cells) {
  cells.resize(RecordColumns().size());
  std::size_t i = 0;
  for (const PartField& f : kPartFields)
    if (f.column) ValueCell(cells[i++], f.value(r));
}

std::vector<std::string> RecordCells(const PartRecord& r) {
  std::vector<std::string> cells;
  RecordCells(r, cells);
  return cells;
}

}  // namespace orvelt::query
