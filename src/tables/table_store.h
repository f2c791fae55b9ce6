// What the table layer reads of the database engine and of the screen.
// Both are interfaces so that the queries can be run and tested on small
// in-memory tables; Program wires the real engine and screen behind them.
#pragma once

#include <cstdint>
#include <span>

#include "core/counted_string.h"

namespace orvelt {

// The small numbers of a table hunk's two headers.
struct TableHeader {
  std::uint16_t rowCount = 0;
  std::uint16_t crossRefCount = 0;
  std::uint8_t codeBits = 0;
  std::uint8_t linkBits = 0;
  std::uint8_t rowBits = 0;
  std::uint8_t entryBits = 0;
  int columnCount = 0;  // already read as 31 when stored as 32 or more
  std::uint8_t headingBits = 0;
  std::uint8_t footnoteCount = 0;
};

// Reads of one device table. Every call names the table; the engine makes
// its hunk present first, so no caller holds a place inside a hunk.
class TableStore {
 public:
  virtual ~TableStore() = default;

  virtual int TableCount() = 0;
  // The one value every cache of this layer compares: it changes whenever
  // anything read from the store may read otherwise (a purge, another
  // file). 0 says nothing: read everything again every time.
  virtual std::uint64_t Epoch() { return 0; }
  virtual void EnsureTable(int table) = 0;
  virtual TableHeader Header(int table) = 0;
  // Count byte then entries, as stored (criteria list already rewritten).
  virtual std::span<const std::uint8_t> DisplayList(int table) = 0;
  virtual std::span<const std::uint8_t> CriteriaList(int table) = 0;

  // Bit fields; columns 1..columnCount only.
  virtual std::uint16_t RowCode(int table, int row, int column) = 0;
  virtual std::uint16_t EntryCode(int table, int entry, int column) = 0;
  // RowCode or EntryCode (entries true) of numbers 1 to codes.size() in one
  // call, for a pass over a whole table.
  virtual void Codes(int table, int column, bool entries, std::span<std::uint16_t> codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      codes[i] = entries ? EntryCode(table, n, column) : RowCode(table, n, column);
    }
  }
  virtual std::uint16_t EntryLink(int table, int entry) = 0;
  virtual std::uint8_t EntryLinkCode(int table, int entry) = 0;
  virtual std::uint16_t CodeTableElement(int table, int column, int element) = 0;
  virtual std::uint16_t HeadingElement(int table, int line, int element) = 0;
  virtual std::uint8_t FormatByte(int table, int column) = 0;

  // The column table of a column: a code table or a value object.
  virtual std::uint32_t ColumnTableSize(int table, int column) = 0;
  virtual std::uint8_t ColumnTableByte(int table, int column, int offset) = 0;
  virtual int ElementCount(int table, int column, int kind) = 0;  // -1 or 0..65535
  virtual std::uint16_t IntegerAt(int table, int column, int index) = 0;
  virtual CountedString DecimalText(int table, int column, int index, bool padded) = 0;
  // Integer width and total width of a decimal list.
  virtual int DecimalIntegerWidth(int table, int column) = 0;
  virtual int DecimalTotalWidth(int table, int column) = 0;

  virtual CountedString GetText(int kind, int number) = 0;
  // The family hunk, whole (resident for the whole run).
  virtual std::span<const std::uint8_t> FamilyHunk() = 0;
};

// What cell formatting needs to know of the screen.
class ScreenFacts {
 public:
  virtual ~ScreenFacts() = default;
  virtual bool IsMonochrome() = 0;
  virtual int ColourScheme() = 0;
  virtual std::uint8_t CurrentAttr() = 0;
  virtual bool HeaderListMode() = 0;
};

}  // namespace orvelt
