// Part-number lookup across tables: the current table's own part numbers,
// its cross-reference list, the other tables, then every cross-reference list.
#pragma once

#include <cstdint>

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

 private:
  int SearchCurrent(const CountedString& text, int kind);

  CurrentTable& table_;
  CellFormat& cells_;
  Criteria& criteria_;
  bool matchedByCrossRef_ = false;
  int lastEntry_ = 0;
  int lastTable_ = 0;
};

}  // namespace orvelt
