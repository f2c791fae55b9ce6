/*
 * Keeps one device table bound and answers questions about its rows, columns and lists from copies
 * of what the store delivers. Binding fetches header, display list and criteria list, refuses
 * damaged ones and keeps the result while the store's epoch holds. The column layout is a second
 * step over the bound table, and its widths and pads stay in force until the next layout. Working
 * and order lists, criterion texts and family tables live beside the binding and are not reset by
 * a change of table.
 */
#include "tables/current_table.h"

#include <algorithm>

#include "tables/text_rules.h"

namespace orvelt {

namespace {
constexpr int kMaxCriteria = 31;
constexpr int kMaxFootnotes = 29;
// One table takes 31 slots of 5 bytes, which is 155, and 54 tables make the 8370 bytes of
// kSavedTextsBytes. These sizes have to change together.
constexpr int kSavedBytesPerTable = 155;
constexpr int kSavedBytesPerSlot = 5;
constexpr std::uint8_t kNumberTag = 0xCF;
constexpr int kDecimalKind = 2;
constexpr int kIntegerKind = 4;

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}
}  // namespace

// savedTexts_ points either at a block from the block table or into ownSavedTexts_. That vector
// must keep its size afterwards, since growing it would leave the pointer dangling.
CurrentTable::CurrentTable(TableStore& store, Fatal& fatal, UserSettings& settings,
                           BlockTable* blocks)
    : store_(store), fatal_(fatal), settings_(settings) {
  if (blocks != nullptr) {
    savedTexts_ = blocks->AllocBlock(static_cast<std::uint16_t>(kSavedTextsBytes), 0);
  } else {
    ownSavedTexts_.assign(kSavedTextsBytes, 0);
    savedTexts_ = ownSavedTexts_.data();
  }
}

void CurrentTable::FirstPartError() { fatal_.HunkError(1, 100 * table_ + 1010); }
void CurrentTable::SecondPartError() { fatal_.HunkError(2, 100 * table_ + 1020); }

void CurrentTable::SelectTable(int table) {
  BindTable(table);
  ComputeColumnLayout();
}

// Leaves widths and pads as the last layout set them; SelectTable is the call that refreshes both.
void CurrentTable::BindTable(int table) {
  // Only tables the database has: a higher number would address hunks and
  // saved criterion texts that do not exist.
  if (table < 1 || table > kHighestTable || table > store_.TableCount()) {
    fatal_.FatalError(323);
  }
  table_ = table;
  store_.EnsureTable(table);
  const std::uint64_t epoch = store_.Epoch();
  CheckedTable& checked = checked_[static_cast<std::size_t>(table)];
  // An epoch of 0 does not count as a match, so the table is then checked on each bind. The kept
  // epoch is zeroed before CheckTable and filled in last, so lists left half read by an error are
  // not taken for checked ones.
  if (epoch == 0 || checked.epoch != epoch) {
    checked.epoch = 0;
    CheckTable(checked);
    checked.epoch = epoch;
  }
  header_ = checked.header;
  display_ = &checked.display;
  criteria_ = &checked.criteria;
  bound_ = true;
}

// Before the first bind the start table (1) is read on first use.
void CurrentTable::EnsureBound() {
  if (!bound_) BindTable(table_);
}

// The lists and counts that size this layer's arrays are checked once per
// read of the table; a reload gives the same bytes, so the checks stay true.
void CurrentTable::CheckTable(CheckedTable& checked) {
  checked.header = store_.Header(table_);
  const TableHeader& header = checked.header;
  const int n = header.columnCount;
  if (header.codeBits == 0) FirstPartError();
  if (header.footnoteCount > kMaxFootnotes) SecondPartError();

  // Into the vectors' own room: binds would otherwise allocate each time.
  const auto displayList = store_.DisplayList(table_);
  checked.display.assign(displayList.begin(), displayList.end());
  const auto criteriaList = store_.CriteriaList(table_);
  checked.criteria.assign(criteriaList.begin(), criteriaList.end());
  const auto& display = checked.display;
  if (display.empty()) FirstPartError();
  // The count is held to the limit first, then to the bytes present: a count of 8 needs at least 9
  // bytes, its own included.
  if (display[0] > kMaxDisplayEntries) fatal_.FatalError(372);
  if (display.size() < static_cast<std::size_t>(display[0]) + 1) FirstPartError();
  for (int i = 1; i <= display[0]; ++i) {
    const int column = display[i] & 31;
    if (column == 0 || column > n) FirstPartError();
  }

  const auto& criteria = checked.criteria;
  if (criteria.empty()) FirstPartError();
  if (criteria[0] > kMaxCriteria) FirstPartError();
  if (criteria.size() < static_cast<std::size_t>(criteria[0]) + 1) FirstPartError();
  for (int i = 1; i <= criteria[0]; ++i) {
    // A criterion on column 3 would compare row numbers with codes.
    const int column = criteria[i] & 31;
    if (column == 0 || column > n || column == 3) FirstPartError();
  }
}

