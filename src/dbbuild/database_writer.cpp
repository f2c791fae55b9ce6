/*
 * Compiles a DatabaseSource into the bytes of the database file and its comment file.
 * CompileDatabase first has PrepareTable collect the distinct values of each column and give them
 * codes, then gathers the texts of all tables in one shared set per kind. Only after that are the
 * texts numbered, because the table hunks store these numbers in fields sized by the largest one.
 * The hunks follow in a fixed order, behind a banner area and a directory of their lengths. Length
 * words are filled in when a block is complete, and format limits are checked on the way, with a
 * SourceError that names a place in the source.
 */
#include "dbbuild/database_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "dbbuild/bit_writer.h"
#include "dbbuild/text_rules.h"

namespace orvelt::dbbuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites two bytes that must already exist, low byte first: 0xCB09 is stored as 09 CB. Higher
// bits are cut off without notice, so sizes and counts have to be checked before they come here.
void PutWord(Bytes& b, std::size_t at, unsigned value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void AppendWord(Bytes& b, unsigned value) {
  b.push_back(static_cast<std::uint8_t>(value & 0xFF));
  b.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
// For the heads of value objects, which store the high byte first, unlike the words of the hunks:
// 258 in two bytes is 01 02.
void AppendBigEndian(Bytes& b, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}
void AppendBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// The count is a single byte, so s may have at most 255 characters.
void AppendCounted(Bytes& b, const std::string& s) {
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// The tags stand in the second word of their block, after its length.
constexpr unsigned kFamilyTag = 0xCB09;
constexpr unsigned kPictureTag = 0xCB0A;
constexpr unsigned kEndTag = 0xCB0F;
constexpr unsigned kTablePart1Tag = 0xCB01;
constexpr unsigned kTablePart2Tag = 0xCB02;

// Numbers of the texts of one string-table kind: sorted, each once.
class TextNumbers {
 public:
  // Empty texts are not stored; Number answers 0 for them, which the reader takes as no text.
  void Add(const std::string& s) {
    if (!s.empty()) texts_.insert(s);
  }
  // Numbers run from 1 in the order of the set. StringTableHunk writes the texts in the same
  // order, so a number is also the position in the hunk. A text added later would have no number
  // and would shift the positions of others.
  void Freeze() {
    int n = 0;
    for (const auto& t : texts_) numbers_[t] = ++n;
  }
  int Number(const std::string& s) const {
    if (s.empty()) return 0;
    // Throws std::out_of_range for a text that was not added before Freeze.
    return numbers_.at(s);
  }
  const std::set<std::string>& Texts() const { return texts_; }

 private:
  std::set<std::string> texts_;
  std::map<std::string, int> numbers_;
};

// Must stay the same as the form in the reader, which checks the stored order by it: at most 80
// characters, without trailing blanks.
std::string CodeTextForm(const std::string& s) {
  std::string t = s.substr(0, 80);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Texts in the order the ordered search expects: by the program's
// comparison of `form`, equal forms by their bytes.
template <typename Form>
std::vector<std::string> OrderedTexts(const std::set<std::string>& texts, Form form) {
  std::vector<std::string> v(texts.begin(), texts.end());
  std::stable_sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) {
    int c = CompareTexts(form(a), form(b));
    return c != 0 ? c < 0 : a < b;
  });
  return v;
}

// Two bytes per reference, the column and a letter: footnote 3 on column 10 is byte 10 and 'c'.
// From 27 on the letter counts from '@', so 27 becomes '['. The whole string is also the key under
// which the cell finds its code.
std::string EncodeFootnotes(const std::vector<FootnoteRef>& refs) {
  std::string s;
  for (const auto& r : refs) {
    s += static_cast<char>(r.column);
    s += static_cast<char>(r.footnote <= 26 ? 'a' + r.footnote - 1 : '@' + r.footnote);
  }
  return s;
}

int Visible(const std::string& s) { return static_cast<int>(VisibleLength(s)); }

// One column on its way into the file. A code is the position of a value in texts or values plus
// one; 0 is left for the empty cell. Number columns get their table in BuildNumberColumn, the
// others in BuildTableHunk, after the texts have numbers.
struct ColumnBuild {
  bool number = false;
  bool list = false;
  std::vector<std::string> texts;  // text, list and footnote columns
  std::map<std::string, int> textCode;
  std::vector<DecimalValue> values;      // number columns
  std::map<std::string, int> valueCode;  // by DecimalSourceText
  // Widths in characters, for showing and aligning: the part before the point, the whole number
  // with its point, and the digits after it. fieldWidth below is in bits instead.
  int integerWidth = 1, totalWidth = 1, decimals = 0;
  int fieldWidth = 1;
  int codeCount = 0;
  Bytes table;  // the column table (filled once code bits are known)
};

std::string ValueKey(const DecimalValue& v) { return DecimalSourceText(v); }

// searched: the ordered search reads the column (a criterion, the part
// number), so its codes follow the search's text order; any other column's
// codes follow the numbers, the set's own order.
void BuildNumberColumn(ColumnBuild& c, const std::set<DecimalValue>& set, const SourcePlace& place,
                       const std::string& what, bool searched) {
  c.number = true;
  std::vector<DecimalValue> values(set.begin(), set.end());
  int iw = 1, d = 0;
  // The widest integer part and the longest fraction set the widths for the whole column: 120 and
  // 3.25 give 3 before the point, 2 decimals and a total of 3 + 1 + 2 = 6. They must be known
  // before the sort, since the search form depends on them.
  for (const auto& v : values) {
    iw = std::max(iw, static_cast<int>(DecimalShownText(v, 0).size()));
    d = std::max(d, static_cast<int>(v.fraction.size()));
  }
  int tw = d > 0 ? iw + 1 + d : iw;
  if (searched) {
    std::stable_sort(
        values.begin(), values.end(), [&](const DecimalValue& a, const DecimalValue& b) {
          return CompareTexts(DecimalSearchForm(a, iw, tw), DecimalSearchForm(b, iw, tw)) < 0;
        });
  }
  c.values = values;
  c.integerWidth = iw;
  c.totalWidth = tw;
  c.decimals = d;
  for (std::size_t i = 0; i < values.size(); ++i)
    c.valueCode[ValueKey(values[i])] = static_cast<int>(i) + 1;
  c.codeCount = static_cast<int>(values.size());

  // Negative numbers at the front are stored by size behind the sign split;
  // otherwise a negative base carries the sign.
  std::size_t negatives = 0;
  while (negatives < values.size() && values[negatives].negative) ++negatives;
  // True also when there are no negative numbers at all. It fails only when a negative number
  // stands behind a positive one, which the text order of a searched column can bring about.
  bool prefix = std::none_of(values.begin() + static_cast<long>(negatives), values.end(),
                             [](const DecimalValue& v) { return v.negative; });
  std::int64_t base = 0;
  std::uint32_t firstPositive = 1;
  std::vector<std::uint64_t> raw;
  if (!values.empty()) {
    if (prefix) {
      // Sizes without sign, less the smallest size. For -5, -2, 3 the first positive element is 3
      // and the base 2, so 3, 0 and 1 are stored; the position tells which ones are negative.
      firstPositive = static_cast<std::uint32_t>(negatives + 1);
      base = static_cast<std::int64_t>(values[0].integer);
      for (const auto& v : values)
        base = std::min<std::int64_t>(base, static_cast<std::int64_t>(v.integer));
      for (const auto& v : values) raw.push_back(v.integer - static_cast<std::uint64_t>(base));
    } else {
      // Here the sign is part of the value, and subtracting the lowest one makes all of them zero
      // or more: 3, -2, 7 have the base -2 and are stored as 5, 0 and 9. firstPositive stays 1.
      auto signedOf = [](const DecimalValue& v) {
        return v.negative ? -static_cast<std::int64_t>(v.integer)
                          : static_cast<std::int64_t>(v.integer);
      };
      base = signedOf(values[0]);
      for (const auto& v : values) base = std::min(base, signedOf(v));
      for (const auto& v : values) raw.push_back(static_cast<std::uint64_t>(signedOf(v) - base));
    }
  }
  std::uint64_t maxRaw = 0, maxFraction = 0;
  std::vector<std::uint64_t> fractions;
  for (std::size_t i = 0; i < values.size(); ++i) {
    maxRaw = std::max(maxRaw, raw[i]);
    std::string digits = values[i].fraction;
    // All fractions are brought to the same number of digits before they become integers. With two
    // decimals, "5" turns into 50 and "25" stays 25, so both count in hundredths.
    digits.resize(static_cast<std::size_t>(d), '0');
    std::uint64_t f = digits.empty() ? 0 : std::stoull(digits);
    fractions.push_back(f);
    maxFraction = std::max(maxFraction, f);
  }
  // The base keeps this small: 1000 to 1015 need only 4 bits for 0 to 15. At least one bit is
  // used, even when all integers are equal.
  int integerBits = std::max(1, BitLength(maxRaw));
  int fractionBits = BitLength(maxFraction);
  int w = integerBits + fractionBits;
  if (w > 32) {
    throw SourceError(place,
                      what + ": its numbers need " + std::to_string(w) + " bits; at most 32 fit");
  }
  Bytes& t = c.table;
  // Fourteen bytes of head: tag, count, list type, element width, first positive element, base in
  // two's complement, fraction bits and the two widths. The type is in byte 3, where the reader's
  // KindOf looks for it. An empty column still gets this head, with count 0.
  t.push_back(0xCF);
  AppendBigEndian(t, values.size(), 2);
  t.push_back(2);
  t.push_back(static_cast<std::uint8_t>(w));
  AppendBigEndian(t, firstPositive, 2);
  AppendBigEndian(t, static_cast<std::uint32_t>(static_cast<std::int32_t>(base)), 4);
  t.push_back(static_cast<std::uint8_t>(fractionBits));
  t.push_back(static_cast<std::uint8_t>(iw));
  t.push_back(static_cast<std::uint8_t>(tw));
  BitWriter bits;
  for (std::size_t i = 0; i < values.size(); ++i) {
    bits.Put(raw[i], integerBits);
    bits.Put(fractions[i], fractionBits);
  }
  AppendBytes(t, bits.Bytes());
}

// Codes are positions counted from 1, so the order passed in is the stored order. Each text must
// occur only once, or textCode would keep just the last position.
void SetTexts(ColumnBuild& c, std::vector<std::string> ordered) {
  c.texts = std::move(ordered);
  for (std::size_t i = 0; i < c.texts.size(); ++i) c.textCode[c.texts[i]] = static_cast<int>(i) + 1;
  c.codeCount = static_cast<int>(c.texts.size());
}

// The texts of all tables together: part number pieces and cell texts in kind 9, titles, headings
// and footnotes in kind 10, list texts in kind 5.
struct TextTables {
  TextNumbers kind9, kind10, kind5;
};

// A table between its two passes. source points into the caller's data, which must outlive it.
// Element 0 of columns is unused, and rowParts and crossParts run parallel to the rows and cross
// references.
struct TableBuild {
  const TableSource* source = nullptr;
  int columnCount = 3;
  std::vector<ColumnBuild> columns;  // index 1..n
  std::vector<PartPieces> rowParts, crossParts;
};

// First pass over a table: finds the distinct values of each column, orders them and gives them
// codes. No text numbers are needed yet. Own and competitor part numbers share columns 1 to 3, so
// both are collected before these columns are ordered.
TableBuild PrepareTable(const TableSource& t) {
  TableBuild b;
  b.source = &t;
  b.columnCount = t.ColumnCount();
  b.columns.resize(static_cast<std::size_t>(b.columnCount) + 1);
  std::set<std::string> prefixes, suffixes;
  std::set<DecimalValue> numbers;
  auto addPart = [&](const std::string& part, std::vector<PartPieces>& into) {
    PartPieces p = SplitPartNumber(part);
    if (!p.prefix.empty()) prefixes.insert(p.prefix);
    if (!p.suffix.empty()) suffixes.insert(p.suffix);
    if (!p.number.empty()) {
      DecimalValue v;
      v.integer = std::stoull(p.number);
      numbers.insert(v);
    }
    into.push_back(p);
  };
  for (const auto& r : t.rows) addPart(r.part, b.rowParts);
  for (const auto& x : t.crossRefs) addPart(x.competitor, b.crossParts);
  SetTexts(b.columns[1], OrderedTexts(prefixes, CodeTextForm));
  BuildNumberColumn(b.columns[2], numbers, t.place, "the part numbers", true);
  SetTexts(b.columns[3], OrderedTexts(suffixes, CodeTextForm));
  for (int j = 4; j <= b.columnCount; ++j) {
    const ColumnSource* col = t.Column(j);
    ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
    // A number below the highest column that the source does not define keeps an empty build: no
    // codes, and a field of one bit that holds 0 in each row.
    if (!col) continue;
    std::set<std::string> texts;
    std::set<DecimalValue> values;
    for (const auto& r : t.rows) {
      auto it = r.cells.find(j);
      if (it == r.cells.end()) continue;
      if (col->kind == ColumnKind::kNumber)
        values.insert(*it->second.number);
      else if (col->kind == ColumnKind::kFootnotes)
        texts.insert(EncodeFootnotes(it->second.footnotes));
      else
        texts.insert(it->second.text);
    }
    if (col->kind == ColumnKind::kNumber) {
      const bool searched = std::any_of(t.criteria.begin(), t.criteria.end(),
                                        [&](const CriterionSource& k) { return k.column == j; });
      BuildNumberColumn(c, values, col->place, "column \"" + col->key + "\"", searched);
    } else if (col->kind == ColumnKind::kList) {
      c.list = true;
      // Lists are ordered by the trimmed text, the same form that the reader uses to check them.
      SetTexts(c, OrderedTexts(texts, [](const std::string& s) { return TrimSpaces(s); }));
    } else {
      SetTexts(c, OrderedTexts(texts, CodeTextForm));
    }
  }
  for (int j = 1; j <= b.columnCount; ++j) {
    ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
    if (c.codeCount > 32767)
      throw SourceError(t.place, "column " + std::to_string(j) + " has more than 32767 values");
    // The field must hold 0 for the empty cell as well as the highest code: 7 values fit in 3
    // bits, 8 values need 4.
    c.fieldWidth = std::max(1, BitLength(static_cast<std::uint64_t>(c.codeCount)));
  }
  return b;
}

// Has to run for every table before the texts are numbered. Column 2 is skipped because it holds
// numbers, and other number columns add nothing, as their texts are empty.
void CollectTexts(const TableBuild& b, TextTables& tt) {
  const TableSource& t = *b.source;
  for (int j : {1, 3})
    for (const auto& s : b.columns[static_cast<std::size_t>(j)].texts) tt.kind9.Add(s);
  for (int j = 4; j <= b.columnCount; ++j) {
    const ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
    for (const auto& s : c.texts) (c.list ? tt.kind5 : tt.kind9).Add(s);
  }
  tt.kind10.Add(t.title);
  tt.kind10.Add(t.titleGrid[0]);
  tt.kind10.Add(t.titleGrid[1]);
  for (const auto& f : t.footnotes) tt.kind10.Add(f);
  for (const auto& c : t.columns)
    for (const auto& h : c.heading) tt.kind10.Add(h);
}

// Element c is the kind 9 number of the text with code c, packed in codeBits bits. All code tables
// of one table share this width, which its head states once.
Bytes CodeTable(const ColumnBuild& c, const TextNumbers& numbers, int codeBits) {
  if (c.texts.empty()) return Bytes{0};  // one byte, so that the table has a place of its own
  BitWriter bits;
  for (const auto& s : c.texts) bits.Put(static_cast<std::uint64_t>(numbers.Number(s)), codeBits);
  return bits.Bytes();
}

// Unlike a code table it carries its own count and element width, so its numbers do not widen the
// codes of the table. A largest number of 300 gives 9 bits per element.
Bytes IntegerList(const ColumnBuild& c, const TextNumbers& numbers) {
  int maxNumber = 0;
  for (const auto& s : c.texts) maxNumber = std::max(maxNumber, numbers.Number(s));
  int w = std::max(1, BitLength(static_cast<std::uint64_t>(maxNumber)));
  Bytes t{0xCF};
  AppendBigEndian(t, c.texts.size(), 2);
  t.push_back(4);
  t.push_back(static_cast<std::uint8_t>(w));
  BitWriter bits;
  for (const auto& s : c.texts) bits.Put(static_cast<std::uint64_t>(numbers.Number(s)), w);
  AppendBytes(t, bits.Bytes());
  return t;
}

// The width used when the source names none: the longest visible text or, for numbers, the integer
// part alone, since decimals are kept separately. The format byte has six bits for it, hence 63.
int DefaultChars(const ColumnBuild& c) {
  int n = 0;
  if (c.number) return std::min(63, c.integerWidth);
  for (const auto& s : c.texts) n = std::max(n, Visible(s));
  return std::min(63, n);
}

// Second pass: writes the table as a head of four bytes, a first part with codes, rows and cross
// references, and a second part with headings and formats. Offsets inside a part count from the
// start of that part. The text numbers must be final by now, and the column tables of b are filled
// on the way.
Bytes BuildTableHunk(TableBuild& b, const TextTables& tt) {
  const TableSource& t = *b.source;
  const int n = b.columnCount;
  std::string where = "table " + std::to_string(t.number);

  // Code bits: wide enough for every text number, at least 8 so that a code
  // table's size gives exactly its number of codes, and chosen so that no
  // code table begins like a value object.
  int maxText = 0;
  for (int j = 1; j <= n; ++j) {
    const ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
    if (c.number || c.list) continue;
    for (const auto& s : c.texts) maxText = std::max(maxText, tt.kind9.Number(s));
  }
  int codeBits = std::max(8, BitLength(static_cast<std::uint64_t>(maxText)));
  // Tries wider codes until no code table starts with the tag byte 0xCF. With 8 bits, a first text
  // numbered 207 would give exactly that byte, and the reader would take the table for a value
  // object. Each try packs the tables again, so those left in c.table fit the final width.
  for (;; ++codeBits) {
    if (codeBits > 16)
      throw SourceError(t.place,
                        where + ": no code width keeps its code tables apart from value objects");
    bool clash = false;
    for (int j = 1; j <= n; ++j) {
      ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
      if (c.number) continue;
      c.table = c.list ? IntegerList(c, tt.kind5) : CodeTable(c, tt.kind9, codeBits);
      // Integer lists begin with 0xCF on purpose, and an empty code table is a single 0, so
      // neither is tested.
      if (!c.list && !c.texts.empty() && c.table[0] == 0xCF) clash = true;
    }
    if (!clash) break;
  }

  // Start of each field within a row. Widths of 2, 5 and 3 bits give the offsets 0, 2 and 7, and
  // the element after the last column holds the total of 10.
  std::vector<int> bitOffset(static_cast<std::size_t>(n) + 2, 0);
  for (int j = 1; j <= n; ++j) {
    bitOffset[static_cast<std::size_t>(j) + 1] =
        bitOffset[static_cast<std::size_t>(j)] + b.columns[static_cast<std::size_t>(j)].fieldWidth;
  }
  int rowBits = bitOffset[static_cast<std::size_t>(n) + 1];
  // The row width and the field offsets are stored in one byte each.
  if (rowBits > 255)
    throw SourceError(
        t.place, where + ": a row needs " + std::to_string(rowBits) + " bits; at most 255 fit");
  int linkBits = 0, entryBits = 0;
  if (!t.crossRefs.empty()) {
    // A link has to hold 0 for no replacement and each row number. bitOffset[4] is the width of
    // the three part number fields: with 10 bits there, 12 rows (4 bits) and 2 bits for the link
    // code, an entry takes 16.
    linkBits = std::max(1, BitLength(t.rows.size()));
    entryBits = bitOffset[4] + linkBits + 2;
    if (entryBits > 255)
      throw SourceError(t.place, where + ": a cross-reference entry needs " +
                                     std::to_string(entryBits) + " bits; at most 255 fit");
  }

  // First part.
  Bytes p1(20 + 2 * static_cast<std::size_t>(n), 0);
  PutWord(p1, 2, kTablePart1Tag);
  PutWord(p1, 4, static_cast<unsigned>(t.rows.size()));
  PutWord(p1, 6, static_cast<unsigned>(t.crossRefs.size()));
  p1[14] = static_cast<std::uint8_t>(codeBits);
  p1[15] = static_cast<std::uint8_t>(linkBits);
  p1[16] = static_cast<std::uint8_t>(rowBits);
  p1[17] = static_cast<std::uint8_t>(entryBits);
  PutWord(p1, 18, static_cast<unsigned>(n));
  p1.push_back(static_cast<std::uint8_t>(t.criteria.size()));
  // Column in the low five bits, operator in the top three, as the reader takes it apart.
  for (const auto& c : t.criteria) p1.push_back(static_cast<std::uint8_t>(c.column | (c.op << 5)));
  p1.push_back(static_cast<std::uint8_t>(t.display.size()));
  for (const auto& d : t.display) {
    // The reader tells list columns from coded ones by this bit, so it must follow the way the
    // column was built.
    bool list = b.columns[static_cast<std::size_t>(d.column)].list;
    p1.push_back(static_cast<std::uint8_t>(d.column | (list ? 0x40 : 0) | (d.hidden ? 0x80 : 0)));
  }
  p1.push_back(0);
  for (int j = 1; j <= n; ++j)
    p1.push_back(static_cast<std::uint8_t>(bitOffset[static_cast<std::size_t>(j)]));
  for (int j = 1; j <= n; ++j) {
    // Tested before each offset is stored, because PutWord would cut a larger one to 16 bits.
    if (p1.size() > 0xFFFF)
      throw SourceError(t.place, where + ": the table hunk is above 65535 bytes");
    PutWord(p1, 20 + 2 * static_cast<std::size_t>(j - 1), static_cast<unsigned>(p1.size()));
    AppendBytes(p1, b.columns[static_cast<std::size_t>(j)].table);
  }
  // The code of a cell, with 0 for a cell that is not there. The lookups use the same keys as
  // PrepareTable, so a value that was collected there is always found; any other would throw.
  auto codeOf = [&](int j, const RowSource& row) -> std::uint64_t {
    const ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
    auto it = row.cells.find(j);
    if (it == row.cells.end()) return 0;
    if (c.number) return static_cast<std::uint64_t>(c.valueCode.at(ValueKey(*it->second.number)));
    if (!it->second.footnotes.empty())
      return static_cast<std::uint64_t>(c.textCode.at(EncodeFootnotes(it->second.footnotes)));
    return static_cast<std::uint64_t>(c.textCode.at(it->second.text));
  };
  // Writes the three part number fields, for rows and cross references alike. The number goes
  // through the same conversion as in PrepareTable, or its key would not match. Missing pieces are
  // stored as 0.
  auto partCodes = [&](const PartPieces& p, BitWriter& bits) {
    bits.Put(p.prefix.empty() ? 0 : static_cast<std::uint64_t>(b.columns[1].textCode.at(p.prefix)),
             b.columns[1].fieldWidth);
    std::uint64_t numberCode = 0;
    if (!p.number.empty()) {
      DecimalValue v;
      v.integer = std::stoull(p.number);
      numberCode = static_cast<std::uint64_t>(b.columns[2].valueCode.at(ValueKey(v)));
    }
    bits.Put(numberCode, b.columns[2].fieldWidth);
    bits.Put(p.suffix.empty() ? 0 : static_cast<std::uint64_t>(b.columns[3].textCode.at(p.suffix)),
             b.columns[3].fieldWidth);
  };
  PutWord(p1, 10, static_cast<unsigned>(p1.size()));
  {
    BitWriter rows;
    // The fields go out in column order with the widths that bitOffset was summed from; rows
    // follow each other without padding.
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      partCodes(b.rowParts[r], rows);
      for (int j = 4; j <= n; ++j)
        rows.Put(codeOf(j, t.rows[r]), b.columns[static_cast<std::size_t>(j)].fieldWidth);
    }
    AppendBytes(p1, rows.Bytes());
  }
  if (p1.size() > 0xFFFF)
    throw SourceError(t.place, where + ": the table hunk is above 65535 bytes");
  PutWord(p1, 12, static_cast<unsigned>(p1.size()));
  {
    // Replacements are named by part number in the source and stored as row numbers from 1. A name
    // that is not among the rows makes at() throw.
    std::map<std::string, std::size_t> rowOf;
    for (std::size_t r = 0; r < t.rows.size(); ++r) rowOf[t.rows[r].part] = r + 1;
    BitWriter entries;
    for (std::size_t k = 0; k < t.crossRefs.size(); ++k) {
      const CrossRefSource& x = t.crossRefs[k];
      partCodes(b.crossParts[k], entries);
      entries.Put(x.replacement.empty() ? 0 : rowOf.at(x.replacement), linkBits);
      entries.Put(static_cast<std::uint64_t>(x.link), 2);
    }
    AppendBytes(p1, entries.Bytes());
  }
  p1.push_back(0);  // the bit reader looks up to two bytes past a field
  p1.push_back(0);
  if (p1.size() > 0xFFFF)
    throw SourceError(t.place, where + ": the table hunk is above 65535 bytes");
  PutWord(p1, 0, static_cast<unsigned>(p1.size()));

  // Second part: heading numbers and format bytes.
  std::vector<std::vector<int>> lines(4);
  for (const auto& f : t.footnotes) lines[0].push_back(tt.kind10.Number(f));
  for (int line = 1; line <= 3; ++line) {
    auto& a = lines[static_cast<std::size_t>(line)];
    a.assign(static_cast<std::size_t>(std::max(1, n - 8)), 0);
    a[0] = tt.kind10.Number(line == 1 ? t.title : t.titleGrid[static_cast<std::size_t>(line - 2)]);
    for (int j = 10; j <= n; ++j) {
      const ColumnSource* col = t.Column(j);
      if (col)
        a[static_cast<std::size_t>(j - 9)] =
            tt.kind10.Number(col->heading[static_cast<std::size_t>(line - 1)]);
    }
  }
  int maxHeading = 0;
  for (const auto& a : lines)
    for (int v : a) maxHeading = std::max(maxHeading, v);
  // One width serves all four lines, so it follows from the largest number in any of them.
  int headingBits = std::max(1, BitLength(static_cast<std::uint64_t>(maxHeading)));
  // Length, tag, four line offsets, the bits per heading number and the footnote count. The format
  // bytes start right behind, at 14.
  Bytes p2(14, 0);
  PutWord(p2, 2, kTablePart2Tag);
  p2[12] = static_cast<std::uint8_t>(headingBits);
  p2[13] = static_cast<std::uint8_t>(t.footnotes.size());
  // There are 29 format bytes for columns 3 to 31 whatever the column count, so the byte of column
  // j is at j + 11. Columns that do not exist get 0.
  for (int j = 3; j <= 31; ++j) {
    int chars = 0, decimals = 0;
    // The byte of column 3 holds the width of the whole part number, not that of the suffix.
    if (j == 3) {
      int longest = 0;
      for (const auto& r : t.rows) longest = std::max(longest, Visible(r.part));
      chars = t.partChars.value_or(std::min(63, longest));
    } else if (j <= n) {
      const ColumnBuild& c = b.columns[static_cast<std::size_t>(j)];
      const ColumnSource* col = t.Column(j);
      if (col) {
        chars = col->chars.value_or(DefaultChars(c));
        // Two bits hold the decimals, so the default stops at 3 even if the column has more.
        decimals = col->decimals.value_or(c.number ? std::min(3, c.decimals) : 0);
      }
    }
    // 12 characters and 2 decimals give 12 + 128 = 0x8C.
    p2.push_back(static_cast<std::uint8_t>((chars & 63) | (decimals << 6)));
  }
  for (int line = 0; line <= 3; ++line) {
    PutWord(p2, 4 + 2 * static_cast<std::size_t>(line), static_cast<unsigned>(p2.size()));
    BitWriter bits;
    for (int v : lines[static_cast<std::size_t>(line)])
      bits.Put(static_cast<std::uint64_t>(v), headingBits);
    AppendBytes(p2, bits.Bytes());
  }
  p2.push_back(0);
  p2.push_back(0);
  PutWord(p2, 0, static_cast<unsigned>(p2.size()));

  Bytes hunk(4, 0);
  AppendBytes(hunk, p1);
  AppendBytes(hunk, p2);
  // Both parts can be within their limits and still be too long together, since the hunk length is
  // a single word.
  if (hunk.size() > kMaxHunkBytes) {
    throw SourceError(t.place, where + ": its hunk takes " + std::to_string(hunk.size()) +
                                   " bytes; at most 65535 fit");
  }
  PutWord(hunk, 0, static_cast<unsigned>(hunk.size()));
  PutWord(hunk, 2, static_cast<unsigned>(t.number));
  return hunk;
}

// Length, tag and count, then each text behind its own length byte. With pack set, a text that
// PackNibbles accepts is stored in that shorter form, and its length byte counts the packed bytes.
Bytes StringTableHunk(const std::set<std::string>& texts, unsigned tag, bool pack,
                      const SourcePlace& place, const std::string& what) {
  Bytes h(6, 0);
  PutWord(h, 2, tag);
  if (texts.size() > 65535) throw SourceError(place, what + ": more than 65535 texts");
  PutWord(h, 4, static_cast<unsigned>(texts.size()));
  for (const auto& s : texts) {
    std::optional<std::string> packed = pack ? PackNibbles(s) : std::nullopt;
    AppendCounted(h, packed ? *packed : s);
  }
  if (h.size() > kMaxHunkBytes) {
    throw SourceError(
        place, what + " take " + std::to_string(h.size()) + " bytes; a hunk holds at most 65535");
  }
  PutWord(h, 0, static_cast<unsigned>(h.size()));
  return h;
}

struct CompressedKind {
  int kind = 0;
  unsigned tag = 0;
  std::vector<NumberedText> texts;
};

// The table lists of all families come first, each with its count, and the names follow in the
// same order. Family count, table counts and table numbers take one byte each.
Bytes FamilyHunk(const DatabaseSource& s) {
  Bytes h(6, 0);
  PutWord(h, 2, kFamilyTag);
  h[4] = static_cast<std::uint8_t>(s.families.size());
  for (const auto& f : s.families) {
    h.push_back(static_cast<std::uint8_t>(f.tables.size()));
    for (int t : f.tables) h.push_back(static_cast<std::uint8_t>(t));
  }
  for (const auto& f : s.families) AppendCounted(h, f.name);
  PutWord(h, 0, static_cast<unsigned>(h.size()));
  return h;
}

// A number of any size: the count of its bytes, then the bytes, lowest first. 300 becomes 02 2C
// 01, and 0 is the single byte 00.
void AppendLengthNumber(Bytes& b, std::uint64_t v) {
  Bytes digits;
  while (v != 0) {
    digits.push_back(static_cast<std::uint8_t>(v & 0xFF));
    v >>= 8;
  }
  b.push_back(static_cast<std::uint8_t>(digits.size()));
  AppendBytes(b, digits);
}

}  // namespace

