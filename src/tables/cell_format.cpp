/*
 * Turns the current table's numeric codes into display text and gathers the footnotes that go with
 * them. A grid cell is built from field codes read through CurrentTable, then gets its footnote
 * mark and its padding. Part numbers are joined from columns 1 to 3 and pass through a cache
 * checked against the store's epoch; views of them may point into the shared scratch_. Footnotes
 * depend on call order: BuildFootnotes comes first and also resets the column choice, then any
 * SetFootnoteColumn calls, then the calls that collect marks, and FootnoteLines last, since it
 * lists what those calls marked as used.
 */
#include "tables/cell_format.h"

#include <algorithm>

#include "tables/text_rules.h"

namespace orvelt {

namespace {
constexpr char kColour2 = 2;
constexpr char kColour3 = 3;
constexpr char kColour5 = 5;
constexpr std::size_t kCodeTextChars = 80;
constexpr std::size_t kFieldLimit = 128;
const CountedString kBadListCode = "=====";

using table_text::Append;
using table_text::PadVisible;

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

CellFormat::CellFormat(CurrentTable& table, ScreenFacts& screen) : table_(table), screen_(screen) {
  ResetFootnotes();
}

// Code 0 means no value and gives an empty text. Otherwise the kind of column decides where the
// text comes from: a decimal, a text of kind 5 found through the column's integers, or a text of
// kind 9.
CountedString CellFormat::CodeText(int code, int column) {
  if (code == 0) return {};
  CountedString s;
  if (table_.IsNumberColumn(column)) {
    s = LeadingZero(table_.DecimalText(column, code, false));
  } else if (table_.IsTextListColumn(column)) {
    if (code > table_.ElementCount(column, 4))
      s = kBadListCode;
    else
      s = table_.GetText(5, table_.IntegerAt(column, code));
  } else {
    s = table_.GetText(9, table_.CodeTextNumber(code, column));
  }
  // Cut before trimming, so that spaces left at the end by the cut go too.
  if (s.size() > kCodeTextChars) s.resize(kCodeTextChars);
  return TrimTrailingSpaces(s);
}

// Each table and number has one slot, shared with others that map to it; the one decoded last
// wins. A text that cannot be cached is still returned, from scratch_.
template <typename Decode>
std::string_view CellFormat::Cached(NumberCache& cache, int number, Decode decode) {
  if (!cache) {
    // Zeroed slots have epoch 0 and so can never match. If the allocation fails, the number is
    // simply decoded, and the next call tries again.
    cache.reset(static_cast<CachedNumber*>(std::calloc(kCachedNumbers, sizeof(CachedNumber))));
    if (!cache) return scratch_ = decode();
  }
  // Taken before decoding: if decode itself moves the epoch, the entry is stored under the old one
  // and misses next time instead of passing for current.
  const std::uint64_t epoch = table_.Epoch();
  const auto table = static_cast<std::uint32_t>(table_.Table());
  // Row 5 of table 3 has key 3 * 65536 + 5 = 196613. Numbers must fit in 16 bits, or they would
  // run into the table's part of the key.
  const auto key = table << 16 | static_cast<std::uint32_t>(number);
  CachedNumber& slot = cache[SlotOf(table, number)];
  if (slot.key == key && slot.epoch == epoch && epoch != 0) return {slot.text, slot.length};
  scratch_ = decode();
  if (epoch != 0 && scratch_.size() <= sizeof(slot.text)) {
    slot.key = key;
    slot.epoch = epoch;
    slot.length = static_cast<std::uint8_t>(scratch_.size());
    std::copy(scratch_.begin(), scratch_.end(), slot.text);
  } else if (slot.key == key) {
    // The new text cannot be kept, so the outdated entry for the same number is emptied.
    slot.key = 0;
  }
  return scratch_;
}

void CellFormat::PartNumbers::Refresh() {
  table_ = static_cast<std::uint32_t>(cells_.table_.Table());
  count_ = kind_ == 0 ? cells_.table_.RowCount() : cells_.table_.CrossRefCount();
  epoch_ = cells_.table_.Epoch();
  // Null until the first decode allocates the cache, which is one more reason to refresh after a
  // miss.
  slots_ = (kind_ == 0 ? cells_.rowNumbers_ : cells_.entryNumbers_).get();
}

// A hit uses only the members copied by Refresh. A miss goes through CellFormat, which may
// allocate the cache or move the epoch, so the copies are renewed; the text stays valid because
// Refresh touches neither scratch_ nor the slots.
std::string_view CellFormat::PartNumbers::operator[](int number) {
  if (slots_ != nullptr && number >= 1 && number <= count_) {
    const CachedNumber& slot = slots_[SlotOf(table_, number)];
    if (slot.key == (table_ << 16 | static_cast<std::uint32_t>(number)) && slot.epoch == epoch_ &&
        epoch_ != 0) {
      return {slot.text, slot.length};
    }
  }
  const std::string_view text =
      kind_ == 0 ? cells_.RowPartNumberView(number) : cells_.CrossRefPartNumberView(number);
  Refresh();
  return text;
}

// Only column 3 with text kind 9 is cached; any other field is decoded on each call.
CountedString CellFormat::RowFieldText(int row, int column, int textKind) {
  if (column != 3 || textKind != 9) return DecodeRowField(row, column, textKind);
  return CountedString(RowPartNumberView(row));
}

std::string_view CellFormat::RowPartNumberView(int row) {
  const int count = table_.RowCount();
  if (row < 1 || row > count) return scratch_ = DecodeRowField(row, 3, 9);
  return Cached(rowNumbers_, row, [&] { return DecodeRowField(row, 3, 9); });
}

// Part 2 is a decimal whatever the text kind; the others go from code to text number to text, and
// a 0 at either step gives an empty part. Texts are trimmed for columns up to 3, so that part
// numbers join without gaps.
CountedString CellFormat::FieldPart(int i, int code, int column, int textKind) {
  if (code == 0) return {};
  if (i == 2) return table_.DecimalText(2, code, false);
  const int n = textKind == 5 ? table_.IntegerAt(i, code) : table_.CodeTextNumber(code, i);
  if (n == 0) return {};
  CountedString part = table_.GetText(textKind, n);
  return column <= 3 ? TrimSpaces(part) : part;
}

namespace {
// A part that would bring the field to 128 characters is left out.
void AddPart(CountedString& field, const CountedString& part) {
  // With 120 characters in the field, a part of 7 fits and one of 8 is dropped. A shorter part
  // after a dropped one can still be added.
  if (field.size() + part.size() < kFieldLimit) field += part;
}
}  // namespace

CountedString CellFormat::DecodeRowField(int row, int column, int textKind) {
  const int first = column == 3 ? 1 : column;
  const int last = column == 3 ? 3 : column;
  CountedString result;
  for (int i = first; i <= last; ++i)
    AddPart(result, FieldPart(i, table_.FieldCode(row, i), column, textKind));
  return result;
}

void CellFormat::CacheRowPartNumbers(const std::vector<int>& rows) {
  // Many rows share the codes of each part: each code's text is read once.
  PartTexts& parts = scanParts_;
  // The same code can stand for another text in another table, and ForEachPartNumber shares these
  // lists.
  parts.Clear();
  const int count = table_.RowCount();
  for (int row : rows) {
    // A row past the table's is never cached; RowFieldText reads it alone.
    if (row < 1 || row > count) continue;
    // The returned view is not needed; the call is made to fill the slot. Rows already cached are
    // not decoded again.
    Cached(rowNumbers_, row, [&] {
      CountedString text;
      for (int i = 1; i <= 3; ++i) parts.Append(text, i, table_.FieldCode(row, i));
      return text;
    });
  }
}

// The code is the index into the part's list, so the lists grow to the largest code met. The texts
// are those of column 3 and kind 9, which makes the joined number equal to RowFieldText(row, 3,
// 9).
void CellFormat::PartTexts::Append(CountedString& number, int i, int code) {
  const auto c = static_cast<std::size_t>(code);
  auto& texts = texts_[static_cast<std::size_t>(i)];
  auto& known = known_[static_cast<std::size_t>(i)];
  if (c >= texts.size()) {
    texts.resize(c + 1);
    known.resize(c + 1);
  }
  if (!known[c]) {
    texts[c] = cells_.FieldPart(i, code, 3, 9);
    known[c] = true;
  }
  AddPart(number, texts[c]);
}

void CellFormat::PartTexts::Clear() {
  for (auto& known : known_) known.assign(known.size(), false);
}

void CellFormat::ForEachPartNumber(int kind, const std::function<void(int, std::string_view)>& f) {
  ScannedNumbers& kept = scanned_[kind == 1 ? 1 : 0];
  const int table = table_.Table();
  // A store that cannot say when its reads change (epoch 0) keeps nothing.
  if (kept.table == table && kept.table != 0 && kept.epoch != 0 && kept.epoch == table_.Epoch()) {
    std::size_t start = 0;
    for (std::size_t n = 0; n < kept.ends.size(); ++n) {
      // With ends 5 and 12, the second number is characters 5 to 11 of the buffer.
      f(static_cast<int>(n) + 1, std::string_view(kept.text).substr(start, kept.ends[n] - start));
      start = kept.ends[n];
    }
    return;
  }
  // Marked as empty until the pass is complete, so that one broken off by an exception in f is not
  // replayed later as a full list.
  kept.table = 0;
  PartTexts& parts = scanParts_;
  parts.Clear();
  const std::array<std::vector<std::uint16_t>, 3> codes = {
      table_.Codes(1, kind == 1), table_.Codes(2, kind == 1), table_.Codes(3, kind == 1)};
  kept.text.clear();
  kept.ends.clear();
  kept.ends.reserve(codes[0].size());
  CountedString number;
  // The first list sets the number of entries; the other two must be at least as long.
  for (std::size_t n = 0; n < codes[0].size(); ++n) {
    number.clear();
    for (int i = 1; i <= 3; ++i) parts.Append(number, i, codes[static_cast<std::size_t>(i) - 1][n]);
    kept.text += number;
    kept.ends.push_back(static_cast<std::uint32_t>(kept.text.size()));
    f(static_cast<int>(n) + 1, number);
  }
  // Read after the pass, which may have purged: what it decoded stays true.
  kept.epoch = table_.Epoch();
  kept.table = table;
}

CountedString CellFormat::CellText(int row, int column) {
  if (column == 3) return TrimSpaces(RowFieldText(row, 3, 9));
  if (table_.IsTextListColumn(column)) return TrimSpaces(RowFieldText(row, column, 5));
  if (table_.IsNumberColumn(column)) {
    return LeadingZero(table_.DecimalText(column, table_.FieldCode(row, column), false));
  }
  return TrimSpaces(RowFieldText(row, column, 9));
}

CountedString CellFormat::CellTextWithMark(int row, int column) {
  return Join(CellText(row, column), FootnoteMark(column));
}

// Unlike CellText, field texts keep their outer spaces here. The order matters: the mark is joined
// before the price form and the left padding, and the fill comes last so that it counts them all.
CountedString CellFormat::GridCell(int row, int column) {
  CountedString s;
  if (column == 3) {
    s = Join(RowFieldText(row, 3, 9), FootnoteMark(3));
    if (crossRefGrid_) s = Join(" ", s);
  } else if (table_.IsTextListColumn(column)) {
    s = Join(RowFieldText(row, column, 5), FootnoteMark(column));
  } else if (table_.IsNumberColumn(column)) {
    s = Join(LeadingZero(table_.DecimalText(column, table_.FieldCode(row, column), false)),
             FootnoteMark(column));
  } else {
    s = Join(RowFieldText(row, column, 9), FootnoteMark(column));
  }
  if (column == 7) s = PriceText(s);
  if (column == 6)
    s = Join(" ", s);
  else if (column > 3)
    s = Join(CountedString(table_.CellPad(column), ' '), s);

  const std::size_t width = table_.ColumnWidth(column);
  const bool markFill =
      screen_.IsMonochrome() && column >= 1 && column <= kSlots && !marks_[column].empty();
  const char fill = markFill && (screen_.CurrentAttr() >> 4) == 7 ? kColour2 : ' ';
  // Visible length 5 and width 8 give three fill characters. A cell already wider than its column
  // is not cut.
  for (std::size_t at = VisibleLength(s) + 1; at <= width && s.size() < kMaxTextLength; ++at) {
    s.push_back(fill);
  }
  return s;
}

CountedString CellFormat::CrossRefPartNumber(int entry) {
  return CountedString(CrossRefPartNumberView(entry));
}

std::string_view CellFormat::CrossRefPartNumberView(int entry) {
  const int count = table_.CrossRefCount();
  if (entry < 1 || entry > count) return scratch_ = DecodeCrossRefPartNumber(entry);
  return Cached(entryNumbers_, entry, [&] { return DecodeCrossRefPartNumber(entry); });
}

// Follows the same rules as a row's part number, but takes its codes from the cross-reference
// entry.
CountedString CellFormat::DecodeCrossRefPartNumber(int entry) {
  CountedString result;
  for (int i = 1; i <= 3; ++i) {
    const int code = table_.CrossRefCode(entry, i);
    CountedString part;
    if (code != 0) {
      if (i == 2) {
        part = table_.DecimalText(2, code, false);
      } else {
        const int n = table_.CodeTextNumber(code, i);
        if (n != 0) part = TrimSpaces(table_.GetText(9, n));
      }
    }
    if (result.size() + part.size() < kFieldLimit) result += part;
  }
  return result;
}

CountedString CellFormat::PadToIndustryWidth(const CountedString& text) {
  CountedString s = text;
  PadVisible(s, VisibleLength(IndustryHeading(2)));
  return s;
}

CountedString CellFormat::PriceText(const CountedString& text) {
  // The qualifier picks the free function; without it the member's own name would hide it.
  return orvelt::PriceText(text, screen_.HeaderListMode());
}

CountedString CellFormat::ColumnHeading(int line, int column) {
  if (line <= 1) return table_.HeadingText(line, column);
  CountedString t = table_.HeadingText(line, column);
  if (column == 3 && line == 2) t = "Orvelt";
  t = Join(CountedString(table_.HeadingPad(column), ' '), t);
  PadVisible(t, table_.ColumnWidth(column));
  return t;
}

CountedString CellFormat::IndustryHeading(int line) {
  // Measured on the drawn heading of column 3, so both headings take the same room.
  const std::size_t width = VisibleLength(ColumnHeading(line, 3));
  CountedString s = line == 2 ? " Industry" : " Number";
  PadVisible(s, width);
  return s;
}

CountedString CellFormat::FieldLabel(int column) {
  CountedString t = table_.HeadingText(1, column);
  // A label of 5 characters with a label width of 10 gets 7 dots, then the space.
  PadVisible(t, static_cast<std::size_t>(table_.LabelWidth()) + 2, '.');
  Append(t, " ");
  return t;
}

// --- footnotes ---

void CellFormat::ResetFootnotes() {
  used_.fill(false);
  footnoteColumns_.fill(true);
  ClearFootnoteMarks();
}

void CellFormat::ClearFootnoteMarks() {
  for (auto& m : marks_) m.clear();
}

void CellFormat::SetFootnoteColumn(int column) {
  // Column 0 switches every column off, so a caller that wants a few passes 0 first and then each
  // of them.
  if (column == 0)
    footnoteColumns_.fill(false);
  else if (column >= 1 && column <= kSlots)
    footnoteColumns_[column] = true;
}

void CellFormat::BuildFootnotes() {
  ResetFootnotes();
  // At most 29 of the 31 slots go to the table's own footnotes, leaving two for the "required"
  // notes below.
  footnoteCount_ = std::min<int>(table_.FootnoteCount(), kSlots - 2);
  const int f = footnoteCount_;
  auto entry = [](int letter, const CountedString& body) {
    CountedString s{kColour5, static_cast<char>(letter), kColour2, '='};
    Append(s, body);
    if (s.size() > kFootnoteChars) s.resize(kFootnoteChars);
    return s;
  };
  for (int i = 1; i <= f; ++i) {
    const CountedString t = table_.HeadingText(0, i);
    // Footnote 1 gets letter a. An empty text still uses up its letter, so later ones keep theirs.
    footnoteTexts_[i] = t.empty() ? CountedString{} : entry(96 + i, t);
  }
  // With three table footnotes these two become d and e.
  footnoteTexts_[f + 1] = entry(97 + f, "2 required");
  footnoteTexts_[f + 2] = entry(98 + f, "3 required");
  // Clears what a table with more footnotes may have left.
  for (int i = f + 3; i <= kSlots; ++i) footnoteTexts_[i].clear();
}

// The text of column 9 is read in pairs: a byte with the column number, then the footnote's
// letter. Marks add up over rows until they are cleared.
void CellFormat::CollectRowFootnotes(int row) {
  const CountedString t = CellText(row, 9);
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    const int b = static_cast<unsigned char>(t[i]);
    if (b < 1 || b > kSlots || !footnoteColumns_[b]) continue;
    // Both b and B give footnote 2, while the mark keeps the case as stored.
    const int c = Upper(static_cast<unsigned char>(t[i + 1])) - 64;
    if (c < 1 || c > kSlots) continue;
    used_[c] = true;
    // A full mark takes no more letters, but the footnote already counts as used and will be
    // listed.
    if (marks_[b].size() < static_cast<std::size_t>(kMarkChars)) marks_[b].push_back(t[i + 1]);
  }
  const int link = table_.LinkCode();
  if (link == 2 || link == 3) {
    // With three table footnotes, link code 2 gives 4, the slot where BuildFootnotes put "2
    // required".
    const int k = link + footnoteCount_ - 1;
    if (k >= 1 && k <= 26) {
      used_[k] = true;
      if (marks_[3].size() < static_cast<std::size_t>(kMarkChars))
        marks_[3].push_back(static_cast<char>(96 + k));
    }
  }
}

// For column 3 this also marks the link's footnote as used, even when the returned mark is empty.
CountedString CellFormat::FootnoteMark(int column) {
  if (column == 3) {
    if (table_.LinkCode() == 2) used_[footnoteCount_ + 1] = true;
    if (table_.LinkCode() == 3) used_[footnoteCount_ + 2] = true;
  }
  if (column < 1 || column > kSlots || marks_[column].empty()) return {};
  CountedString prefix;
  const int scheme = screen_.ColourScheme();
  if (screen_.IsMonochrome())
    prefix = {' ', kColour3};
  else if (scheme == 2 || scheme == 3 || (scheme == 1 && screen_.CurrentAttr() == 0x1E))
    prefix = {kColour5, ' '};
  else
    prefix = {kColour3, ' '};
  return Join(prefix, marks_[column]);
}

std::pair<CountedString, CountedString> CellFormat::FootnoteLines() {
  CountedString line1 = " ";
  CountedString line2 = "  ";
  std::size_t run1 = 1;
  std::size_t run2 = 2;
  bool any = false;
  for (int i = 1; i <= footnoteCount_ + 2; ++i) {
    if (!used_[i]) continue;
    any = true;
    const std::size_t w = VisibleLength(footnoteTexts_[i]);
    // Three footnotes of width 30: the first two bring run1 from 1 to 33 and 65, the third would
    // reach 95 and goes to the second line. A later, shorter one may still fit on the first; one
    // that fits on neither is left out.
    if (w + run1 < 80) {
      Append(line1, footnoteTexts_[i]);
      Append(line1, "; ");
      run1 += w + 2;
    } else if (w + run2 < 80) {
      Append(line2, footnoteTexts_[i]);
      Append(line2, "; ");
      run2 += w + 2;
    }
  }
  if (!any) return {CountedString{}, CountedString{}};
  // Drops the space after the last semicolon, which becomes the full stop if the second line is
  // unused.
  line1.pop_back();
  if (line2 == "  ") {
    // Every used footnote may have been too long for both lines.
    if (!line1.empty()) line1.back() = '.';
    line2.clear();
  } else {
    line2.pop_back();
    line2.back() = '.';
    line2.erase(0, 1);
  }
  return {line1, line2};
}

const CountedString& CellFormat::FootnoteText(int i) const {
  // Static, so that the reference returned for an index out of range stays valid.
  static const CountedString kEmpty;
  return i >= 1 && i <= kSlots ? footnoteTexts_[i] : kEmpty;
}

bool CellFormat::FootnoteUsed(int i) const { return i >= 1 && i <= kSlots && used_[i]; }

const CountedString& CellFormat::FootnoteMarks(int column) const {
  static const CountedString kEmpty;
  return column >= 1 && column <= kSlots ? marks_[column] : kEmpty;
}

}  // namespace orvelt
