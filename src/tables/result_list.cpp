/*
 * Keeps the rows that pass a chain of criteria, ordered and split into groups of equal keys.
 * AddToList puts each row into a bucket by its key, LinkBuckets joins the buckets into one chain,
 * and NarrowList later drops failing rows and re-sorts the rest inside their groups. A negative
 * link says that the next item begins a new group, so walks take its absolute value; item 0 means
 * none. The re-sort borrows the head, tail and result-row arrays, so ListToRows has to run after
 * it before the result rows are read.
 */
#include "tables/result_list.h"

#include <cstdlib>

namespace orvelt {

ResultList::ResultList(CurrentTable& table, BlockTable* blocks) : table_(table) {
  if (blocks != nullptr) {
    area_ = blocks->AllocBlock(static_cast<std::uint16_t>(kWorkAreaBytes), 0);
  } else {
    ownArea_.assign(kWorkAreaBytes, 0);
    area_ = ownArea_.data();
  }
}

bool ResultList::Ascending(int op, int column) {
  const bool ascending = (op & 2) != 0;
  return column == 7 ? !ascending : ascending;
}

// Keys are 12-bit; a criterion code above 4095 has no bucket and would be
// lost by the re-sort, so it is reported as damage of the table.
int ResultList::Key(int code, int op, int column) {
  if (code < 0 || code > kMaxKey) table_.FirstPartError();
  // Descending order mirrors the code (5 becomes 4090), so low keys come first either way.
  return Ascending(op, column) ? code : kMaxKey - code;
}

void ResultList::ClearList() {
  listCount_ = 0;
  firstItem_ = 0;
  // Zero heads and tails mark empty buckets; the result rows in front of them are left as they
  // were.
  std::memset(area_ + 2 * kHead * kWords, 0, kWorkAreaBytes - 2 * kHead * kWords);
}

void ResultList::AddToList(int row, int code, int op, int column) {
  // The item arrays have 4095 entries; more passing rows do not fit.
  if (listCount_ >= kMaxItems) table_.FirstPartError();
  const int bucket = Key(code, op, column) & kMaxKey;
  const int item = ++listCount_;
  SetWord(kItemRow, item, row);
  SetLink(item, 0);
  const int head = Word(kHead, bucket);
  if (head == 0) {
    SetWord(kHead, bucket, item);
  } else {
    const int tail = Word(kTail, bucket);
    // The tail stays 0 while a bucket has one item, so the second item is linked from the head and
    // later ones from the tail.
    SetLink(tail != 0 ? tail : head, item);
    SetWord(kTail, bucket, item);
  }
}

int ResultList::LinkBuckets() {
  int b = 0;
  while (b < kWords && Word(kHead, b) == 0) ++b;
  if (b == kWords) return 0;
  const int first = Word(kHead, b);
  int previous = b;
  for (int next = b + 1; next < kWords; ++next) {
    if (Word(kHead, next) == 0) continue;
    const int tail = Word(kTail, previous);
    // With items 1 and 3 in one bucket and item 2 in the next used one, item 3 gets link -2.
    SetLink(tail > 0 ? tail : Word(kHead, previous), -static_cast<int>(Word(kHead, next)));
    previous = next;
  }
  // firstItem_ is not set here; the walks need this value there, through SetFirstItem.
  return first;
}

void ResultList::NarrowList(int column, int op, int value,
                            const std::function<bool(int row)>& fails) {
  (void)value;
  int visited = 0;
  while (std::abs(firstItem_) > 0 && fails(Word(kItemRow, std::abs(firstItem_))) &&
         listCount_ > 0 && visited < kMaxItems) {
    --listCount_;
    ++visited;
    firstItem_ = Link(std::abs(firstItem_));
  }
  int prev = firstItem_;
  int cur = prev == 0 ? 0 : Link(std::abs(prev));
  // The visited limit ends the walk even if the links form a loop.
  while (std::abs(cur) > 0 && listCount_ > 0 && visited < kMaxItems) {
    if (fails(Word(kItemRow, std::abs(cur)))) {
      --listCount_;
      ++visited;
      // With item 4 linked to -7 and item 7 to 9, removing 7 gives item 4 the link -9.
      const int next = Link(std::abs(cur));
      // Removing a group's first item passes the group start on.
      if (next < 0 || Link(std::abs(prev)) < 0)
        SetLink(std::abs(prev), -std::abs(next));
      else
        SetLink(std::abs(prev), next);
      cur = next;
    } else {
      ++visited;
      prev = cur;
      cur = Link(std::abs(cur));
    }
  }
  if (listCount_ > 0) ResortGroups(column, op);
}

void ResultList::ResortGroups(int column, int op) {
  visited_ = 0;
  int item = std::abs(firstItem_);
  while (item > 0 && visited_ < listCount_) item = ResortGroup(item, column, op);
}

// While a group is sorted the result rows hold its keys, the head array its
// rows and the tail array its items.
int ResultList::ResortGroup(int start, int column, int op) {
  int n = 0;
  int smallest = kWords;
  int a = start;
  while (a > 0 && visited_ < listCount_ && n < kMaxItems) {
    ++n;
    ++visited_;
    const int row = Word(kItemRow, a);
    const int key = Key(table_.FieldCode(row, column), op, column);
    if (key < smallest) smallest = key;
    SetWord(kTail, n, a);
    SetWord(kHead, n, row);
    SetWord(kRows, n, key);
    a = Link(a);
  }
  if (n == 0) return 0;
  // Stored positive because the pass for the largest key negates it again, which restores the next
  // group's mark.
  SetLink(Word(kTail, n), std::abs(a));
  int c = smallest;
  int j = 0;
  visited_ -= n;
  while (c <= kMaxKey && visited_ <= listCount_) {
    int larger = kWords;
    ++visited_;
    // One pass per distinct key: rows 5, 8, 9 with keys 30, 10, 30 are written back as 8, 5, 9,
    // with a group break after 8. Equal keys keep their order.
    for (int k = 1; k <= n; ++k) {
      const int key = Word(kRows, k);
      if (key == c) {
        ++j;
        SetWord(kItemRow, Word(kTail, j), Word(kHead, k));
      } else if (key > c && key < larger) {
        larger = key;
      }
    }
    const int slot = Word(kTail, j);
    SetLink(slot, -Link(slot));
    // With no larger key left, c becomes 4096 and ends the loop.
    c = larger;
  }
  return std::abs(a);
}

void ResultList::ListToRows() {
  const int n = std::min(listCount_, kMaxItems);
  int item = std::abs(firstItem_);
  int i = 1;
  while (item > 0 && i <= n) {
    SetWord(kRows, i, Word(kItemRow, item));
    item = std::abs(Link(item));
    ++i;
  }
  SetWord(kRows, 0, i - 1);
}

std::vector<int> ResultList::ListRows() const {
  std::vector<int> rows;
  int item = std::abs(firstItem_);
  while (item > 0 && static_cast<int>(rows.size()) < listCount_) {
    rows.push_back(Word(kItemRow, item));
    item = std::abs(Link(item));
  }
  return rows;
}

std::vector<bool> ResultList::GroupStarts() const {
  std::vector<bool> starts;
  int item = std::abs(firstItem_);
  // No link leads to the first item, so its group start is set here.
  bool start = true;
  while (item > 0 && static_cast<int>(starts.size()) < listCount_) {
    starts.push_back(start);
    const int link = Link(item);
    start = link < 0;
    item = std::abs(link);
  }
  return starts;
}

int ResultList::RowAt(int i) const { return i >= 0 && i < kWords ? Word(kRows, i) : 0; }

void ResultList::SetRowAt(int i, int row) {
  // Word 0 holds the row count, so index 0 is refused.
  if (i < 1 || i > kMaxItems) table_.FirstPartError();
  SetWord(kRows, i, row);
}

void ResultList::SetRowsCount(int n) {
  if (n < 0 || n > kMaxItems) table_.FirstPartError();
  SetWord(kRows, 0, n);
}

void ResultList::IncrementRowsCount() {
  if (RowsCount() >= kMaxItems) table_.FirstPartError();
  SetWord(kRows, 0, RowsCount() + 1);
}

}  // namespace orvelt
