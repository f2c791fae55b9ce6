/*
 * Decodes table hunks and the family hunk. EnsureTable loads a table's hunk and has Build check
 * its layout and note where the lists, column tables and packed areas begin; the lookup methods
 * then use those offsets to pick bit fields straight out of the hunk's bytes. A descriptor
 * therefore holds only while its hunk stays in memory, so go back through EnsureTable after any
 * call that can load a hunk. The family index is separate: it is built over a private copy and has
 * no such limit.
 */
#include "dbengine/table_descriptors.h"

namespace orvelt {

namespace {

// First part, from P1.
constexpr std::uint32_t kTag = 2;
constexpr std::uint32_t kRowCount = 4;
constexpr std::uint32_t kCrossRefCount = 6;
constexpr std::uint32_t kRowAreaOffset = 10;
constexpr std::uint32_t kCrossRefOffset = 12;
constexpr std::uint32_t kCodeBits = 14;
constexpr std::uint32_t kLinkBits = 15;
constexpr std::uint32_t kRowBits = 16;
constexpr std::uint32_t kEntryBits = 17;
constexpr std::uint32_t kColumnCount = 18;
constexpr std::uint32_t kColumnOffsets = 20;
// Second part, from P2: heading offsets at 4, heading bytes at 12, the
// format bytes of columns 3..31 up to P2 + 42.
constexpr std::uint32_t kHeadingOffsets = 4;
constexpr std::uint32_t kHeadingBytes = 12;
constexpr std::uint32_t kFormatBase = 11;
// The last format byte, column 31's, sits at 11 + 31 = 42, so 43 bytes are needed.
constexpr std::uint32_t kSecondPartMinimum = 43;

// Rounds up to whole bytes: 10 records of 13 bits are 130 bits and take 17 bytes.
std::uint64_t PackedBytes(std::uint64_t records, std::uint64_t bits) {
  return (records * bits + 7) / 8;
}

}  // namespace

std::uint8_t TableDescriptor::BitOffset(int column) const {
  if (column < 1 || column > columnCount) return 0;
  return bytes.Byte(bitOffsets + static_cast<std::uint32_t>(column));
}

std::uint8_t TableDescriptor::FormatByte(int column) const {
  if (column < 1 || column > kMaxColumns) return 0;
  return bytes.Byte(formatBytes + static_cast<std::uint32_t>(column));
}

HunkView TableDescriptor::HeadingArray(int line) const {
  if (line < 0 || line > 3) return {};
  return bytes.From(headingArrays[static_cast<std::size_t>(line)]);
}

HunkView TableDescriptor::ColumnTable(int column) const {
  if (column < 1 || column > columnCount) return {};
  return bytes.From(columnTables[static_cast<std::size_t>(column)]);
}

// A column's table ends where the next one starts, the last one at the row area: starts of 60 and
// 84 give 24 bytes. Equal starts give 0, an empty table.
std::uint32_t TableDescriptor::ColumnTableBytes(int column) const {
  if (column < 1 || column > columnCount) return 0;
  std::uint32_t end =
      column < columnCount ? columnTables[static_cast<std::size_t>(column) + 1] : rowArea;
  std::uint32_t start = columnTables[static_cast<std::size_t>(column)];
  return end > start ? end - start : 0;
}

// Rows count from 1. The field lies at the column's bit offset in a record of rowBits bits, and
// its shift is 16 less its width, so a 5-bit field has shift 11.
std::uint16_t TableDescriptor::RowCode(std::uint16_t row, int column) const {
  if (row == 0 || column < 1 || column > columnCount) return 0;
  return ReadBits(row, rowBits, BitOffset(column), fieldShifts[static_cast<std::size_t>(column)],
                  RowArea());
}

// Cross-reference entries share the bit offsets and shifts of the rows; only the record width and
// the area differ.
std::uint16_t TableDescriptor::CrossRefCode(std::uint16_t entry, int column) const {
  if (entry == 0 || column < 1 || column > columnCount) return 0;
  return ReadBits(entry, entryBits, BitOffset(column),
                  fieldShifts[static_cast<std::size_t>(column)], CrossRefArea());
}

// The link takes linkBits bits from column 4's offset on, and the two bits of LinkCode follow it:
// with an offset of 20 and 9 link bits, the link is bits 20 to 28 and the code is bits 29 and 30.
std::uint16_t TableDescriptor::RowLink(std::uint16_t entry) const {
  if (entry == 0) return 0;
  return ReadBits(entry, entryBits, BitOffset(4), static_cast<std::uint8_t>(16 - linkBits),
                  CrossRefArea());
}

std::uint16_t TableDescriptor::LinkCode(std::uint16_t entry) const {
  if (entry == 0) return 0;
  return ReadBits(entry, entryBits, static_cast<std::uint16_t>(BitOffset(4) + linkBits), 14,
                  CrossRefArea());
}

// Codes are packed codeBits wide with nothing else in the record, so the element number alone
// gives the position. Build turns down a width of 0.
std::uint16_t TableDescriptor::CodeElement(int column, std::uint16_t element) const {
  if (column < 1 || column > columnCount) return 0;
  return ReadBits(element, codeBits, 0, static_cast<std::uint8_t>(16 - codeBits),
                  ColumnTable(column));
}

std::uint16_t TableDescriptor::HeadingNumber(int line, std::uint16_t element) const {
  if (line < 0 || line > 3) return 0;
  std::uint8_t bits = HeadingBits();
  return ReadBits(element, bits, 0, static_cast<std::uint8_t>(16 - bits), HeadingArray(line));
}

void TableDescriptors::Start() {
  for (TableDescriptor& d : descriptors_) d = TableDescriptor{};
  builtInEpoch_.fill(0);
  familyBytes_.clear();
  familyLists_.clear();
  familyNames_.clear();
}

const TableDescriptor& TableDescriptors::EnsureTable(int t) {
  if (t < 1 || t > hunks_.TableCount()) fatal_.FatalError(kBadTableNumber);
  int h = hunks_.TableHunk(t);
  TableDescriptor& d = descriptors_[static_cast<std::size_t>(t)];
  // The criteria list is rewritten in place, so a descriptor is built once
  // per copy of the hunk that was read: while the epoch holds, a loaded hunk
  // is the copy it was built on.
  std::uint64_t& built = builtInEpoch_[static_cast<std::size_t>(t)];
  if (built != 0 && built == hunks_.Epoch() && hunks_.Loaded(h)) {
    // A cached descriptor skips LoadHunk, and with it the test for a cut file, so the test is made
    // here.
    hunks_.CheckNotCut();
    return d;
  }
  // The load may itself purge and move the epoch, so the epoch is read only after it.
  HunkBlock block = hunks_.LoadHunk(h);
  // Taken before the build: a purge during it leaves the descriptor stale.
  const std::uint64_t epoch = hunks_.Epoch();
  Build(d, t, block);
  built = epoch;
  return d;
}

void TableDescriptors::Build(TableDescriptor& d, int t, HunkBlock block) {
  d = TableDescriptor{};
  d.table = t;
  d.hunk = hunks_.TableHunk(t);
  d.bytes = block.View();
  const HunkView& b = d.bytes;
  const std::uint32_t p1 = d.firstPart;
  const std::size_t size = b.Size();

  if (b.Word(p1 + kTag) != kFirstPartTag) FirstPartError(t);
  d.rowCount = b.Word(p1 + kRowCount);
  d.crossRefCount = b.Word(p1 + kCrossRefCount);
  d.codeBits = b.Byte(p1 + kCodeBits);
  d.linkBits = b.Byte(p1 + kLinkBits);
  d.rowBits = b.Byte(p1 + kRowBits);
  d.entryBits = b.Byte(p1 + kEntryBits);
  int n = b.Word(p1 + kColumnCount);
  if (n >= 32) n = kMaxColumns;
  d.columnCount = n;
  if (d.codeBits == 0) FirstPartError(t);

  // The three lists after the offset array; the criteria list is skipped
  // with its whole count byte.
  std::uint32_t criteria = p1 + kColumnOffsets + 2u * static_cast<std::uint32_t>(n);
  if (!b.Holds(criteria, 1) || !b.Holds(criteria + 1, b.Byte(criteria))) FirstPartError(t);
  std::uint32_t display = criteria + b.Byte(criteria) + 1;
  if (!b.Holds(display, 1) || !b.Holds(display + 1, b.Byte(display))) FirstPartError(t);
  std::uint32_t bitOffsets = display + b.Byte(display) + 1;
  if (!b.Holds(bitOffsets, 1u + static_cast<std::uint32_t>(n))) FirstPartError(t);
  d.criteriaList = criteria;
  d.displayList = display;
  d.bitOffsets = bitOffsets;

  int displayCount = b.Byte(display);
  if (displayCount > kMaxDisplayColumns) fatal_.FatalError(kDisplayListTooLong);
  for (int i = 1; i <= displayCount; ++i) {
    int column = b.Byte(display + static_cast<std::uint32_t>(i)) & 0x1F;
    if (column == 0 || column > n) FirstPartError(t);
  }

  // Criteria rewrite: criteria on columns 4, 5 and 6 without bit 5 get
  // operator 2. Done on every fresh copy; it gives the same bytes each time.
  std::uint8_t* raw = block.data;
  int criteriaCount = b.Byte(criteria) & 0x3F;
  if (criteriaCount > kMaxCriteria) FirstPartError(t);
  // Written only where a byte changes: the block may be a page of the
  // mapped file, which a write copies.
  auto rewrite = [](std::uint8_t& byte, int value) {
    if (byte != value) byte = static_cast<std::uint8_t>(value);
  };
  // Has to follow the placing of the display list, which goes by the whole byte: 0x43 skips 67
  // entries but leaves 3 criteria.
  rewrite(raw[criteria], criteriaCount);
  for (int i = 1; i <= criteriaCount; ++i) {
    std::uint8_t& entry = raw[criteria + static_cast<std::uint32_t>(i)];
    int low = entry & 0x3F;
    // 0x05 and 0x85 both become 0x45, while 0x25 has bit 5 set and stays. A second pass finds 0x45
    // and writes nothing.
    if (low == 4 || low == 5 || low == 6) rewrite(entry, low | 0x40);
    int column = entry & 0x1F;
    if (column == 0 || column > n || column == 3) FirstPartError(t);
  }

  // Field widths in byte arithmetic: a width above 16 gives a shift of 16
  // or more, which reads as code 0.
  d.fieldShifts[0] = 0;
  std::uint32_t rowAreaOffset = b.Word(p1 + kRowAreaOffset);
  std::uint32_t previous = 0;
  for (int j = 1; j <= n; ++j) {
    std::uint8_t here = b.Byte(bitOffsets + static_cast<std::uint32_t>(j));
    // A field ends where the next begins, the last one at rowBits: offsets 0, 5 and 12 with
    // rowBits 20 give widths 5, 7 and 8, and so shifts 11, 9 and 8.
    std::uint8_t next = j < n ? b.Byte(bitOffsets + static_cast<std::uint32_t>(j) + 1) : d.rowBits;
    auto width = static_cast<std::uint8_t>(next - here);
    d.fieldShifts[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(16 - width);
    std::uint32_t offset = b.Word(p1 + kColumnOffsets + 2u * static_cast<std::uint32_t>(j - 1));
    // Column tables must lie in column order and start no later than the row area, because
    // ColumnTableBytes takes the next start as a table's end.
    if (offset < previous || offset > rowAreaOffset) FirstPartError(t);
    previous = offset;
    d.columnTables[static_cast<std::size_t>(j)] = p1 + offset;
  }

  d.rowArea = p1 + rowAreaOffset;
  d.crossRefArea = p1 + b.Word(p1 + kCrossRefOffset);
  if (!b.Holds(d.rowArea, PackedBytes(d.rowCount, d.rowBits))) FirstPartError(t);
  if (!b.Holds(d.crossRefArea, PackedBytes(d.crossRefCount, d.entryBits))) FirstPartError(t);

  std::uint32_t p2 = p1 + b.Word(p1);
  if (!b.Holds(p2, kSecondPartMinimum)) SecondPartError(t);
  if (b.Word(p2 + kTag) != kSecondPartTag) SecondPartError(t);
  d.secondPart = p2;
  d.headingBytes = p2 + kHeadingBytes;
  d.formatBytes = p2 + kFormatBase;
  if (d.FootnoteCount() > kMaxFootnotes) SecondPartError(t);
  for (std::uint32_t line = 0; line < 4; ++line) {
    std::uint32_t array = p2 + b.Word(p2 + kHeadingOffsets + 2 * line);
    // An array may start right at the end of the hunk; its view is then empty and its bytes read
    // as 0.
    if (array > size) SecondPartError(t);
    d.headingArrays[line] = array;
  }
}

void TableDescriptors::BuildFamilyIndex(HunkView familyHunk, int hunk) {
  familyBytes_.assign(familyHunk.Data(), familyHunk.Data() + familyHunk.Size());
  HunkView b = FamilyHunk();
  auto bad = [&] { fatal_.HunkError(b.Word(2) & 15, 100 * hunk + 1000); };
  int families = b.Byte(4);
  if (families > kMaxFamilies) bad();
  familyLists_.clear();
  familyNames_.clear();
  std::uint32_t offset = 6;
  for (int f = 1; f <= families; ++f) {
    if (!b.Holds(offset, 1) || !b.Holds(offset + 1, b.Byte(offset))) bad();
    familyLists_.push_back(offset);
    offset += 1u + b.Byte(offset);
  }
  // The names follow the last list directly, so offset carries on from the first loop: with one
  // family whose list at 6 holds 3 entries, its name starts at 10.
  for (int f = 1; f <= families; ++f) {
    if (!b.Holds(offset, 1) || !b.Holds(offset + 1, b.Byte(offset))) bad();
    familyNames_.push_back(offset);
    offset += 1u + b.Byte(offset);
  }
}

CountedString TableDescriptors::FamilyName(int family) const {
  if (family < 1 || family > FamilyCount()) return {};
  return FamilyHunk().StringAt(familyNames_[static_cast<std::size_t>(family) - 1]);
}

HunkView TableDescriptors::FamilyTableList(int family) const {
  if (family < 1 || family > static_cast<int>(familyLists_.size())) return {};
  std::uint32_t offset = familyLists_[static_cast<std::size_t>(family) - 1];
  HunkView b = FamilyHunk();
  // The count byte is part of the slice, so the entries begin at index 1.
  return b.Slice(offset, 1u + b.Byte(offset));
}

}  // namespace orvelt
