// Selection criteria: the typed text becomes a code of the column (the
// criterion value), rows are tested against it by code, and the result list
// is built or narrowed. Also the ordered search over a column's codes.
#pragma once

#include <cstdint>

#include "tables/cell_format.h"
#include "tables/current_table.h"
#include "tables/result_list.h"

namespace orvelt {

// The competitor-number comparison of the part-number lookup, used by the
// ordered search in its cross-reference mode.
class CrossRefComparer {
 public:
  virtual ~CrossRefComparer() = default;
  virtual int CompareCrossRef(int entry, const CountedString& text) = 0;
};

class Criteria {
 public:
  static constexpr std::size_t kSearchChars = 80;
  static constexpr unsigned char kPickMarker = 255;

  Criteria(CurrentTable& table, CellFormat& cells, ResultList& list);
  void SetCrossRefComparer(CrossRefComparer* comparer) { comparer_ = comparer; }

  // criterion: bits 0-4 the column, bits 5-7 the operator. pickedCode: the
  // picked value's code kept beside a pick-form text, which has room for one
  // byte only; used when the text starts with 255.
  void SelectRows(int criterion, int pass, const CountedString& text, int pickedCode = 0);
  bool RowFails(int row, int column, int op, std::int32_t value);
  bool RowPasses(int row, int column, int op, std::int32_t value) {
    return !RowFails(row, column, op, value);
  }
  std::int32_t CriterionValue(int op, int column, const CountedString& text, int pickedCode = 0);
  // The text a code is compared in; also what the criterion value is built to match.
  CountedString ComparedCodeText(int code, int column);
  int CompareCodeText(int code, int column, const CountedString& text);
  // Mode 0 compares codes of the column, mode 1 cross-reference entries.
  int SearchCodes(const CountedString& text, int low, int high, int column, int mode);
  int InsertionPosition() const { return insertion_; }
  // Honours the reversed tie-break flag.
  int CompareTexts(std::string_view a, std::string_view b) const;
  bool ReversedTieBreak() const { return reversed_; }
  void SetReversedTieBreak(bool on) { reversed_ = on; }

 private:
  int Compare(int k, const CountedString& text, int column, int mode);
  template <typename CompareAt>
  int Search(const CountedString& text, int low, int high, CompareAt compare);

  CurrentTable& table_;
  CellFormat& cells_;
  ResultList& list_;
  CrossRefComparer* comparer_ = nullptr;
  int insertion_ = 0;
  bool reversed_ = false;
};

}  // namespace orvelt
