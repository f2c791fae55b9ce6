// The result list: rows that passed the criteria so far, in buckets by a
// 12-bit key on the first pass and re-sorted inside groups of equal keys on
// every later pass; ListToRows turns it into the result rows the screens page.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "dbengine/block_table.h"
#include "tables/current_table.h"

namespace orvelt {

class ResultList {
 public:
  static constexpr int kWords = 4096;
  static constexpr int kMaxItems = 4095;
  static constexpr int kMaxKey = 4095;
  static constexpr std::size_t kWorkAreaBytes = 40960;

  // With blocks, the work area comes from AllocBlock (untracked, never purged).
  explicit ResultList(CurrentTable& table, BlockTable* blocks = nullptr);

  // Ascending when bit 1 of the operator is set; price (column 7) reversed.
  static bool Ascending(int op, int column);

  void SetTableRowTotal(int n) { tableRowTotal_ = n; }
  int TableRowTotal() const { return tableRowTotal_; }
  void ClearList();
  void AddToList(int row, int code, int op, int column);
  int LinkBuckets();
  void NarrowList(int column, int op, int value, const std::function<bool(int row)>& fails);
  void ResortGroups(int column, int op);
  void ListToRows();

  int ListCount() const { return listCount_; }
  int FirstItem() const { return firstItem_; }
  void SetFirstItem(int item) { firstItem_ = item; }
  // The rows of the list in list order, and where each group begins; for
  // tests and diagnostics (does not touch the result rows).
  std::vector<int> ListRows() const;
  std::vector<bool> GroupStarts() const;

  // --- result rows ---
  int RowsCount() const { return Word(kRows, 0); }
  int RowAt(int i) const;
  void SetRowAt(int i, int row);
  void SetRowsCount(int n);
  void IncrementRowsCount();
  void ClearRows() { SetWord(kRows, 0, 0); }

  void RecordLastCriterion(int column, int op) {
    lastColumn_ = static_cast<std::uint8_t>(column);
    lastOperator_ = static_cast<std::uint8_t>(op);
  }
  // Column and operator of the last criterion applied.
  std::pair<std::uint8_t, std::uint8_t> LastCriterion() const {
    return {lastColumn_, lastOperator_};
  }
  std::uint8_t LastCriterionColumn() const { return lastColumn_; }
  std::uint8_t LastCriterionOperator() const { return lastOperator_; }

 private:
  // The five arrays of the work area, 4096 words each.
  enum Array { kRows = 0, kHead = 1, kTail = 2, kItemRow = 3, kItemLink = 4 };
  std::uint16_t Word(Array a, int i) const {
    std::uint16_t v;
    std::memcpy(&v, area_ + 2 * (a * kWords + i), 2);
    return v;
  }
  void SetWord(Array a, int i, int v) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(area_ + 2 * (a * kWords + i), &w, 2);
  }
  int Link(int item) const { return static_cast<std::int16_t>(Word(kItemLink, item)); }
  void SetLink(int item, int link) { SetWord(kItemLink, item, link); }
  int Key(int code, int op, int column);
  int ResortGroup(int start, int column, int op);

  CurrentTable& table_;
  std::vector<std::uint8_t> ownArea_;
  std::uint8_t* area_ = nullptr;  // kWorkAreaBytes
  int listCount_ = 0;
  int firstItem_ = 0;
  int tableRowTotal_ = 0;
  int visited_ = 0;
  std::uint8_t lastColumn_ = 0;
  std::uint8_t lastOperator_ = 0;
};

}  // namespace orvelt
