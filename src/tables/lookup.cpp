#include "tables/lookup.h"

namespace orvelt {

PartNumberLookup::PartNumberLookup(CurrentTable& table, CellFormat& cells, Criteria& criteria)
    : table_(table), cells_(cells), criteria_(criteria) {
  criteria_.SetCrossRefComparer(this);
}

PartNumberLookup::~PartNumberLookup() { criteria_.SetCrossRefComparer(nullptr); }

int PartNumberLookup::SearchCurrent(const CountedString& text, int kind) {
  if (kind == 0) return criteria_.SearchCodes(text, 1, table_.RowCount(), 3, 0);
  return criteria_.SearchCodes(text, 1, table_.CrossRefCount(), 0, 1);
}

int PartNumberLookup::FindPartNumber(const CountedString& text) {
  const int t0 = table_.Table();
  table_.SetLinkCode(CurrentTable::kNoLink);
  int r = SearchCurrent(text, 0);
  if (r == 0) {
    const int e = SearchCurrent(text, 1);
    if (e != 0) {
      r = table_.LinkedRow(e);
      matchedByCrossRef_ = r != 0;
    }
  }
  if (r == 0) r = SearchTables(t0, text, 0);
  if (r == 0) {
    r = FindCompetitorNumber(text);
    matchedByCrossRef_ = r != 0;
  }
  if (r == 0) table_.BindTable(t0);
  table_.ComputeColumnLayout();
  return r;
}

int PartNumberLookup::CompareCrossRef(int entry, const CountedString& text) {
  lastEntry_ = entry;
  lastTable_ = table_.Table();
  criteria_.SetReversedTieBreak(true);
  const int result = entry <= 0 ? 1 : criteria_.CompareTexts(cells_.CrossRefPartNumber(entry), text);
  criteria_.SetReversedTieBreak(false);
  return result;
}

int PartNumberLookup::SearchTables(int skip, const CountedString& text, int kind) {
  table_.BindTable(1);
  const int last = table_.TableCountInDatabase();
  for (int t = 1; t <= last - 1; ++t) {
    if (t == skip) continue;
    table_.BindTable(t);
    const int hit = SearchCurrent(text, kind);
    if (hit != 0) return hit;
  }
  table_.BindTable(last);
  return SearchCurrent(text, kind);
}

int PartNumberLookup::FindCompetitorNumber(const CountedString& text) {
  const int t = table_.Table();
  int e = SearchCurrent(text, 1);
  if (e == 0) e = SearchTables(t, text, 1);
  return e != 0 ? table_.LinkedRow(e) : 0;
}

}  // namespace orvelt