// The inverse of DecodeSplash. A literal byte covers seven pixels, so a run code is used only from
// 8 equal pixels on. The result holds the codes alone; the caller adds the head and the spare
// byte.
std::vector<std::uint8_t> EncodeSplash(const std::vector<std::uint8_t>& pixels) {
  Bytes codes;
  std::size_t end = pixels.size();
  while (end > 0 && pixels[end - 1] == 0) --end;  // the mode switch clears the screen
  std::size_t p = 0;
  while (p < end) {
    std::uint8_t colour = pixels[p] ? 1 : 0;
    std::size_t run = 1;
    while (p + run < end && (pixels[p + run] ? 1 : 0) == colour) ++run;
    if (run >= 8) {
      // Up to 31 the length fits in five bits. A longer run takes a second byte and reaches 31 *
      // 256 + 255 = 8191, and what is left of it starts a new code. 320 lit pixels become 0x61
      // 0x40.
      if (run <= 31) {
        codes.push_back(static_cast<std::uint8_t>((colour << 6) | run));
      } else {
        run = std::min<std::size_t>(run, 8191);
        codes.push_back(static_cast<std::uint8_t>((colour << 6) | 0x20 | (run >> 8)));
        codes.push_back(static_cast<std::uint8_t>(run & 0xFF));
      }
      p += run;
    } else {
      std::uint8_t literal = 0x80;
      for (int k = 0; k < 7; ++k) {
        std::size_t q = p + static_cast<std::size_t>(k);
        // The first pixel is in bit 6: 1,0,1,0,0,0,0 gives 0x80 + 0x40 + 0x10 = 0xD0. Positions
        // from end on count as 0, so the last literal may reach past the picture's lit part.
        if (q < end && pixels[q]) literal = static_cast<std::uint8_t>(literal | (0x40 >> k));
      }
      codes.push_back(literal);
      p += 7;
    }
  }
  return codes;
}

