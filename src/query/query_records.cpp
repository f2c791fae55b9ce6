/*
 * Reads names, rows, device pages and search hits out of the engine's current table and turns them
 * into UTF-8 records, JSON and plain text lines. Most functions work on whichever table is
 * selected, so the caller selects it first. BuildDevicePage gathers a page into a
 * DevicePageRecord, which PageFields and ToJson or PageText then present without the engine.
 * RowFieldReader does the lighter work of a list, row after row, and keeps values it has already
 * formatted. Both switch headerListMode on in the shared facts while they read cells, and off
 * again afterwards.
 */
#include "query/query_records.h"

#include "query/query_output.h"
#include "tables/text_rules.h"

namespace orvelt::query {

namespace {

std::string LabelName(std::string label) {
  // Takes the leader dots and colon off the end, so "Vgs ..: " becomes "Vgs"; a label made of
  // these characters alone becomes empty.
  while (!label.empty() && (label.back() == '.' || label.back() == ' ' || label.back() == ':'))
    label.pop_back();
  return TrimSpaces(label);
}

// A screen row as text, read back from the cells the page wrote.
std::string ScreenRow(QueryDatabase& db, int row) {
  const CountedString saved = db.GetUi().screen.SaveScreenRow(row);
  CountedString chars;
  // Characters stand at the even positions, each followed by a byte that is not text, so 160 bytes
  // give 80 columns. A last byte without its partner is left out.
  for (std::size_t i = 0; i + 1 < saved.size() && i < 160; i += 2) chars.push_back(saved[i]);
  return TrimSpaces(Displayed(chars));
}

// The page's column order: the part number, then the columns of the grid.
void BuildPageOrder(CurrentTable& table) {
  table.BuildColumnLists();
  table.SetOrderEntry(1, 3);
  const int shown = table.WorkingListCount();
  // The displayed columns move up one place, as the part number has entry 1; the second test keeps
  // the target within kMaxColumns.
  for (int i = 1; i <= shown && i + 1 <= CurrentTable::kMaxColumns; ++i)
    table.CopyDisplayEntry(i, i + 1);
  // Starts at 0 to count the part number too: with 5 columns shown it runs six times.
  for (int i = 0; i <= shown && i < CurrentTable::kMaxColumns; ++i) table.IncrementOrderCount();
}

}  // namespace

std::vector<int> FamilyTables(QueryDatabase& db, int family) {
  CurrentTable& t = db.Table();
  t.LoadFamilyTables(family);
  std::vector<int> tables;
  for (int i = 1; i <= t.FamilyTableCount(); ++i) tables.push_back(t.FamilyTable(i));
  // The numbers are copied out before this loop, so the list no longer depends on the table object
  // when SelectTable is called. Only a number outside 1 to the database's table count is passed to
  // it.
  for (int table : tables) {
    if (table < 1 || table > t.TableCountInDatabase()) t.SelectTable(table);
  }
  return tables;
}

// Leaves the named table selected, so a caller still reading another table must select that one
// again.
std::string TableName(QueryDatabase& db, int table) {
  db.Table().SelectTable(table);
  return TrimSpaces(Displayed(db.Table().HeadingText(1, 0)));
}

std::string ColumnName(QueryDatabase& db, int column) {
  std::string name = LabelName(Displayed(db.Cells().FieldLabel(column)));
  if (name.empty()) name = TrimSpaces(Displayed(db.Table().HeadingText(1, column)));
  return name;
}

std::string PartNumber(QueryDatabase& db, int row) {
  return TrimSpaces(Displayed(db.Cells().CellText(row, 3)));
}

// Only PriceText runs in header-list mode. The mode ends as false whatever it was before, so do
// not call this between the reads of a living RowFieldReader, which needs it on.
std::string PriceCell(QueryDatabase& db, int row) {
  constexpr int kPriceColumn = 7;
  const CountedString text = db.Cells().CellText(row, kPriceColumn);
  db.Facts().headerListMode = true;  // no alignment spaces in front
  const CountedString price = db.Cells().PriceText(text);
  db.Facts().headerListMode = false;
  return TrimSpaces(Displayed(price));
}

std::string CompetitorNumber(QueryDatabase& db, int entry) {
  return TrimSpaces(Displayed(db.Cells().CrossRefPartNumber(entry)));
}

// Sets up a whole reader for a single row; for many rows keep one RowFieldReader, so that the
// column order and labels are built once.
std::vector<std::pair<std::string, std::string>> RowFields(QueryDatabase& db, int row) {
  RowFieldReader reader(db);
  reader.StartRow(row);
  std::vector<std::pair<std::string, std::string>> fields;
  for (std::size_t i = 0; i < reader.Labels().size(); ++i)
    fields.emplace_back(reader.Labels()[i], reader.Value(i));
  return fields;
}

RowFieldReader::RowFieldReader(QueryDatabase& db) : db_(db) {
  CurrentTable& table = db.Table();
  // Rows of a list are no lookup's answer: no cross reference's mark, as the
  // grid clears it before its rows.
  table.SetLinkCode(CurrentTable::kNoLink);
  // Stays on until the destructor, because Value formats cells long after this constructor has
  // returned.
  db.Facts().headerListMode = true;
  db.Cells().BuildFootnotes();
  BuildPageOrder(table);
  for (int i = 1; i <= table.OrderCount(); ++i) {
    columns_.push_back(table.OrderColumn(i));
    const CountedString label = db.Cells().FieldLabel(columns_.back());
    // npos marks a label whose "^" would end the displayed line before its value; SlowValue then
    // takes the long way through FieldLine.
    rawLabelSizes_.push_back(label.find('^') == CountedString::npos ? label.size()
                                                                    : std::string::npos);
    labels_.push_back(Displayed(label));
    names_.push_back(LabelName(labels_.back()));
  }
  byCode_.resize(columns_.size());
}

RowFieldReader::~RowFieldReader() { db_.Facts().headerListMode = false; }

// Call before Value for each row: Value asks for the footnote marks gathered here to decide
// whether a cell may come from the cache.
void RowFieldReader::StartRow(int row) {
  row_ = row;
  db_.Cells().ResetFootnotes();
  db_.Cells().CollectRowFootnotes(row);
}

std::string RowFieldReader::SlowValue(std::size_t i) {
  const int column = columns_[i];
  // The line is the label and the cell: unless the label ends the displayed
  // text early, or the line would be cut, the value is the cell alone.
  if (column != 7 && rawLabelSizes_[i] != std::string::npos) {
    const CountedString cell = db_.Cells().CellTextWithMark(row_, column);
    // The raw sizes count, colour codes included, because the length limit applies to the line
    // before Displayed shortens it.
    if (rawLabelSizes_[i] + cell.size() <= kMaxTextLength) return TrimSpaces(Displayed(cell));
  }
  const std::string line = Displayed(db_.Page().FieldLine(static_cast<int>(i) + 1, row_));
  const std::string& label = labels_[i];
  // The label is cut off only where the line really begins with it; otherwise the whole line is
  // the value.
  return TrimSpaces(line.compare(0, label.size(), label) == 0 ? line.substr(label.size()) : line);
}

// Gives the text of column i, formatted once per value code where the cell has no footnote mark.
// The cache and the column list belong to the table selected at construction, so another table
// needs a new reader. A reference to scratch_ is overwritten by the next value that bypasses the
// cache; copy it to keep it.
const std::string& RowFieldReader::Value(std::size_t i) {
  const int column = columns_[i];
  // The part number takes three codes, and a mark makes the cell the row's own.
  if (column == 3 || !db_.Cells().FootnoteMarks(column).empty()) {
    scratch_ = SlowValue(i);
    return scratch_;
  }
  const std::size_t code = db_.Table().FieldCode(row_, column);
  std::vector<std::uint32_t>& known = byCode_[i];
  if (code >= known.size()) known.resize(code + 1, 0);
  // Zero means not formatted yet, so places in values_ are stored plus one. With values_ empty,
  // code 5 grows the list to 6 entries, stores 1 in known[5] and returns values_[0]. The columns
  // share values_ but each has its own code list.
  if (known[code] == 0) {
    values_.push_back(SlowValue(i));
    known[code] = static_cast<std::uint32_t>(values_.size());
  }
  return values_[known[code] - 1];
}

// Builds the page of a row of the current table. The foot exists only as drawn screen cells, so it
// is drawn on the virtual screen and read back. replaces is the competitor number looked up; it
// enters the record only if the page was reached by a cross reference.
DevicePageRecord BuildDevicePage(QueryDatabase& db, int row, const CountedString& replaces) {
  CurrentTable& table = db.Table();
  DevicePage& page = db.Page();
  DevicePageRecord r;
  r.table = table.Table();
  r.row = row;
  r.tableName = TrimSpaces(Displayed(table.HeadingText(1, 0)));
  r.partNumber = PartNumber(db, row);
  r.category = IsCategoryTable(r.table);
  if (r.category) r.categoryPage = db.CategoryPage();

  db.Facts().headerListMode = true;
  table.SelectTable(table.Table());
  db.Cells().BuildFootnotes();
  db.Cells().CollectRowFootnotes(row);
  BuildPageOrder(table);
  for (int i = 1; i <= table.OrderCount(); ++i) {
    const std::string line = Displayed(page.FieldLine(i, row));
    const std::string label = Displayed(db.Cells().FieldLabel(table.OrderColumn(i)));
    const std::string value =
        line.compare(0, label.size(), label) == 0 ? line.substr(label.size()) : line;
    r.fieldLines.push_back(line);
    r.fields.emplace_back(LabelName(label), TrimSpaces(value));
  }

  // The foot of the page is drawn as the viewer draws it and read back.
  page.origin.lastIndustryNumber = replaces;
  // The two counts are screen rows: the footnotes take the lowest ones and the compatibility lines
  // stand just above them.
  const auto [footnotes, compatibility] = page.DrawPageFoot(row);
  const auto [line1, line2] = db.Cells().FootnoteLines();
  if (!line1.empty()) r.footnoteLines.push_back(TrimSpaces(Displayed(line1)));
  if (!line2.empty()) r.footnoteLines.push_back(TrimSpaces(Displayed(line2)));
  if (page.ReachedByCrossRef()) {
    r.replaces = Displayed(replaces);
    const int last = kFootRowLast - footnotes;
    // With 1 footnote row and 2 compatibility rows this reads rows kFootRowLast - 2 and
    // kFootRowLast - 1; with no compatibility rows it reads nothing.
    for (int screenRow = last - compatibility + 1; screenRow <= last; ++screenRow) {
      std::string text = ScreenRow(db, screenRow);
      if (!text.empty()) r.compatibilityLines.push_back(text);
    }
  }
  // The lookup, the page and the facts outlive this call, so their marks are cleared here;
  // otherwise the next page would be built as if it too came from a cross reference.
  db.Lookup().SetMatchedByCrossRef(false);
  page.origin = {};
  db.Facts().headerListMode = false;
  return r;
}

std::vector<int> FindInPartNumbers(QueryDatabase& db, const CountedString& text) {
  std::vector<int> rows;
  if (text.empty()) return rows;
  // 0 walks the table's own part numbers, 1 in FindInCrossReferences the competitor numbers. Both
  // compare byte for byte, so case matters and the text must be in the table's character set.
  db.Cells().ForEachPartNumber(0, [&](int row, std::string_view number) {
    // Trimmed in place, without a copy of every number of the table.
    const std::size_t first = number.find_first_not_of(' ');
    // "  AB1 " has its first character at 2 and its last at 4, so 3 bytes from 2 remain. An
    // all-space number becomes empty and cannot match.
    number = first == std::string_view::npos
                 ? std::string_view()
                 : number.substr(first, number.find_last_not_of(' ') - first + 1);
    if (number.find(text) != std::string_view::npos) rows.push_back(row);
  });
  return rows;
}

std::vector<int> FindInCrossReferences(QueryDatabase& db, const CountedString& text) {
  std::vector<int> entries;
  // An empty text finds nothing, as an empty entry of the competitor search.
  if (text.empty()) return entries;
  db.Cells().ForEachPartNumber(1, [&](int entry, std::string_view number) {
    // Compared as it comes, without the trim of FindInPartNumbers, so a space in the text can
    // match padding.
    if (number.find(text) != std::string_view::npos) entries.push_back(entry);
  });
  return entries;
}

bool LoadCompatibility(QueryDatabase& db) {
  if (!IsCrossRefTable(db.Table().Table())) return false;
  // Reads the member into the page's buffer; what it draws is not shown.
  db.Page().DrawCompatibility(0);
  return true;
}

Compatibility EntryCompatibility(QueryDatabase& db, int entry) {
  constexpr int kWordKind = 16;
  Compatibility c;
  const auto record = db.Page().CompatibilityRecord(entry);
  CountedString lineA, lineB;
  std::string* words[3] = {&c.pin, &c.electrical, &c.remark};
  for (int kind = 1; kind <= 3; ++kind) {
    // Each kind has one byte with the number of its word, 0 for none: kind 2 reads record[1] and
    // fills electrical. An empty text still goes to AddStatement, which builds up both lines over
    // the three rounds.
    const std::uint8_t word = record[kind - 1];
    const CountedString text = word != 0 ? db.Table().GetText(kWordKind, word) : CountedString();
    *words[kind - 1] = TrimSpaces(Displayed(text));
    AddStatement(text, kind, lineA, lineB);
  }
  if (!TrimSpaces(Displayed(lineA)).empty()) c.lines.push_back(TrimSpaces(Displayed(lineA)));
  // A second line of fewer than two bytes is dropped, while the first is judged by whether it
  // shows any text.
  if (lineB.size() >= 2) c.lines.push_back(TrimSpaces(Displayed(lineB)));
  return c;
}

namespace {

using PageField = Field<DevicePageRecord>;
bool Replaces(const DevicePageRecord& page) { return !page.replaces.empty(); }
// Lists are handed over by address, so the record must outlive the values taken from it. The
// entries with a third member tie the field to a test: replaces and compatibility to a cross
// reference, categoryPage to a category table.
const PageField kPageFields[] = {
    {"table", [](const DevicePageRecord& p) -> FieldValue { return p.table; }},
    {"tableName", [](const DevicePageRecord& p) -> FieldValue { return p.tableName; }},
    {"row", [](const DevicePageRecord& p) -> FieldValue { return p.row; }},
    {"partNumber", [](const DevicePageRecord& p) -> FieldValue { return p.partNumber; }},
    {"fields", [](const DevicePageRecord& p) -> FieldValue { return &p.fields; }},
    {"fieldLines", [](const DevicePageRecord& p) -> FieldValue { return &p.fieldLines; }},
    {"footnoteLines", [](const DevicePageRecord& p) -> FieldValue { return &p.footnoteLines; }},
    {"replaces", [](const DevicePageRecord& p) -> FieldValue { return p.replaces; }, Replaces},
    {"compatibility", [](const DevicePageRecord& p) -> FieldValue { return &p.compatibilityLines; },
     Replaces},
    {"categoryPage", [](const DevicePageRecord& p) -> FieldValue { return &p.categoryPage; },
     [](const DevicePageRecord& p) { return p.category; }},
};

}  // namespace

std::span<const Field<DevicePageRecord>> PageFields() { return kPageFields; }

nlohmann::json ToJson(const DevicePageRecord& page) { return ToJsonObject(PageFields(), page); }

std::string JsonText(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool JsonArrayWriter::AddDumped(const std::string& dumped) {
  std::string indented;
  indented.reserve(dumped.size() + dumped.size() / 8);
  // Shifts each further line of the element two spaces to the right, to sit inside the array. JSON
  // escapes line feeds within strings, so a raw one here is layout and no value changes.
  for (char c : dumped) {
    indented.push_back(c);
    if (c == '\n') indented += "  ";
  }
  return AddWritten(indented);
}

bool JsonArrayWriter::AddWritten(std::string_view element) {
  if (!out_) return false;
  // The separator goes before each element, so none is left over after the last. The opening
  // bracket comes with the first, and Finish writes "[]" if there was none.
  out_ << (count_++ == 0 ? "[\n  " : ",\n  ") << element;
  return static_cast<bool>(out_);
}

bool JsonArrayWriter::Finish() {
  if (!out_) return false;
  out_ << (count_ == 0 ? "[]\n" : "\n]\n");
  return static_cast<bool>(out_);
}

std::vector<std::string> PageText(const DevicePageRecord& page) {
  std::vector<std::string> lines;
  lines.push_back(page.tableName);
  // A category table's hit shows the category page in the viewer.
  if (page.category) {
    // Empty lines stay empty, without the indent, so they carry no trailing spaces.
    for (const auto& line : page.categoryPage) lines.push_back(line.empty() ? line : "  " + line);
    return lines;
  }
  for (const auto& line : page.fieldLines) lines.push_back("  " + line);
  for (const auto& line : page.footnoteLines) lines.push_back("  " + line);
  if (!page.replaces.empty()) {
    lines.push_back(std::string(kSimilarReplacement) + " " + page.replaces);
    for (const auto& line : page.compatibilityLines) lines.push_back("  " + line);
  }
  return lines;
}

}  // namespace orvelt::query
