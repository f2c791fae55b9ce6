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

PartNumberLookup::ListEnds* PartNumberLookup::Ends(int t, int kind) {
  if (t < 1 || t >= static_cast<int>(ends_.size())) return nullptr;
  if (table_.Purges() != endsPurges_) {
    for (auto& table : ends_) table = {};
    endsPurges_ = table_.Purges();
  }
  return &ends_[static_cast<std::size_t>(t)][static_cast<std::size_t>(kind)];
}

bool PartNumberLookup::Outside(const ListEnds& ends, const CountedString& text, int kind) {
  if (!ends.ordered || text.empty()) return false;
  // Compared as the search compares them.
  criteria_.SetReversedTieBreak(kind == 1);
  const bool outside = criteria_.CompareTexts(ends.first, text) > 0 || criteria_.CompareTexts(ends.last, text) < 0;
  criteria_.SetReversedTieBreak(false);
  return outside;
}

bool PartNumberLookup::KnownEmpty(int t, int kind) {
  const ListEnds* ends = Ends(t, kind);
  return ends != nullptr && ends->known && ends->empty;
}

bool PartNumberLookup::KnownOutside(int t, const CountedString& text, int kind) {
  const ListEnds* ends = Ends(t, kind);
  return ends != nullptr && ends->known && !ends->empty && Outside(*ends, text, kind);
}

bool PartNumberLookup::OutsideList(const CountedString& text, int kind) {
  const int count = kind == 0 ? table_.RowCount() : table_.CrossRefCount();
  ListEnds* ends = Ends(table_.Table(), kind);
  if (ends == nullptr) return false;
  if (!ends->known) {
    ends->known = true;
    ends->empty = count == 0;
    if (!ends->empty) {
      ends->first = kind == 0 ? cells_.RowFieldText(1, 3, 9) : cells_.CrossRefPartNumber(1);
      ends->last = kind == 0 ? cells_.RowFieldText(count, 3, 9) : cells_.CrossRefPartNumber(count);
      criteria_.SetReversedTieBreak(kind == 1);
      ends->ordered = criteria_.CompareTexts(ends->first, ends->last) <= 0;
      criteria_.SetReversedTieBreak(false);
    }
  }
  return !ends->empty && Outside(*ends, text, kind);
}

int PartNumberLookup::SearchTables(int skip, const CountedString& text, int kind) {
  table_.BindTable(1);
  const int last = table_.TableCountInDatabase();
  // A list passed over without comparing is searched after all when it
  // would have been the last one compared, so that the last compared entry
  // is the one the full walk leaves.
  int passedOver = 0;
  for (int t = 1; t <= last - 1; ++t) {
    if (t == skip || KnownEmpty(t, kind)) continue;
    if (KnownOutside(t, text, kind)) {
      if (kind == 1) passedOver = t;
      continue;
    }
    table_.BindTable(t);
    if (OutsideList(text, kind)) {
      if (kind == 1) passedOver = t;
      continue;
    }
    if (kind == 1 && table_.CrossRefCount() > 0) passedOver = 0;
    const int hit = SearchCurrent(text, kind);
    if (hit != 0) return hit;
  }
  if (passedOver != 0) {
    table_.BindTable(last);
    if (table_.CrossRefCount() == 0) {
      table_.BindTable(passedOver);
      SearchCurrent(text, kind);
    }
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