// Packs number-like texts, two characters to a byte. The first byte is 0xF0 plus the first
// character's value, and 15 fills up an odd rest: "12.5" has the values 5, 6, 3, 9 and becomes F5
// 63 9F. Texts under three characters would not get shorter, and one character outside the set
// leaves the whole text unpacked.
std::optional<std::string> PackNibbles(const std::string& text) {
  if (text.size() < 3) return std::nullopt;
  auto nibble = [](char c) -> int {
    switch (c) {
      case '-':
        return 0;
      case '+':
        return 1;
      case ' ':
        return 2;
      case '.':
        return 3;
      case '?':
        return 14;
      default:
        return (c >= '0' && c <= '9') ? 4 + (c - '0') : -1;
    }
  };
  std::vector<int> nibbles;
  for (char c : text) {
    int v = nibble(c);
    if (v < 0) return std::nullopt;
    nibbles.push_back(v);
  }
  std::string out(1, static_cast<char>(0xF0 | nibbles[0]));
  for (std::size_t i = 1; i < nibbles.size(); i += 2) {
    int hi = nibbles[i];
    int lo = i + 1 < nibbles.size() ? nibbles[i + 1] : 15;
    out += static_cast<char>((hi << 4) | lo);
  }
  return out;
}

// Replaces a run of equal characters by the character, a backquote and the run length less one:
// five 'a' become 'a', backquote and 4. This takes three bytes, so it pays from four characters
// on. A run stops at 256 so that the length less one fits in a byte; the rest starts a new run.
std::string EncodeRuns(const std::string& piece) {
  std::string out;
  for (std::size_t i = 0; i < piece.size();) {
    std::size_t run = 1;
    while (i + run < piece.size() && piece[i + run] == piece[i] && run < 256) ++run;
    if (run >= 4) {
      out += piece[i];
      out += '`';
      out += static_cast<char>(run - 1);
    } else {
      out.append(run, piece[i]);
    }
    i += run;
  }
  return out;
}

