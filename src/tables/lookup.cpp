#include "tables/lookup.h"

#include "tables/text_rules.h"

namespace orvelt {

PartNumberLookup::PartNumberLookup(CurrentTable& table, CellFormat& cells, Criteria& criteria)
    : table_(table), cells_(cells), criteria_(criteria) {
  criteria_.SetCrossRefComparer(this);
}

PartNumberLookup::~PartNumberLookup() { criteria_.SetCrossRefComparer(nullptr); }

int PartNumberLookup::SearchCurrent(const CountedString& text, int kind) {
  if (kind == 0) return criteria_.SearchCodes(text, 1, table_.RowCount(), 3, 0);
  // Dropped however the search ends: another table's entries must not be read.
  struct Reset {
    std::optional<CellFormat::PartNumbers>& entries;
    ~Reset() { entries.reset(); }
  } reset{entries_};
  entries_.emplace(cells_.Numbers(1));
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
  const int result = entry <= 0 ? 1
                     : entries_.has_value()
                         ? criteria_.CompareTexts((*entries_)[entry], text)
                         : criteria_.CompareTexts(cells_.CrossRefPartNumberView(entry), text);
  criteria_.SetReversedTieBreak(false);
  return result;
}

void PartNumberLookup::DropStaleEnds() {
  const std::uint64_t epoch = table_.Epoch();
  if (epoch != 0 && epoch == endsEpoch_) return;
  for (auto& table : ends_) table = {};
  endsEpoch_ = epoch;
}

PartNumberLookup::ListEnds* PartNumberLookup::Ends(int t, int kind) {
  if (t < 1 || t >= static_cast<int>(ends_.size())) return nullptr;
  DropStaleEnds();
  return &ends_[static_cast<std::size_t>(t)][static_cast<std::size_t>(kind)];
}

bool PartNumberLookup::Outside(const ListEnds& ends, const CountedString& text, int kind) {
  if (!ends.ordered || text.empty()) return false;
  // Compared as the search compares them.
  const bool reversed = kind == 1;
  return CompareTexts(ends.first, text, reversed) > 0 ||
         CompareTexts(ends.last, text, reversed) < 0;
}

bool PartNumberLookup::OutsideList(const CountedString& text, int kind) {
  const int count = kind == 0 ? table_.RowCount() : table_.CrossRefCount();
  ListEnds* ends = Ends(table_.Table(), kind);
  if (ends == nullptr) return false;
  if (!ends->known) {
    ends->known = true;
    ends->empty = count == 0;
    if (!ends->empty) {
      // Kept here until the next purge, so not in the cache of decoded numbers.
      ends->first =
          kind == 0 ? cells_.RowPartNumberUncached(1) : cells_.CrossRefPartNumberUncached(1);
      ends->last = kind == 0 ? cells_.RowPartNumberUncached(count)
                             : cells_.CrossRefPartNumberUncached(count);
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
  // Only a bind or a search can purge: the ends are checked for that after
  // each, not for every table passed over.
  DropStaleEnds();
  for (int t = 1; t <= last - 1; ++t) {
    if (t == skip) continue;
    // What an earlier bind since the last purge told of this list: empty
    // (compares nothing, as if searched), or text outside it.
    if (t < static_cast<int>(ends_.size())) {
      const ListEnds& ends = ends_[static_cast<std::size_t>(t)][static_cast<std::size_t>(kind)];
      if (ends.known && ends.empty) continue;
      if (ends.known && Outside(ends, text, kind)) {
        if (kind == 1) passedOver = t;
        continue;
      }
    }
    table_.BindTable(t);
    if (OutsideList(text, kind)) {
      if (kind == 1) passedOver = t;
    } else {
      if (kind == 1 && table_.CrossRefCount() > 0) passedOver = 0;
      const int hit = SearchCurrent(text, kind);
      if (hit != 0) return hit;
    }
    DropStaleEnds();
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
