/*
 * Answers the table layer's read requests from the database engine. Reads about a table first have
 * descriptors_ ensure that table, then go through the descriptor or view this returns, so they
 * need no earlier call. Row, entry and element numbers arrive as int and are narrowed to 16 bits
 * on their way to the descriptor. The display and criteria lists are copied into vectors the store
 * owns, while the family hunk is handed out as a view of the engine's bytes.
 */
#include "tables/engine_store.h"

namespace orvelt {

namespace {
// Offsets inside a decimal-list value object.
constexpr std::size_t kIntegerWidthAt = 12;
constexpr std::size_t kTotalWidthAt = 13;
}  // namespace

TableHeader EngineTableStore::Header(int table) {
  const TableDescriptor& d = descriptors_.EnsureTable(table);
  TableHeader h;
  h.rowCount = d.rowCount;
  h.crossRefCount = d.crossRefCount;
  h.codeBits = d.codeBits;
  h.linkBits = d.linkBits;
  h.rowBits = d.rowBits;
  h.entryBits = d.entryBits;
  h.columnCount = d.columnCount;
  h.headingBits = d.HeadingBits();
  h.footnoteCount = d.FootnoteCount();
  return h;
}

// Copied out of the hunk: the caller may allocate (and so purge) before it
// is done with the list.
std::span<const std::uint8_t> EngineTableStore::CountedList(HunkView bytes, std::uint32_t at,
                                                            std::vector<std::uint8_t>& out) {
  // The leading count byte is copied too: a count of 3 gives 4 bytes with the items at out[1] to
  // out[3], and a count of 0 gives the single byte 0.
  const std::size_t count = bytes.Byte(at);
  out.resize(count + 1);
  for (std::size_t i = 0; i <= count; ++i) out[i] = bytes.Byte(at + i);
  return out;
}

// The span views display_, which the next call refills for whatever table it names, so a caller
// finishes with one list before asking for another. CriteriaList has its own buffer, so one list
// of each sort can be held together.
std::span<const std::uint8_t> EngineTableStore::DisplayList(int table) {
  const TableDescriptor& d = descriptors_.EnsureTable(table);
  return CountedList(d.bytes, d.displayList, display_);
}

std::span<const std::uint8_t> EngineTableStore::CriteriaList(int table) {
  const TableDescriptor& d = descriptors_.EnsureTable(table);
  return CountedList(d.bytes, d.criteriaList, criteria_);
}

std::uint16_t EngineTableStore::RowCode(int table, int row, int column) {
  return descriptors_.EnsureTable(table).RowCode(static_cast<std::uint16_t>(row), column);
}

void EngineTableStore::Codes(int table, int column, bool entries, std::span<std::uint16_t> codes) {
  // Nothing in between can drop the table's hunks.
  const TableDescriptor& d = descriptors_.EnsureTable(table);
  // The span's length alone sets how many codes are read. Numbers start at 1, so codes[0] receives
  // row or entry 1.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto n = static_cast<std::uint16_t>(i + 1);
    codes[i] = entries ? d.CrossRefCode(n, column) : d.RowCode(n, column);
  }
}

std::uint16_t EngineTableStore::EntryCode(int table, int entry, int column) {
  return descriptors_.EnsureTable(table).CrossRefCode(static_cast<std::uint16_t>(entry), column);
}

std::uint16_t EngineTableStore::EntryLink(int table, int entry) {
  return descriptors_.EnsureTable(table).RowLink(static_cast<std::uint16_t>(entry));
}

std::uint8_t EngineTableStore::EntryLinkCode(int table, int entry) {
  return static_cast<std::uint8_t>(
      descriptors_.EnsureTable(table).LinkCode(static_cast<std::uint16_t>(entry)));
}

std::uint16_t EngineTableStore::CodeTableElement(int table, int column, int element) {
  return descriptors_.EnsureTable(table).CodeElement(column, static_cast<std::uint16_t>(element));
}

std::uint16_t EngineTableStore::HeadingElement(int table, int line, int element) {
  return descriptors_.EnsureTable(table).HeadingNumber(line, static_cast<std::uint16_t>(element));
}

std::uint8_t EngineTableStore::FormatByte(int table, int column) {
  return descriptors_.EnsureTable(table).FormatByte(column);
}

std::uint32_t EngineTableStore::ColumnTableSize(int table, int column) {
  return descriptors_.EnsureTable(table).ColumnTableBytes(column);
}

std::uint8_t EngineTableStore::ColumnTableByte(int table, int column, int offset) {
  return descriptors_.EnsureTable(table).ColumnTable(column).Byte(static_cast<std::size_t>(offset));
}

int EngineTableStore::ElementCount(int table, int column, int kind) {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return orvelt::ElementCount(descriptors_.EnsureTable(table).ColumnTable(column), kind);
}

std::uint16_t EngineTableStore::IntegerAt(int table, int column, int index) {
  return values_.IntegerAt(descriptors_.EnsureTable(table).ColumnTable(column), index);
}

CountedString EngineTableStore::DecimalText(int table, int column, int index, bool padded) {
  return orvelt::DecimalText(descriptors_.EnsureTable(table).ColumnTable(column), index, padded);
}

int EngineTableStore::DecimalIntegerWidth(int table, int column) {
  const HunkView object = descriptors_.EnsureTable(table).ColumnTable(column);
  // Offset 12 holds a width only in a decimal list, so the byte is read once ValueCheck returns
  // zero; otherwise the width is reported as 0.
  return ValueCheck(object, kDecimalList, 0) ? 0 : object.Byte(kIntegerWidthAt);
}

int EngineTableStore::DecimalTotalWidth(int table, int column) {
  const HunkView object = descriptors_.EnsureTable(table).ColumnTable(column);
  return ValueCheck(object, kDecimalList, 0) ? 0 : object.Byte(kTotalWidthAt);
}

// Nothing is copied here, so the span must not be used after a call that may purge the hunk.
std::span<const std::uint8_t> EngineTableStore::FamilyHunk() {
  const HunkView b = descriptors_.FamilyHunk();
  return {b.Data(), b.Size()};
}

}  // namespace orvelt