// Works out how wide column 3 and the display columns are and how far their cells and headings are
// indented. Columns outside that set keep the values of an earlier layout.
void CurrentTable::ComputeColumnLayout() {
  EnsureBound();
  // Every lookup ends with a layout, mostly of the table it began in: the
  // one made last under this epoch is laid down again as it was made.
  CheckedTable& checked = checked_[static_cast<std::size_t>(table_)];
  const std::uint64_t epoch = store_.Epoch();
  if (epoch != 0 && checked.layoutEpoch == epoch) {
    for (const LaidColumn& c : checked.layout) {
      cellChars_[c.column] = c.characters;
      width_[c.column] = c.width;
      cellPad_[c.column] = c.cellPad;
      headingPad_[c.column] = c.headingPad;
    }
    labelWidth_ = checked.labelWidth;
    return;
  }
  checked.layoutEpoch = 0;
  checked.layout.clear();
  const auto& display = *display_;
  const int listed = display.empty() ? 0 : display[0];
  const int n = listed + 1;
  if (n > kMaxColumns) fatal_.FatalError(372);
  labelWidth_ = 0;
  for (int i = 1; i <= n; ++i) {
    // Position 1 is column 3, and position i takes display entry i - 1. The mask keeps one bit
    // more than CheckTable looks at, so an entry with bit 0x20 set gives a column above 31 and
    // ends in error 500.
    const int column =
        i == 1 ? 3 : (static_cast<std::size_t>(i - 1) < display.size() ? display[i - 1] & 63 : 0);
    if (column > kMaxColumns) fatal_.FatalError(500);
    const std::uint8_t format = store_.FormatByte(table_, column);
    // The top two bits are the decimals, the low six the characters without them. 0x86 gives 2
    // decimals and 6 characters, which with one place for the point make 6 + 2 + 1 = 9.
    const int decimals = format >> 6;
    int characters = format & 63;
    if (decimals > 0) characters += decimals + 1;
    const int line1 = static_cast<int>(HeadingVisibleLength(1, column));
    labelWidth_ = static_cast<std::uint8_t>(std::min(255, std::max<int>(labelWidth_, line1)));
    const int line2 = static_cast<int>(HeadingVisibleLength(2, column));
    // Kept in int and clamped: a 254-character heading must not wrap to 0.
    const int width = std::min(255, std::max(characters, line2) + 2);
    cellChars_[column] = static_cast<std::uint8_t>(characters);
    width_[column] = static_cast<std::uint8_t>(width);
    cellPad_[column] = static_cast<std::uint8_t>(std::max(0, width - characters) / 2);
    headingPad_[column] = static_cast<std::uint8_t>(std::max(0, width - line2) / 2);
    checked.layout.push_back({static_cast<std::uint8_t>(column), cellChars_[column], width_[column],
                              cellPad_[column], headingPad_[column]});
  }
  checked.labelWidth = labelWidth_;
  // Kept only when the epoch held while the headings were read.
  if (store_.Epoch() == epoch) checked.layoutEpoch = epoch;
}

std::uint16_t CurrentTable::RowCount() {
  EnsureBound();
  return header_.rowCount;
}

std::uint16_t CurrentTable::CrossRefCount() {
  EnsureBound();
  return header_.crossRefCount;
}

int CurrentTable::ColumnCount() {
  EnsureBound();
  return header_.columnCount;
}

std::uint8_t CurrentTable::FootnoteCount() {
  EnsureBound();
  return header_.footnoteCount;
}

std::uint8_t CurrentTable::DisplayListCount() {
  EnsureBound();
  return (*display_)[0];
}

