// Texts of codes, fields and cells of the current table, the headings drawn
// above grid columns and device-page fields, and the footnote machinery.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tables/current_table.h"
#include "tables/table_store.h"

namespace orvelt {

class CellFormat {
 public:
  static constexpr int kSlots = 31;
  static constexpr int kMarkChars = 4;
  static constexpr std::size_t kFootnoteChars = 50;

  CellFormat(CurrentTable& table, ScreenFacts& screen);

  CountedString CodeText(int code, int column);
  CountedString RowFieldText(int row, int column, int textKind);
  CountedString CellText(int row, int column);
  CountedString CellTextWithMark(int row, int column);
  CountedString GridCell(int row, int column);
  CountedString CrossRefPartNumber(int entry);
  CountedString PadToIndustryWidth(const CountedString& text);
  CountedString PriceText(const CountedString& text);

  CountedString ColumnHeading(int line, int column);
  CountedString IndustryHeading(int line);
  CountedString FieldLabel(int column);

  void ResetFootnotes();
  void ClearFootnoteMarks();
  void SetFootnoteColumn(int column);
  void BuildFootnotes();
  void CollectRowFootnotes(int row);
  CountedString FootnoteMark(int column);
  std::pair<CountedString, CountedString> FootnoteLines();

  // Footnote state, read by the screens and the tests.
  const CountedString& FootnoteText(int i) const;
  bool FootnoteUsed(int i) const;
  const CountedString& FootnoteMarks(int column) const;

  bool CrossRefGrid() const { return crossRefGrid_; }
  void SetCrossRefGrid(bool on) { crossRefGrid_ = on; }

 private:
  // Part numbers of rows and cross-reference entries as decoded last, by
  // table and number. They hold until the next purge: until then the hunks
  // they were read from stay loaded, so reading them again changes nothing.
  struct CachedNumber {
    int table = 0;  // 0: empty
    int number = 0;
    CountedString text;
  };
  static constexpr std::size_t kCachedNumbers = 8192;
  CachedNumber& CachedSlot(std::vector<CachedNumber>& cache, int number);
  CountedString DecodeRowField(int row, int column, int textKind);
  CountedString DecodeCrossRefPartNumber(int entry);

  CurrentTable& table_;
  ScreenFacts& screen_;
  bool crossRefGrid_ = false;
  int footnoteCount_ = 0;
  std::array<CountedString, kSlots + 1> footnoteTexts_{};
  std::array<bool, kSlots + 1> used_{};
  std::array<bool, kSlots + 1> footnoteColumns_{};
  std::array<CountedString, kSlots + 1> marks_{};
  std::vector<CachedNumber> rowNumbers_, entryNumbers_;
  std::uint32_t cachedPurges_ = 0;
};

}  // namespace orvelt
