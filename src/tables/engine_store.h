// The table layer's reads served by the database engine: descriptors, value
// objects and texts. Each call ensures its table first and keeps nothing of
// a hunk beyond the call, so a purge in between is harmless.
#pragma once

#include <cstdint>
#include <vector>

#include "dbengine/hunks.h"
#include "dbengine/table_descriptors.h"
#include "dbengine/texts.h"
#include "dbengine/value_objects.h"
#include "tables/table_store.h"

namespace orvelt {

// Keeps references to four engine objects, which must therefore outlive it, and owns just the two
// list buffers.
class EngineTableStore : public TableStore {
 public:
  EngineTableStore(HunkStore& hunks, TableDescriptors& descriptors, Texts& texts,
                   ValueObjects& values)
      : hunks_(hunks), descriptors_(descriptors), texts_(texts), values_(values) {}

  int TableCount() override { return hunks_.TableCount(); }
  // Callers that keep decoded texts compare this number to learn whether these still hold:
  // CurrentTable and PartNumberLookup decode again when it has moved, and take 0 to mean that
  // nothing may be kept.
  std::uint64_t Epoch() override { return hunks_.Epoch(); }
  // Drops the returned descriptor, since the reads below fetch it again for themselves.
  void EnsureTable(int table) override { descriptors_.EnsureTable(table); }
  TableHeader Header(int table) override;
  std::span<const std::uint8_t> DisplayList(int table) override;
  std::span<const std::uint8_t> CriteriaList(int table) override;

  std::uint16_t RowCode(int table, int row, int column) override;
  void Codes(int table, int column, bool entries, std::span<std::uint16_t> codes) override;
  std::uint16_t EntryCode(int table, int entry, int column) override;
  std::uint16_t EntryLink(int table, int entry) override;
  std::uint8_t EntryLinkCode(int table, int entry) override;
  std::uint16_t CodeTableElement(int table, int column, int element) override;
  std::uint16_t HeadingElement(int table, int line, int element) override;
  std::uint8_t FormatByte(int table, int column) override;

  std::uint32_t ColumnTableSize(int table, int column) override;
  std::uint8_t ColumnTableByte(int table, int column, int offset) override;
  int ElementCount(int table, int column, int kind) override;
  std::uint16_t IntegerAt(int table, int column, int index) override;
  CountedString DecimalText(int table, int column, int index, bool padded) override;
  int DecimalIntegerWidth(int table, int column) override;
  int DecimalTotalWidth(int table, int column) override;

  // Needs no table: a heading, for example, is read as kind 10 with the number HeadingElement
  // gave.
  CountedString GetText(int kind, int number) override { return texts_.GetText(kind, number); }
  std::span<const std::uint8_t> FamilyHunk() override;

 private:
  // The caller passes the buffer so that each list has its own; the returned span views out.
  std::span<const std::uint8_t> CountedList(HunkView bytes, std::uint32_t at,
                                            std::vector<std::uint8_t>& out);

  HunkStore& hunks_;
  TableDescriptors& descriptors_;
  Texts& texts_;
  ValueObjects& values_;
  // Backs the span DisplayList returns. Refilling may reallocate it, which leaves an earlier span
  // dangling.
  std::vector<std::uint8_t> display_;
  std::vector<std::uint8_t> criteria_;
};

}  // namespace orvelt