// Returns the raw byte, flag bits included. The limit is the size of the list, not its count byte.
std::uint8_t CurrentTable::DisplayListEntry(int i) {
  EnsureBound();
  if (i < 1 || static_cast<std::size_t>(i) >= display_->size()) return 0;
  return (*display_)[static_cast<std::size_t>(i)];
}

std::uint8_t CurrentTable::CriteriaCount() {
  EnsureBound();
  return (*criteria_)[0];
}

// A criterion byte packs the column in its low five bits and the operator in the upper three: 0x45
// is column 5 with operator 2.
int CurrentTable::CriteriaColumn(int i) {
  EnsureBound();
  if (i < 1 || static_cast<std::size_t>(i) >= criteria_->size()) return 0;
  return (*criteria_)[static_cast<std::size_t>(i)] & 31;
}

int CurrentTable::CriteriaOperator(int i) {
  EnsureBound();
  if (i < 1 || static_cast<std::size_t>(i) >= criteria_->size()) return 0;
  return (*criteria_)[static_cast<std::size_t>(i)] >> 5;
}

// Binds first, so callers that begin with this test may use header_ and table_ straight after it.
bool CurrentTable::HasColumn(int column) {
  EnsureBound();
  return column >= 1 && column <= header_.columnCount;
}

bool CurrentTable::IsNumberColumn(int column) {
  if (!HasColumn(column)) return false;
  return store_.ColumnTableByte(table_, column, 0) == kNumberTag &&
         store_.ColumnTableByte(table_, column, 3) == kDecimalKind;
}

// Searched from the end, so of two entries for one column the later decides. Bit 0x40 is the
// answer, and an unlisted column gives false.
bool CurrentTable::IsTextListColumn(int column) {
  EnsureBound();
  const auto& list = *display_;
  for (int i = std::min<int>(list[0], static_cast<int>(list.size()) - 1); i >= 1; --i) {
    if ((list[i] & 31) == column) return (list[i] & 0x40) != 0;
  }
  return false;
}

// Reads the last layout made, without binding or laying out. Only the low six bits count, and 32
// to 63 is an error rather than a width of 0.
std::uint8_t CurrentTable::ColumnWidth(int column) {
  const int c = column & 63;
  if (c > kMaxColumns) fatal_.FatalError(500);
  return width_[c];
}

std::uint8_t CurrentTable::CellPad(int column) const {
  return column >= 0 && column <= kMaxColumns ? cellPad_[column] : 0;
}

std::uint8_t CurrentTable::HeadingPad(int column) const {
  return column >= 0 && column <= kMaxColumns ? headingPad_[column] : 0;
}

// The first count above 0 wins: decimals, then integers, then plain codes of codeBits each. For
// the last, 120 bytes at 12 bits hold 960 / 12 = 80 codes, and a remainder too short for a code is
// dropped.
std::int32_t CurrentTable::ColumnCodeCount(int column) {
  if (!HasColumn(column)) return 0;
  const int decimals = store_.ElementCount(table_, column, kDecimalKind);
  if (decimals > 0) return decimals;
  const int integers = store_.ElementCount(table_, column, kIntegerKind);
  if (integers > 0) return integers;
  const std::uint8_t codeBits = header_.codeBits;
  if (codeBits == 0) FirstPartError();
  // In 32 bits: a code table of 8 KiB or more must not count 0 codes.
  return static_cast<std::int32_t>(store_.ColumnTableSize(table_, column) * 8u / codeBits);
}

std::uint16_t CurrentTable::FieldCode(int row, int column) {
  // Row 0 (no row) and columns the table lacks read as "no value".
  if (row < 1 || row > RowCount() || !HasColumn(column)) return 0;
  return store_.RowCode(table_, row, column);
}

std::uint16_t CurrentTable::CodeTextNumber(int code, int column) {
  if (code <= 0 || !HasColumn(column)) return 0;
  return store_.CodeTableElement(table_, column, code);
}

