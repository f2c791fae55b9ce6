#include "tables/criteria.h"

#include "tables/text_rules.h"

namespace orvelt {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

CountedString Cut(const CountedString& s, std::size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

// A typed number in the form numeric texts have in code tables: a leading
// zero before a bare point, "," read as ".", sign and integer digits right
// aligned in five positions.
CountedString NumericCodeForm(CountedString s) {
  if (!s.empty() && (s[0] == '.' || s[0] == ',')) s = Join("0", s);
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  std::size_t i = 0;
  while (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) ++i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const std::size_t position = i + 1;
  if (i > 0 && position < 6) s = Join(CountedString(6 - position, ' '), s);
  return s;
}
}  // namespace

Criteria::Criteria(CurrentTable& table, CellFormat& cells, ResultList& list)
    : table_(table), cells_(cells), list_(list) {}

int Criteria::CompareTexts(std::string_view a, std::string_view b) const {
  return orvelt::CompareTexts(a, b, reversed_);
}

void Criteria::SelectRows(int criterion, int pass, const CountedString& text, int pickedCode) {
  const int column = criterion & 31;
  int op = (criterion & 0xFF) >> 5;
  const std::int32_t value = CriterionValue(op, column, text, pickedCode);
  if (text.find('-') != CountedString::npos && op % 2 == 0) op ^= 6;
  if (pass == 1) {
    list_.ClearList();
    for (int row = 1; row <= list_.TableRowTotal(); ++row) {
      if (RowPasses(row, column, op, value))
        list_.AddToList(row, table_.FieldCode(row, column), op, column);
    }
    list_.SetFirstItem(list_.ListCount() > 0 ? list_.LinkBuckets() : 0);
    list_.RecordLastCriterion(column, op);
  } else if (list_.ListCount() > 0) {
    list_.NarrowList(column, op, value, [&](int row) { return RowFails(row, column, op, value); });
    list_.RecordLastCriterion(column, op);
  }
}

bool Criteria::RowFails(int row, int column, int op, std::int32_t value) {
  const std::int32_t code = table_.FieldCode(row, column);
  if (code <= 0) return true;
  switch (op) {
    case 0:
    case 2:
      return code > value;
    case 1:
    case 7:
      return code != value;
    case 3:
    case 5:
      return code == value;
    default:  // 4, 6
      return code < value;
  }
}

std::int32_t Criteria::CriterionValue(int op, int column, const CountedString& text,
                                      int pickedCode) {
  // The pick form needs its code byte; a lone 255 is an ordinary text.
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == kPickMarker) {
    return pickedCode > 0 ? pickedCode : static_cast<unsigned char>(text[1]);
  }
  // Held in 32 bits: n + 1 must stay above every code.
  const std::int32_t n = table_.ColumnCodeCount(column);
  CountedString s;
  if (table_.IsNumberColumn(column)) {
    const int integerWidth = table_.DecimalIntegerWidth(column);
    s = Cut(
        LeadingZero(AlignDecimal(TrimSpaces(text), integerWidth, table_.DecimalTotalWidth(column))),
        kSearchChars);
    const std::size_t dot = s.find('.');
    const std::size_t typed = dot != CountedString::npos ? dot : text.size();
    if (typed > static_cast<std::size_t>(integerWidth)) return n + 1;
  } else if (table_.IsTextListColumn(column)) {
    s = Cut(TrimSpaces(text), kSearchChars);
  } else {
    s = Cut(text, kSearchChars);
    bool numeric = true;
    for (char c : s) numeric = numeric && IsNumberChar(c);
    if (numeric && !s.empty()) s = NumericCodeForm(s);
  }
  if (s.empty()) return 0;

  const int r = SearchCodes(s, 1, n, column, 0);
  if (r > 0) return r;
  // k: the first code whose text is larger than s, found by stepping from
  // where the search stopped (codes are stored in ascending text order).
  std::int32_t k = insertion_ < 1 ? 1 : insertion_;
  while (k <= n && CompareCodeText(k, column, s) <= 0) ++k;
  while (k > 1 && CompareCodeText(k - 1, column, s) > 0) --k;
  if (k == 1) return 0;
  if (k == n + 1) return n + 1;
  return op <= 3 ? k - 1 : k;
}

CountedString Criteria::ComparedCodeText(int code, int column) {
  if (column == 3) return cells_.RowFieldText(code, 3, 9);
  if (table_.IsNumberColumn(column)) {
    return LeadingZero(AlignDecimal(TrimSpaces(table_.DecimalText(column, code, false)),
                                    table_.DecimalIntegerWidth(column),
                                    table_.DecimalTotalWidth(column)));
  }
  if (table_.IsTextListColumn(column)) {
    if (code > table_.ElementCount(column, 4)) return "=====";
    const int number = table_.IntegerAt(column, code);
    if (number == 0) return {};
    return TrimSpaces(table_.GetText(5, number));
  }
  return cells_.CodeText(code, column);
}

int Criteria::CompareCodeText(int code, int column, const CountedString& text) {
  if (code <= 0) return 1;
  // The part number is compared in the cache, without a copy.
  if (column == 3) return CompareTexts(cells_.RowPartNumberView(code), text);
  return CompareTexts(ComparedCodeText(code, column), text);
}

int Criteria::Compare(int k, const CountedString& text, int column, int mode) {
  if (mode == 1) return comparer_ != nullptr ? comparer_->CompareCrossRef(k, text) : 1;
  return CompareCodeText(k, column, text);
}

// Binary search over codes (or entries) low..high in stored order. After a
// miss the insertion position is the first larger one, 0 when that is the
// first, high + 1 when every one is smaller. Midpoints in 32 bits.
int Criteria::SearchCodes(const CountedString& text, int low, int high, int column, int mode) {
  if (mode == 0 && column == 3) {
    CellFormat::PartNumbers numbers = cells_.Numbers(0);
    return Search(text, low, high,
                  [&](int k) { return k <= 0 ? 1 : CompareTexts(numbers[k], text); });
  }
  return Search(text, low, high, [&](int k) { return Compare(k, text, column, mode); });
}

template <typename CompareAt>
int Criteria::Search(const CountedString& text, int low, int high, CompareAt compare) {
  if (text.empty()) {
    insertion_ = 0;
    return 0;
  }
  while (low < high) {
    const int mid = static_cast<int>((static_cast<std::int64_t>(low) + high) / 2);
    insertion_ = mid;
    const int c = compare(mid);
    if (c < 0)
      low = mid + 1;
    else if (c > 0)
      high = mid - 1;
    else
      return mid;
  }
  const int c = high == 0 ? 1 : compare(low);
  if (c < 0) {
    insertion_ = low + 1;
    return 0;
  }
  if (c > 0) {
    insertion_ = low > 1 ? low : 0;
    return 0;
  }
  return low;
}

}  // namespace orvelt
