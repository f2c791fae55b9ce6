/*
 * Decodes an open database into one ExportModel held in memory, so that writing it out afterwards
 * needs no more reads. BuildExportModel goes through the families, then each table with its
 * headings, rows, footnotes and cross references, then the numbered texts. The cell and heading
 * helpers get no table number: they work on the table selected last, so SelectTable has to come
 * before them for each table. Text from the database passes through query::Displayed before it is
 * stored as a name, footnote or text.
 */
#include "cli/export_model.h"

#include <algorithm>
#include <set>

#include "dbengine/texts.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::cli {

namespace {

// Kinds that hold no numbered texts of their own: the compression
// dictionary, the heading store and the built-in heading words.
bool InternalKind(int kind) {
  return kind == kDictionaryKind || kind == kHeadingKind || kind == 10 || kind == 11;
}
constexpr int kHighestKind = 17;

std::string HeadingOf(query::QueryDatabase& db, int column) { return ColumnName(db, column); }

constexpr int kPriceColumn = 7;
constexpr int kFootnoteColumn = 9;

// A row's footnote references are byte pairs, a column and a letter; they
// are written as "HEADING=LETTERS" per column, in the order the columns
// first stand, as the page shows them after each value.
std::string FootnoteReferences(query::QueryDatabase& db, const CountedString& pairs) {
  // For the pairs (4, a), (7, a), (4, b) this list becomes 4 with "ab" and 7 with "a", which is
  // written as "H4=ab, H7=a" when H4 and H7 are the headings.
  std::vector<std::pair<int, std::string>> columns;
  // The bound i + 1 leaves out an odd byte at the end; an empty cell gives an empty string.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    // Without the cast a byte above 127 would turn negative where char is signed.
    const int column = static_cast<unsigned char>(pairs[i]);
    if (column < 1 || column > CurrentTable::kMaxColumns) continue;
    const std::string letter = query::Displayed(CountedString(1, pairs[i + 1]));
    auto same = std::find_if(columns.begin(), columns.end(),
                             [&](const auto& c) { return c.first == column; });
    if (same != columns.end())
      same->second += letter;
    else
      columns.emplace_back(column, letter);
  }
  std::string text;
  for (const auto& [column, letters] : columns) {
    text += (text.empty() ? "" : ", ") + HeadingOf(db, column) + "=" + letters;
  }
  return text;
}

// A cell as the screens show it, without footnote marks: prices with their
// two decimals, footnote references decoded.
std::string ExportCell(query::QueryDatabase& db, int row, int column) {
  const CountedString text = db.Cells().CellText(row, column);
  // This has to come before the general conversion: the first byte of a pair is a column number
  // and must not be translated as a character.
  if (column == kFootnoteColumn) return FootnoteReferences(db, text);
  if (column == kPriceColumn) return PriceCell(db, row);
  return TrimSpaces(query::Displayed(text));
}

}  // namespace

ExportModel BuildExportModel(query::QueryDatabase& db) {
  ExportModel m;
  CurrentTable& t = db.Table();
  auto& descriptors = db.Engine().Tables();
  for (int f = 1; f <= descriptors.FamilyCount(); ++f) {
    ExportFamily family{f, TrimSpaces(query::Displayed(descriptors.FamilyName(f))), {}};
    family.tables = FamilyTables(db, f);
    m.families.push_back(family);
  }

  const int tableCount = t.TableCountInDatabase();
  for (int number = 1; number <= tableCount; ++number) {
    t.SelectTable(number);
    ExportTable table;
    table.number = number;
    table.name = TrimSpaces(query::Displayed(t.HeadingText(1, 0)));
    table.category = IsCategoryTable(number);
    table.crossReferenceTable = IsCrossRefTable(number);
    // Columns 1 and 2 are pieces of the part number that column 3 spells whole.
    std::set<std::string> used{"row", "part_number"};
    for (int c = 3; c <= t.ColumnCount(); ++c) {
      ExportColumn column{c, HeadingOf(db, c), {}};
      // Filled in before IdentifierFrom is called, so a column without a heading gets its name
      // from the same substitute, such as "Column 5".
      if (column.heading.empty()) column.heading = "Column " + std::to_string(c);
      std::string id = c == 3 ? "part_number_text" : IdentifierFrom(column.heading, c);
      std::string unique = id;
      // Three columns with the id "vcc" become "vcc", "vcc_2" and "vcc_3". The names "row" and
      // "part_number" are taken from the start, so no column can collide with them.
      for (int k = 2; used.count(unique) != 0; ++k) unique = id + "_" + std::to_string(k);
      used.insert(unique);
      column.name = unique;
      table.columns.push_back(column);
    }
    const int rows = t.RowCount();
    for (int r = 1; r <= rows; ++r) {
      // The cells run parallel to table.columns, so cells[0] belongs to column 3 of the database.
      ExportRow row{r, PartNumber(db, r), {}};
      for (const auto& column : table.columns)
        row.cells.push_back(ExportCell(db, r, column.column));
      table.rows.push_back(std::move(row));
    }
    for (int i = 1; i <= t.FootnoteCount(); ++i) {
      const std::string text = TrimSpaces(query::Displayed(t.HeadingText(0, i)));
      // An empty footnote is left out, but its letter is not given to the next: with the second
      // one empty, the others are still 'a' and 'c'.
      if (!text.empty())
        m.footnotes.push_back({number, std::string(1, static_cast<char>('a' + i - 1)), text});
    }
    // The compatibility data is loaded once per table, before its entries are read. When that
    // fails, the table itself is still exported, without cross references.
    if (table.crossReferenceTable && LoadCompatibility(db)) {
      const int entries = t.CrossRefCount();
      for (int e = 1; e <= entries; ++e) {
        ExportCrossRef x;
        x.table = number;
        x.entry = e;
        x.competitor = CompetitorNumber(db, e);
        x.row = t.LinkedRow(e);
        if (x.row != 0) x.replacement = PartNumber(db, x.row);
        const query::Compatibility c = EntryCompatibility(db, e);
        x.pin = c.pin;
        x.electrical = c.electrical;
        x.remark = c.remark;
        for (const auto& line : c.lines)
          x.compatibility += (x.compatibility.empty() ? "" : " ") + line;
        m.crossReferences.push_back(std::move(x));
      }
    }
    m.tables.push_back(std::move(table));
  }

  for (int kind = 1; kind <= kHighestKind; ++kind) {
    if (InternalKind(kind)) continue;
    const int count = db.Engine().GetTexts().TextCount(kind);
    // Empty texts are kept too, so kind and n name the same text here as in the database.
    for (int n = 1; n <= count; ++n)
      m.texts.push_back({kind, n, query::Displayed(db.Engine().GetText(kind, n))});
  }
  return m;
}

}  // namespace orvelt::cli