// Leaves a second result in linkCode_: 0 to 3 for a linked entry, kNoLink (4) when there is no
// row. Callers have to read LinkCode before the next call overwrites it.
int CurrentTable::LinkedRow(int entry) {
  if (entry < 1 || entry > CrossRefCount()) {
    linkCode_ = kNoLink;
    return 0;
  }
  const int row = store_.EntryLink(table_, entry);
  if (row == 0) {
    linkCode_ = kNoLink;
    return 0;
  }
  if (row > RowCount()) FirstPartError();
  linkCode_ = store_.EntryLinkCode(table_, entry) & 3;
  return row;
}

std::uint16_t CurrentTable::CrossRefCode(int entry, int column) {
  if (column < 1 || column > 3 || entry < 1 || entry > CrossRefCount() || !HasColumn(column)) {
    return 0;
  }
  return store_.EntryCode(table_, entry, column);
}

// The result has one element per row or entry, with number 1 at index 0. A column that cannot be
// read keeps that size and gives zeros.
std::vector<std::uint16_t> CurrentTable::Codes(int column, bool entries) {
  std::vector<std::uint16_t> codes(static_cast<std::size_t>(entries ? CrossRefCount() : RowCount()),
                                   0);
  if (codes.empty() || !HasColumn(column) || (entries && (column < 1 || column > 3))) return codes;
  store_.Codes(table_, column, entries, codes);
  return codes;
}

int CurrentTable::ElementCount(int column, int kind) {
  if (!HasColumn(column)) return -1;
  return store_.ElementCount(table_, column, kind);
}

std::uint16_t CurrentTable::IntegerAt(int column, int index) {
  if (!HasColumn(column)) fatal_.FatalError(392);
  return store_.IntegerAt(table_, column, index);
}

CountedString CurrentTable::DecimalText(int column, int index, bool padded) {
  if (!HasColumn(column)) return "==(2:CF)==";
  return store_.DecimalText(table_, column, index, padded);
}

int CurrentTable::DecimalIntegerWidth(int column) {
  return HasColumn(column) ? store_.DecimalIntegerWidth(table_, column) : 0;
}

int CurrentTable::DecimalTotalWidth(int column) {
  return HasColumn(column) ? store_.DecimalTotalWidth(table_, column) : 0;
}

// --- working lists ---

void CurrentTable::BuildColumnLists() {
  // The order list is emptied here, count included, so it has to be filled after this call.
  EnsureBound();
  order_.fill(0);
  working_.fill(0);
  const auto& list = *display_;
  const int count = std::min<int>(list[0], kMaxDisplayEntries);
  working_[0] = static_cast<std::uint8_t>(count);
  for (int i = 1; i <= count && static_cast<std::size_t>(i) < list.size(); ++i)
    working_[i] = list[i];
  // Codes 2 to 4 leave out the last display column by lowering the count alone: of 8 entries 7
  // remain, and the eighth byte stays in working_ behind the count.
  const std::uint8_t code = settings_.columnSetCode();
  // An empty list stays empty rather than wrapping to 255 entries.
  if (code >= 2 && code <= 4 && working_[0] > 0) --working_[0];
  // Bit 0x80 hides a column, so 0x87 is column 7, hidden. Column 3 is set after the loop and shows
  // whatever its entry says.
  for (int i = 1; i <= working_[0]; ++i) {
    visible_[working_[i] & 31] = (working_[i] & 0x80) == 0 ? 1 : 0;
  }
  visible_[3] = 1;
}

int CurrentTable::WorkingListColumn(int i) const {
  return i >= 1 && i <= kMaxDisplayEntries ? working_[i] & 31 : 0;
}

void CurrentTable::SetWorkingListEntry(int i, std::uint8_t entry) {
  if (i >= 1 && i <= kMaxDisplayEntries) working_[i] = entry;
}

bool CurrentTable::WorkingListHidden(int i) const {
  return i >= 1 && i <= kMaxDisplayEntries && (working_[i] & 0x80) != 0;
}

int CurrentTable::OrderColumn(int i) const {
  return i >= 1 && i <= kMaxColumns ? order_[i] & 31 : 0;
}

bool CurrentTable::OrderMark(int i) const {
  return i >= 1 && i <= kMaxColumns && (order_[i] & 0x80) != 0;
}

void CurrentTable::SetOrderEntry(int i, std::uint8_t entry) {
  if (i >= 1 && i <= kMaxColumns) order_[i] = entry;
}

