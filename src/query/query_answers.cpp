/*
 * Builds the JSON answers for single lookups, part-number and cross-reference searches, and the
 * lists of families and tables. The searches go table by table, through the shared index of
 * numbers when its table count matches the database's, else through the tables themselves. A
 * window picks which matches become records, while total counts on across the tables. TableName
 * also selects the table it names, and many of the reads after it rely on that.
 */
#include "query/query_answers.h"

#include <algorithm>

#include "query/number_index.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {
constexpr int kMaxXrefMatches = 1000;  // the viewer lists no more

// Of the next count matches of a list (numbered from total on), the indexes
// [first, second) that fall inside the window; total counts them.
std::pair<std::size_t, std::size_t> Take(std::size_t count, MatchWindow window,
                                         std::size_t& total) {
  // Held at SIZE_MAX when offset plus limit would wrap, since a wrapped end would lie before the
  // offset and empty the window.
  const std::size_t end =
      window.limit > SIZE_MAX - window.offset ? SIZE_MAX : window.offset + window.limit;
  const std::size_t first = total;
  // Counted before the window is applied, so matches outside it are in the total too.
  total += count;
  // With 10 matches before, 5 now, offset 12 and limit 2, the overlap is 12 to 14, returned as [2,
  // 4) within this list. No overlap gives [0, 0).
  const std::size_t from = std::max(first, window.offset), to = std::min(total, end);
  return from < to ? std::pair{from - first, to - first} : std::pair<std::size_t, std::size_t>{};
}
}  // namespace

bool WriteLookupRecord(JsonOut& out, QueryDatabase& db, PartRecords& records,
                       const std::string& typed) {
  // Build leaves the table layer on the device found, and the page is built from that state, so
  // nothing may select another table in between.
  const PartRecord r = records.Build(typed);
  const bool found = r.Found();
  DevicePageRecord page;
  if (found)
    page = BuildDevicePage(db, r.row,
                           r.match == MatchKind::kReplacement ? ToCp437(r.query) : CountedString());
  // The keys of both records in sorted order; where both have a key, the page's value stays.
  std::vector<KeyedValue> values;
  values.reserve(24);
  if (found) AddFields(PageFields(), page, values);
  AddFields(PartFields(), r, values);
  values.emplace_back("found", found);
  WriteObject(out, std::move(values));
  return found;
}

nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table) {
  std::size_t total = 0;
  return SearchRecords(db, text, table, MatchWindow{}, total);
}

// Table 0 searches every table. The search goes on after the window is full, because total must
// cover all of them.
nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table,
                             MatchWindow window, std::size_t& total) {
  nlohmann::json all = nlohmann::json::array();
  total = 0;
  // record runs only for rows inside the window, so the others cost no name or number reads.
  auto keep = [&](const std::vector<int>& rows, auto&& record) {
    const auto [from, to] = Take(rows.size(), window, total);
    for (std::size_t i = from; i < to; ++i) all.push_back(record(rows[i]));
  };
  const int count = db.Table().TableCountInDatabase();
  if (const NumberIndex* index = db.SharedNumberIndex();
      index != nullptr && index->TableCount() == count) {
    std::vector<int> rows;
    // Both bounds follow the same choice: table 3 runs from 3 to 3, table 0 from 1 to count.
    for (int t = table != 0 ? table : 1; t <= (table != 0 ? table : count); ++t) {
      rows.clear();
      index->FindInParts(t, text, rows);
      keep(rows, [&](int row) -> nlohmann::json {
        return {{"table", t},
                {"tableName", std::string(index->TableName(t))},
                {"row", row},
                {"partNumber", index->PartNumber(t, row)}};
      });
    }
    return all;
  }
  for (int t = table != 0 ? table : 1; t <= (table != 0 ? table : count); ++t) {
    // Has to come before the search: it selects table t, which FindInPartNumbers and PartNumber
    // then read without being told a table.
    const std::string name = TableName(db, t);
    keep(FindInPartNumbers(db, text), [&](int row) -> nlohmann::json {
      return {{"table", t}, {"tableName", name}, {"row", row}, {"partNumber", PartNumber(db, row)}};
    });
  }
  return all;
}

nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes) {
  std::size_t total = 0;
  return XrefRecords(db, text, table, notes, MatchWindow{}, total);
}