// Splits a text at its spaces into dictionary pieces, each with what follows it: 0 a space, 1 a
// final period, 2 a final comma, 3 nothing. "Low noise, NPN." gives "Low" 0, "noise," 0 and "NPN"
// 1; punctuation inside the text stays with its word.
std::vector<std::pair<std::string, int>> Tokenise(const std::string& text) {
  std::vector<std::pair<std::string, int>> tokens;
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    std::size_t space = text.find(' ', start);
    if (space == std::string::npos) {
      words.push_back(text.substr(start));
      break;
    }
    words.push_back(text.substr(start, space - start));
    start = space + 1;
  }
  // Two spaces in a row leave an empty piece between them, which keeps the spacing exact.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) tokens.emplace_back(words[i], 0);
  const std::string& last = words.back();
  // After a trailing space the last word is empty and needs no token, because the 0 of the token
  // before it already stands for that space. An empty text has no tokens at all.
  if (!last.empty()) {
    if (last.back() == '.')
      tokens.emplace_back(last.substr(0, last.size() - 1), 1);
    else if (last.back() == ',')
      tokens.emplace_back(last.substr(0, last.size() - 1), 2);
    else
      tokens.emplace_back(last, 3);
  }
  return tokens;
}

// Builds both files in memory and returns them; a SourceError leaves no partial result. The
// highest table number is taken from the last element, so source.tables must be in ascending
// order.
CompiledDatabase CompileDatabase(const DatabaseSource& source) {
  // Every table number from 1 to the highest one exists in the file; the
  // numbers the sources leave out become empty tables.
  int tableCount = source.tables.empty() ? 0 : source.tables.back().number;
  std::vector<TableSource> blanks;
  std::vector<const TableSource*> tables;
  for (int n = 1; n <= tableCount; ++n) {
    if (!source.Table(n)) {
      TableSource blank;
      blank.number = n;
      blank.place = source.structurePlace;
      blanks.push_back(blank);
    }
  }
  // A second loop, because the pointers into blanks may only be taken once it is full: adding an
  // element can move the others.
  for (int n = 1; n <= tableCount; ++n) {
    const TableSource* t = source.Table(n);
    if (!t) {
      for (const auto& b : blanks)
        if (b.number == n) t = &b;
    }
    tables.push_back(t);
  }

  std::vector<TableBuild> builds;
  TextTables tt;
  for (const TableSource* t : tables) builds.push_back(PrepareTable(*t));
  for (const auto& b : builds) CollectTexts(b, tt);
  tt.kind9.Freeze();
  tt.kind10.Freeze();
  tt.kind5.Freeze();

  // Compressed kinds and their shared dictionary.
  std::vector<CompressedKind> kinds = {
      {3, 0x40, {}}, {4, 0x41, {}}, {5, 0x46, {}}, {6, 0x45, {}}, {17, 0x47, {}}};
  for (auto& k : kinds) {
    // List texts come from the cells of the tables and are stored in sorted order. The other kinds
    // keep the order of the source, because the reader numbers them by position.
    if (k.kind == 5) {
      for (const auto& s : tt.kind5.Texts()) k.texts.push_back({s, source.structurePlace});
    } else if (auto it = source.texts.find(k.kind); it != source.texts.end()) {
      k.texts = it->second;
    }
  }
  std::set<std::string> pieces;
  for (const auto& k : kinds) {
    for (const auto& t : k.texts) {
      for (const auto& [piece, sep] : Tokenise(t.text)) {
        if (!piece.empty()) pieces.insert(piece);
      }
      // A token is one word with the separator in the top two bits, which leaves 14 bits for the
      // piece: 2^14 - 1 = 16383, with 0 for the empty piece. Testing after each text lets the
      // error point to the one that went over.
      if (pieces.size() > kMaxDictionaryEntries) {
        throw SourceError(t.place, "the dictionary of words passes 16383 entries here");
      }
    }
  }
  std::map<std::string, int> pieceNumber;
  std::set<std::string> dictionaryEntries;
  {
    int n = 0;
    // The same sorted order in which the dictionary is written just below, so that a number is the
    // position of its entry.
    for (const auto& p : pieces) pieceNumber[p] = ++n;
  }
  Bytes dictionary(6, 0);
  PutWord(dictionary, 2, 0x81);
  PutWord(dictionary, 4, static_cast<unsigned>(pieces.size()));
  for (const auto& p : pieces) AppendCounted(dictionary, EncodeRuns(p));
  if (dictionary.size() > kMaxHunkBytes) {
    throw SourceError(source.structurePlace, "the dictionary of words takes " +
                                                 std::to_string(dictionary.size()) +
                                                 " bytes; a hunk holds at most 65535");
  }
  PutWord(dictionary, 0, static_cast<unsigned>(dictionary.size()));

  std::vector<Bytes> compressed;
  for (const auto& k : kinds) {
    Bytes h(6, 0);
    PutWord(h, 2, k.tag);
    PutWord(h, 4, static_cast<unsigned>(k.texts.size()));
    for (const auto& t : k.texts) {
      auto tokens = Tokenise(t.text);
      AppendWord(h, static_cast<unsigned>(tokens.size()));
      for (const auto& [piece, sep] : tokens) {
        unsigned e = piece.empty() ? 0u : static_cast<unsigned>(pieceNumber.at(piece));
        // Piece 5 before a final period is 5 + 0x4000 = 0x4005.
        AppendWord(h, e | (static_cast<unsigned>(sep) << 14));
      }
      if (h.size() > kMaxHunkBytes) {
        throw SourceError(t.place,
                          "the texts of kind " + std::to_string(k.kind) + " pass 65535 bytes here");
      }
    }
    PutWord(h, 0, static_cast<unsigned>(h.size()));
    compressed.push_back(std::move(h));
  }

  std::vector<Bytes> hunks;
  // Hunk 1: the picture (length, tag, head byte, code bytes, one spare byte).
  {
    // Without a picture the hunk still exists, with 6 bytes and no codes, so the numbers of the
    // hunks behind it do not change.
    Bytes codes = source.splash.empty() ? Bytes{} : EncodeSplash(source.splash);
    Bytes h(5, 0);
    PutWord(h, 2, kPictureTag);
    AppendBytes(h, codes);
    h.push_back(0);
    PutWord(h, 0, static_cast<unsigned>(h.size()));
    hunks.push_back(std::move(h));
  }
  // The order is part of the format, because the directory holds only lengths. Ten hunks come
  // before the tables, so table n is hunk 10 + n.
  hunks.push_back(FamilyHunk(source));
  hunks.push_back(std::move(dictionary));
  hunks.push_back(
      StringTableHunk(tt.kind9.Texts(), 0x80, true, source.structurePlace, "the cell texts"));
  hunks.push_back(StringTableHunk(tt.kind10.Texts(), 0x82, true, source.structurePlace,
                                  "the headings and names"));
  hunks.push_back(std::move(compressed[0]));  // kind 3
  hunks.push_back(std::move(compressed[1]));  // kind 4
  hunks.push_back(std::move(compressed[2]));  // kind 5
  hunks.push_back(std::move(compressed[3]));  // kind 6
  hunks.push_back(std::move(compressed[4]));  // kind 17
  for (auto& b : builds) hunks.push_back(BuildTableHunk(b, tt));

  const std::size_t hunkCount = hunks.size();
  // Three words of head and one length word per hunk: 14 hunks take 34 bytes, which leaves 4440 -
  // 2048 - 34 = 2358 for the picture. More tables therefore mean less room for it.
  const std::size_t directoryLength = 6 + 2 * hunkCount;
  std::size_t pictureEnd = 2048 + directoryLength + hunks[0].size();
  if (pictureEnd > kHeaderReadBytes) {
    throw SourceError(source.splashPlace.file.empty() ? source.structurePlace : source.splashPlace,
                      "the picture takes " + std::to_string(hunks[0].size()) + " bytes; with " +
                          std::to_string(hunkCount) + " hunks at most " +
                          std::to_string(kHeaderReadBytes - 2048 - directoryLength) +
                          " fit in the first 4440 bytes of the file");
  }
  CompiledDatabase out;
  Bytes& dat = out.dat;
  // The banner area has a fixed size, since the directory must start at 2048; the banner with its
  // end mark has to fit in it.
  dat.assign(2048, 0);
  std::string banner =
      (source.banner.empty() ? std::string("Orvelt database") : source.banner) + "\r\n\x1A";
  std::copy(banner.begin(), banner.end(), dat.begin());
  AppendWord(dat, static_cast<unsigned>(directoryLength));
  AppendWord(dat, 0);
  AppendWord(dat, static_cast<unsigned>(hunkCount));
  for (const auto& h : hunks) AppendWord(dat, static_cast<unsigned>(h.size()));
  for (const auto& h : hunks) AppendBytes(dat, h);
  // A closing block of three words, made like the head of a hunk: its length 6, the end tag and a
  // 0. It is not counted in the directory.
  AppendWord(dat, 6);
  AppendWord(dat, kEndTag);
  AppendWord(dat, 0);

  // Comment file: the word list and one compatibility member per
  // cross-reference table.
  std::set<std::string> words;
  for (const TableSource* t : tables) {
    // In the order they were written, so that a refusal names the line
    // where the list overflowed.
    std::vector<const CrossRefSource*> written;
    for (const auto& x : t->crossRefs) written.push_back(&x);
    std::stable_sort(written.begin(), written.end(),
                     [](const CrossRefSource* a, const CrossRefSource* b) {
                       return a->place.line < b->place.line;
                     });
    for (const CrossRefSource* e : written) {
      const CrossRefSource& x = *e;
      for (const std::string* w : {&x.pin, &x.electrical, &x.remark}) {
        if (w->empty()) continue;
        words.insert(*w);
        // A record refers to a word by one byte, and 0 means none, so 255 words are the most it
        // can name.
        if (words.size() > kMaxWords)
          throw SourceError(x.place, "the word list passes 255 words here");
      }
    }
  }
  std::map<std::string, int> wordNumber;
  Bytes wordList;
  AppendWord(wordList, static_cast<unsigned>(words.size()));
  {
    int n = 0;
    for (const auto& w : words) {
      // Numbered in the order in which they are written, since the reader finds a word by its
      // position in the list.
      wordNumber[w] = ++n;
      AppendCounted(wordList, w);
    }
  }
  std::vector<std::pair<std::string, Bytes>> members;
  members.emplace_back("SORT.WRD", wordList);
  for (const TableSource* t : tables) {
    int m = CompatibilityMember(t->number);
    if (m == 0) continue;
    Bytes records;
    auto number = [&](const std::string& w) {
      return static_cast<std::uint8_t>(w.empty() ? 0 : wordNumber.at(w));
    };
    // Three bytes per cross reference in the order of the table's entries, not in that of the
    // source lines: the reader finds entry k at (k - 1) * 3.
    for (const auto& x : t->crossRefs) {
      records.push_back(number(x.pin));
      records.push_back(number(x.electrical));
      records.push_back(number(x.remark));
    }
    members.emplace_back("PRO" + std::to_string(m) + ".DAT", records);
  }
  Bytes& cmt = out.cmt;
  cmt.assign(banner.begin(), banner.end());  // the same banner as the database file
  cmt.push_back(0);
  AppendLengthNumber(cmt, members.size());
  // Names and sizes of all members come first, and the data follows in the same order. A member's
  // place is thus the sum of the sizes before it, so both loops must run over the same list.
  for (const auto& [name, data] : members) {
    AppendCounted(cmt, name);
    AppendLengthNumber(cmt, data.size());
  }
  for (const auto& [name, data] : members) AppendBytes(cmt, data);
  return out;
}

}  // namespace orvelt::dbbuild