// Only the entry is copied; the count in order_[0] is raised separately by IncrementOrderCount. A
// from outside the display list writes 0.
void CurrentTable::CopyDisplayEntry(int from, int to) {
  if (to >= 1 && to <= kMaxColumns) order_[to] = DisplayListEntry(from);
}

void CurrentTable::IncrementOrderCount() {
  if (order_[0] < kMaxColumns) ++order_[0];
}

void CurrentTable::DecrementOrderCount() {
  if (order_[0] > 0) --order_[0];
}

std::uint8_t CurrentTable::OrderWidth(int i) { return ColumnWidth(OrderColumn(i)); }

std::uint8_t CurrentTable::VisibleFlag(int column) const {
  return column >= 0 && column <= kMaxColumns ? visible_[column] : 0;
}

void CurrentTable::ClearCriterionTexts() {
  for (auto& text : criterionTexts_) text.clear();
}

void CurrentTable::SetCriterionText(int slot, const CountedString& text) {
  if (slot >= 1 && slot <= kMaxColumns) criterionTexts_[slot] = text.substr(0, kCriterionChars);
}

CountedString CurrentTable::CriterionText(int slot) const {
  return slot >= 1 && slot <= kMaxColumns ? criterionTexts_[slot] : CountedString{};
}

// A slot is a length byte and four characters, padded with zeros. Table 2, slot 3 starts at 1 *
// 155 + 2 * 5 = 165. Tables 55 to 65 can be bound but have no room here, so nothing is saved for
// them.
void CurrentTable::SaveCriterionText(int slot, const CountedString& text) {
  if (slot < 1 || slot > kMaxColumns || table_ < 1 || table_ > kSavedTables) return;
  const std::size_t at = static_cast<std::size_t>(table_ - 1) * kSavedBytesPerTable +
                         static_cast<std::size_t>(slot - 1) * kSavedBytesPerSlot;
  const CountedString cut = text.substr(0, kCriterionChars);
  savedTexts_[at] = static_cast<std::uint8_t>(cut.size());
  for (std::size_t i = 0; i < static_cast<std::size_t>(kCriterionChars); ++i) {
    savedTexts_[at + 1 + i] = i < cut.size() ? static_cast<std::uint8_t>(cut[i]) : 0;
  }
}

CountedString CurrentTable::SavedCriterionText(int slot) const {
  if (slot < 1 || slot > kMaxColumns || table_ < 1 || table_ > kSavedTables) return {};
  const std::size_t at = static_cast<std::size_t>(table_ - 1) * kSavedBytesPerTable +
                         static_cast<std::size_t>(slot - 1) * kSavedBytesPerSlot;
  // Capped at four, so that no length byte can make the text run into the next slot.
  const std::size_t length = std::min<std::size_t>(savedTexts_[at], kCriterionChars);
  return CountedString(reinterpret_cast<const char*>(&savedTexts_[at + 1]), length);
}

void CurrentTable::LoadFamilyTables(int family) {
  settings_.currentFamily() = static_cast<std::uint8_t>(family);
  const auto hunk = Copy(store_.FamilyHunk());
  // Lists that run past the family hunk are damage of that hunk.
  auto byteAt = [&](std::size_t at) -> std::uint8_t {
    if (at >= hunk.size()) fatal_.HunkError(9, 1200);
    return hunk[at];
  };
  const int families = byteAt(4);
  if (family < 1 || family > families) fatal_.FatalError(321);
  // The lists follow one another from byte 6, each a count and that many table numbers, so earlier
  // ones are stepped over. With 2, 7, 9, 1, 12 there, family 2 moves from 6 to 9, finds count 1
  // and takes table 12.
  std::size_t at = 6;
  for (int f = 1; f < family; ++f) at += static_cast<std::size_t>(byteAt(at)) + 1;
  const int count = byteAt(at);
  familyTables_.fill(0);
  // A list of more than 42 tables is stored up to that limit and then reported as error 322.
  for (int i = 1; i <= std::min(count, kMaxFamilyTables); ++i) familyTables_[i] = byteAt(at + i);
  familyCount_ = static_cast<std::uint8_t>(std::min(count, kMaxFamilyTables));
  if (count > kMaxFamilyTables) fatal_.FatalError(322);
}

int CurrentTable::FamilyTable(int i) const {
  return i >= 1 && i <= familyCount_ ? familyTables_[i] : 0;
}

}  // namespace orvelt
