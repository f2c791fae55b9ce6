// Device tables as stored in their hunks, and the family hunk. A descriptor
// locates every part of a loaded table hunk; it is rebuilt whenever the hunk
// has been purged and read again, so hold it only until the next call that
// can allocate, and call EnsureTable before every use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/counted_string.h"
#include "core/fatal.h"
#include "dbengine/bit_fields.h"
#include "dbengine/hunk_view.h"
#include "dbengine/hunks.h"

namespace orvelt {

inline constexpr int kMaxColumns = 31;
inline constexpr int kMaxDisplayColumns = 30;
inline constexpr int kMaxCriteria = 31;
inline constexpr int kMaxFootnotes = 29;
inline constexpr int kMaxFamilies = 15;
inline constexpr int kBadTableNumber = 323;
inline constexpr int kDisplayListTooLong = 372;
inline constexpr std::uint16_t kFirstPartTag = 0xCB01;
inline constexpr std::uint16_t kSecondPartTag = 0xCB02;

struct TableDescriptor {
  int table = 0;
  int hunk = 0;
  // The table's hunk as loaded; stale after a purge.
  HunkView bytes;
  // Hunk offsets of the parts named in the layout of a table hunk.
  std::uint32_t firstPart = 4;
  std::uint32_t secondPart = 0;
  std::uint32_t criteriaList = 0;
  std::uint32_t displayList = 0;
  std::uint32_t bitOffsets = 0;
  std::uint32_t rowArea = 0;
  std::uint32_t crossRefArea = 0;
  std::uint32_t headingBytes = 0;
  std::uint32_t formatBytes = 0;  // byte j is column j's format byte
  std::array<std::uint32_t, 4> headingArrays{};
  std::array<std::uint32_t, kMaxColumns + 1> columnTables{};  // 1..n
  std::array<std::uint8_t, kMaxColumns + 1> fieldShifts{};    // 0..n, entry 0 = 0

  int columnCount = 0;  // n, 1..31
  std::uint16_t rowCount = 0;
  std::uint16_t crossRefCount = 0;
  std::uint8_t codeBits = 0;
  std::uint8_t linkBits = 0;
  std::uint8_t rowBits = 0;
  std::uint8_t entryBits = 0;

  std::uint8_t BitOffset(int column) const;
  std::uint8_t CriteriaCount() const { return bytes.Byte(criteriaList); }
  std::uint8_t CriteriaEntry(int i) const {
    return bytes.Byte(criteriaList + static_cast<std::uint32_t>(i));
  }
  std::uint8_t DisplayCount() const { return bytes.Byte(displayList); }
  std::uint8_t DisplayEntry(int i) const {
    return bytes.Byte(displayList + static_cast<std::uint32_t>(i));
  }
  std::uint8_t FormatByte(int column) const;
  std::uint8_t HeadingBits() const { return bytes.Byte(headingBytes); }
  std::uint8_t FootnoteCount() const { return bytes.Byte(headingBytes + 1); }

  HunkView RowArea() const { return bytes.From(rowArea); }
  HunkView CrossRefArea() const { return bytes.From(crossRefArea); }
  HunkView HeadingArray(int line) const;
  // The column's table (code table or value object) to the end of the hunk;
  // a null view for a column outside 1..n.
  HunkView ColumnTable(int column) const;
  // Bytes from the column's table to the next one (the last: to the row area).
  std::uint32_t ColumnTableBytes(int column) const;

  // Codes read with ReadBits; 0 for row 0, entry 0 or a column outside 1..n.
  std::uint16_t RowCode(std::uint16_t row, int column) const;
  std::uint16_t CrossRefCode(std::uint16_t entry, int column) const;
  std::uint16_t RowLink(std::uint16_t entry) const;
  std::uint16_t LinkCode(std::uint16_t entry) const;
  std::uint16_t CodeElement(int column, std::uint16_t element) const;
  std::uint16_t HeadingNumber(int line, std::uint16_t element) const;
};

class TableDescriptors {
 public:
  TableDescriptors(Fatal& fatal, HunkStore& hunks) : fatal_(fatal), hunks_(hunks) {}

  void Start();
  // Brings table t's hunk into memory and returns its current descriptor.
  const TableDescriptor& EnsureTable(int t);

  // Run once when the family hunk is read: the hunk is kept for the run.
  void BuildFamilyIndex(HunkView familyHunk, int hunk);
  int FamilyCount() const { return static_cast<int>(familyNames_.size()); }
  // Empty for a family outside 1..FamilyCount().
  CountedString FamilyName(int family) const;
  // Family f's table list: its count byte, then the table numbers.
  HunkView FamilyTableList(int family) const;
  HunkView FamilyHunk() const { return HunkView(familyBytes_.data(), familyBytes_.size()); }

 private:
  void Build(TableDescriptor& d, int t, HunkBlock block);
  [[noreturn]] void FirstPartError(int t) { fatal_.HunkError(1, 100 * t + 1010); }
  [[noreturn]] void SecondPartError(int t) { fatal_.HunkError(2, 100 * t + 1020); }

  Fatal& fatal_;
  HunkStore& hunks_;
  std::array<TableDescriptor, HunkStore::kMaxTables + 1> descriptors_{};
  std::array<std::uint64_t, HunkStore::kMaxTables + 1> builtInEpoch_{};
  std::vector<std::uint8_t> familyBytes_;
  std::vector<std::uint32_t> familyLists_;
  std::vector<std::uint32_t> familyNames_;
};

}  // namespace orvelt
