// Part-number lookup across tables: the current table's own part numbers,
// its cross-reference list, the other tables, then every cross-reference list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"

namespace orvelt {

class PartNumberLookup : public CrossRefComparer {
 public:
  PartNumberLookup(CurrentTable& table, CellFormat& cells, Criteria& criteria);
  ~PartNumberLookup() override;
  PartNumberLookup(const PartNumberLookup&) = delete;
  PartNumberLookup& operator=(const PartNumberLookup&) = delete;

  int FindPartNumber(const CountedString& text);
  int CompareCrossRef(int entry, const CountedString& text) override;
  int SearchTables(int skip, const CountedString& text, int kind);
  int FindCompetitorNumber(const CountedString& text);

  bool MatchedByCrossRef() const { return matchedByCrossRef_; }
  void SetMatchedByCrossRef(bool on) { matchedByCrossRef_ = on; }
  int LastComparedEntry() const { return lastEntry_; }
  int LastComparedTable() const { return lastTable_; }
  // For an answer found elsewhere (an index of the same lists): what the
  // walk would have left of the entry it matched.
  void SetLastCompared(int table, int entry) {
    lastTable_ = table;
    lastEntry_ = entry;
  }

 private:
  int SearchCurrent(const CountedString& text, int kind);
  // Whether the current table's rows (kind 0) or cross-reference list
  // (kind 1) cannot hold text: the lists are stored in order, so a text
  // before the first number or after the last one is not in them.
  bool OutsideList(const CountedString& text, int kind);

  // The first and last numbers of each table's two lists, as decoded last;
  // decoded again when the store's epoch moves, like everything read from
  // the hunks.
  struct ListEnds {
    bool known = false;
    bool empty = false;
    bool ordered = false;  // first not after last; else the ends tell nothing
    CountedString first, last;
  };
  // The ends of table t's list, dropped first when the epoch moved between.
  ListEnds* Ends(int t, int kind);
  void DropStaleEnds();
  bool Outside(const ListEnds& ends, const CountedString& text, int kind);
  std::array<std::array<ListEnds, 2>, CurrentTable::kHighestTable + 1> ends_{};
  std::uint64_t endsEpoch_ = 0;

  CurrentTable& table_;
  CellFormat& cells_;
  // The entries of the cross-reference list being searched.
  std::optional<CellFormat::PartNumbers> entries_;
  Criteria& criteria_;
  bool matchedByCrossRef_ = false;
  int lastEntry_ = 0;
  int lastTable_ = 0;
};

}  // namespace orvelt
