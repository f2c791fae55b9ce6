/*
 * Builds the JSON answers to the queries: one number's record, searches through part numbers and
 * competitors' numbers, and lists of families and tables. The functions read through the
 * database's selected table, so within each loop the call that selects a table has to come before
 * the calls that take only a row or an entry. Searches take table 0 to mean every table, and their
 * results stay in table order. They do not check a table number themselves; NoSuchTable gives the
 * message for a bad one.
 */
#include "cli/query_answers.h"

#include "cli/query_output.h"
#include "cli/query_records.h"

namespace orvelt::cli {

namespace {
constexpr int kMaxXrefMatches = 1000;  // the viewer lists no more
}  // namespace

// Joins two views of the number: the device page, when there is one, and the lookup record. A
// number that is not found gives the record's fields alone.
nlohmann::json LookupRecord(QueryDatabase& db, PartRecords& records, const std::string& typed) {
  const PartRecord record = records.Build(typed);
  nlohmann::json j = nlohmann::json::object();
  // BuildDevicePage gets a row but no table, so nothing that selects another table may come
  // between Build and this call. Only a match by replacement hands the typed query on to the page.
  if (record.Found()) {
    j = ToJson(BuildDevicePage(db, record.row,
                               record.match == MatchKind::kReplacement ? ToCp437(record.query) : CountedString()));
  }
  const nlohmann::json fields = ToJson(record);
  for (const auto& [key, value] : fields.items()) {
    // The page's own compatibility lines stay; they are the same statements.
    if (!j.contains(key)) j[key] = value;
  }
  // Set last and without the contains check, so it holds whatever the merged fields brought.
  j["found"] = record.Found();
  return j;
}

nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table) {
  nlohmann::json all = nlohmann::json::array();
  const int count = db.Table().TableCountInDatabase();
  // Table 0 runs from 1 to count; table 5 runs from 5 to 5, a single pass.
  for (int t = table != 0 ? table : 1; t <= (table != 0 ? table : count); ++t) {
    // FindInPartNumbers and PartNumber take no table number and rely on table t having been
    // selected by this call, so it stays first.
    const std::string name = TableName(db, t);
    for (int row : FindInPartNumbers(db, text)) {
      all.push_back({{"table", t}, {"tableName", name}, {"row", row}, {"partNumber", PartNumber(db, row)}});
    }
  }
  return all;
}

nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes) {
  nlohmann::json all = nlohmann::json::array();
  const int count = db.Table().TableCountInDatabase();
  for (int t = table != 0 ? table : 1; t <= (table != 0 ? table : count); ++t) {
    db.Table().SelectTable(t);
    if (!IsCrossRefTable(t) || db.Table().CrossRefCount() == 0) continue;
    const std::vector<int> entries = FindInCrossReferences(db, text);
    // Exactly 1000 matches are still listed. From 1001 on, the table adds a note and no records,
    // and the search goes on with the next table.
    if (entries.size() > static_cast<std::size_t>(kMaxXrefMatches)) {
      notes.push_back("table " + std::to_string(t) + ": " + Trim(Displayed(db.Table().GetText(3, 210))) + " " +
                      Trim(Displayed(db.Table().GetText(3, 211))));
      continue;
    }
    const std::string name = TableName(db, t);
    // Loaded once for the table, ahead of the EntryCompatibility calls in the loop.
    LoadCompatibility(db);
    for (int entry : entries) {
      const std::string competitor = CompetitorNumber(db, entry);
      const int row = db.Table().LinkedRow(entry);
      // Row 0 means the entry has no replacement, so no part number is read for it.
      const std::string replacement = row != 0 ? PartNumber(db, row) : std::string();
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
    const std::string name = Trim(Displayed(db.Engine().Tables().FamilyName(f)));
    // The list is complete before TableName is called for its members.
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
    const std::string name = TableName(db, t);
    const int devices = db.Table().RowCount();
    // Only a cross-reference table is asked for its count; the others report 0.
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

// Returns an empty string when the table exists. With five tables, 0 and 6 are both refused, the
// latter as "no table 6 in the database (it has 1 to 5)".
std::string NoSuchTable(QueryDatabase& db, int table) {
  const int count = db.Table().TableCountInDatabase();
  if (table >= 1 && table <= count) return {};
  return "no table " + std::to_string(table) + " in the database (it has 1 to " + std::to_string(count) + ")";
}

}  // namespace orvelt::cli