// Matches come from the index or the tables, but the compatibility words are read from the
// selected table either way. A table with too many matches adds a note instead of records.
nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes, MatchWindow window,
                           std::size_t& total) {
  nlohmann::json all = nlohmann::json::array();
  total = 0;
  const int count = db.Table().TableCountInDatabase();
  const NumberIndex* index = db.SharedNumberIndex();
  // An index that counts other tables than the database does not describe it; null switches every
  // later choice to the tables.
  if (index != nullptr && index->TableCount() != count) index = nullptr;
  std::vector<int> entries;
  for (int t = table != 0 ? table : 1; t <= (table != 0 ? table : count); ++t) {
    if (index != nullptr) {
      // Only a table with matches is read.
      entries.clear();
      if (IsCrossRefTable(t) && !text.empty()) index->FindInCrossRefs(t, text, entries);
      if (entries.empty()) continue;
      // The index has given the entries, yet the message texts and compatibility below still need
      // this table selected.
      db.Table().SelectTable(t);
    } else {
      db.Table().SelectTable(t);
      if (!IsCrossRefTable(t) || db.Table().CrossRefCount() == 0) continue;
      entries = FindInCrossReferences(db, text);
    }
    // Exactly 1000 matches are still listed. From 1001 on the table gives only the note, and its
    // matches are missing from total as well.
    if (entries.size() > static_cast<std::size_t>(kMaxXrefMatches)) {
      notes.push_back("table " + std::to_string(t) + ": " +
                      TrimSpaces(Displayed(db.Table().GetText(3, 210))) + " " +
                      TrimSpaces(Displayed(db.Table().GetText(3, 211))));
      continue;
    }
    const auto [from, to] = Take(entries.size(), window, total);
    // Leaves before the name and compatibility are loaded, so a table outside the window costs no
    // more than its count.
    if (from == to) continue;
    const std::string name = TableName(db, t);
    LoadCompatibility(db);
    for (std::size_t i = from; i < to; ++i) {
      const int entry = entries[i];
      const std::string competitor(index != nullptr ? std::string(index->CompetitorNumber(t, entry))
                                                    : CompetitorNumber(db, entry));
      const int row = index != nullptr ? index->LinkedRow(t, entry) : db.Table().LinkedRow(entry);
      // Row 0 means the entry leads to no device; it is still listed, with an empty replacement.
      const std::string replacement = row == 0           ? std::string()
                                      : index != nullptr ? std::string(index->PartNumber(t, row))
                                                         : PartNumber(db, row);
      const Compatibility c = EntryCompatibility(db, entry);
      all.push_back({{"table", t},
                     {"tableName", name},
                     {"competitor", competitor},
                     {"replacement", replacement},
                     {"row", row},
                     {"pin", c.pin},
                     {"electrical", c.electrical},
                     {"remark", c.remark},
                     {"compatibility", c.lines}});
    }
  }
  return all;
}

nlohmann::json FamilyRecords(QueryDatabase& db) {
  nlohmann::json all = nlohmann::json::array();
  const int count = db.Engine().Tables().FamilyCount();
  for (int f = 1; f <= count; ++f) {
    const std::string name = TrimSpaces(Displayed(db.Engine().Tables().FamilyName(f)));
    // Taken as a list of its own before the loop, in which TableName selects one table after
    // another.
    const std::vector<int> tables = FamilyTables(db, f);
    nlohmann::json named = nlohmann::json::array();
    for (int t : tables) named.push_back({{"table", t}, {"name", TableName(db, t)}});
    all.push_back({{"family", f}, {"name", name}, {"tables", named}});
  }
  return all;
}

nlohmann::json TableRecords(QueryDatabase& db) {
  nlohmann::json all = nlohmann::json::array();
  const int count = db.Table().TableCountInDatabase();
  for (int t = 1; t <= count; ++t) {
    // Selects table t as well, so the row and cross-reference counts below belong to it; read
    // earlier, they would be the previous table's.
    const std::string name = TableName(db, t);
    const int devices = db.Table().RowCount();
    const int xrefs = IsCrossRefTable(t) ? db.Table().CrossRefCount() : 0;
    all.push_back({{"table", t},
                   {"name", name},
                   {"devices", devices},
                   {"crossReferences", xrefs},
                   {"category", IsCategoryTable(t)},
                   {"crossReferenceTable", IsCrossRefTable(t)}});
  }
  return all;
}

// An empty text means the table exists. Table 0 gets the message too, so a caller that uses 0 for
// all tables must not ask here with it.
std::string NoSuchTable(QueryDatabase& db, int table) {
  const int count = db.Table().TableCountInDatabase();
  if (table >= 1 && table <= count) return {};
  return "no table " + std::to_string(table) + " in the database (it has 1 to " +
         std::to_string(count) + ")";
}

}  // namespace orvelt::query
