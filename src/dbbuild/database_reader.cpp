/*
 * Rebuilds the source form of a database from the bytes of its file and its comment file. The
 * engine supplies texts, codes and links; banner, picture and compatibility bytes are picked apart
 * here. DecodeDatabase opens a session and, inside Run, reads banner, picture, word list, families
 * and numbered texts before it hands each table to DecodeTable, whose cross references need the
 * word list. Findings go into the shared problems list and decoding carries on, so one pass can
 * report many of them. Only when the engine gives up does the result stay marked as not readable.
 */
#include "dbbuild/database_reader.h"

#include <algorithm>
#include <map>

#include "dbbuild/text_rules.h"
#include "dbengine/bit_fields.h"
#include "dbengine/value_objects.h"

namespace orvelt::dbbuild {
namespace {

// Gives a number below one its zero before the point: ".5" becomes "0.5". In an aligned text the
// blank before the point is overwritten, so "  .5" becomes " 0.5" and keeps its width. Texts
// without a point, or with another character before it, come back unchanged.
std::string LeadingZero(std::string s) {
  if (!s.empty() && s[0] == '.') return "0" + s;
  auto p = s.find('.');
  if (p != std::string::npos && p > 0 && s[p - 1] == ' ') s[p - 1] = '0';
  return s;
}

// The part of a coded text that counts for order: its first 80 characters without trailing blanks;
// leading blanks stay. The writer sorts codes by the same form, so the two must change together or
// sound files are reported as out of order.
std::string CodeTextForm(const std::string& s) {
  std::string t = s.substr(0, 80);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Where a column's codes lead: kCoded to kind 9 texts through the code table, kList to kind 5
// texts through an integer list, kNumber to the elements of a decimal list.
enum class Kind { kCoded, kList, kNumber };

// Access to one table by column and code. It keeps the table number, not a descriptor; methods
// that need the descriptor ask D() for it. Problem adds to the list of the whole database, so it
// puts the table number before each message.
struct TableReader {
  EngineSession& session;
  DatabaseEngine& engine;
  int table;
  std::vector<std::string>& problems;

  const TableDescriptor& D() { return engine.EnsureTable(table); }
  void Problem(const std::string& what) {
    problems.push_back("table " + std::to_string(table) + ": " + what);
  }

  // A decimal list shows in the column table itself: the value object tag in byte 0 and the list
  // type in byte 3. A list column is known only by bit 0x40 of its display entry. The scan runs
  // backwards, so the last entry of a column that is shown twice decides, and a column without an
  // entry counts as coded.
  Kind KindOf(int column) {
    const TableDescriptor& d = D();
    HunkView t = d.ColumnTable(column);
    if (t.Byte(0) == kValueObjectTag && t.Byte(3) == kDecimalList) return Kind::kNumber;
    bool list = false;
    for (int i = d.DisplayCount(); i >= 1; --i) {
      std::uint8_t e = d.DisplayEntry(i);
      if ((e & 31) == column) {
        list = (e & 0x40) != 0;
        break;
      }
    }
    return list ? Kind::kList : Kind::kCoded;
  }

  int CodeCount(int column) {
    const TableDescriptor& d = D();
    HunkView t = d.ColumnTable(column);
    // A value object defines its elements, none when it is empty (the
    // program's count would read an empty object's head as a code table).
    if (ElementCount(t, kDecimalList) >= 0) return ElementCount(t, kDecimalList);
    if (ElementCount(t, kIntegerList) >= 0) return ElementCount(t, kIntegerList);
    if (d.codeBits == 0) return 0;
    // A code table stores no count, so it follows from the size. With 9 code bits, 5 codes take 45
    // bits in 6 bytes, and 48 / 9 gives 5 again. The padding is at most 7 bits, so it adds no code
    // as long as codes are 8 bits or wider.
    return static_cast<std::uint16_t>(d.ColumnTableBytes(column) * 8u) / d.codeBits;
  }

  // The stored text of a code (not trimmed), and its form in the ordered search.
  std::string CodeText(int column, Kind kind, std::uint16_t code) {
    // Code 0 is the empty value in every kind of column; codes of real elements start at 1.
    if (code == 0) return "";
    if (kind == Kind::kNumber) return DecimalText(D().ColumnTable(column), code, false);
    if (kind == Kind::kList) {
      HunkView t = D().ColumnTable(column);
      // Gives this fixed text in place of an element when the code lies beyond the integer list.
      if (code > ElementCount(t, kIntegerList)) return "=====";
      std::uint16_t n = engine.Values().IntegerAt(t, code);
      return n == 0 ? std::string() : engine.GetText(5, n);
    }
    std::uint16_t n = D().CodeElement(column, code);
    return n == 0 ? std::string() : engine.GetText(9, n);
  }

  // The text by which codes of a column are compared when their stored order is checked. Numbers
  // are aligned to the widths of their list first, so that a comparison of texts sets digits of
  // equal weight against each other. List texts lose blanks at both ends, coded texts only those
  // at the back.
  std::string SearchForm(int column, Kind kind, std::uint16_t code) {
    if (kind == Kind::kNumber) {
      HunkView t = D().ColumnTable(column);
      return LeadingZero(AlignDecimal(t, TrimSpaces(DecimalText(t, code, false))).first);
    }
    if (kind == Kind::kList) return TrimSpaces(CodeText(column, kind, code));
    return CodeTextForm(CodeText(column, kind, code));
  }

  // Joins the three part number columns again: codes for "2N", 2222 and "A" give "2N2222A". A
  // piece whose code is 0 adds nothing. Rows and cross references both use it, so their numbers
  // come out in the same form.
  std::string PartNumber(std::uint16_t c1, std::uint16_t c2, std::uint16_t c3) {
    std::string s = TrimSpaces(CodeText(1, Kind::kCoded, c1));
    if (c2 != 0) s += DecimalText(D().ColumnTable(2), c2, false);
    s += TrimSpaces(CodeText(3, Kind::kCoded, c3));
    return s;
  }
};

// Reads a shown number back into a value. On failure the problem is added under where, and the
// caller still gets v, so decoding goes on.
DecimalValue ParseShown(const std::string& text, std::vector<std::string>& problems,
                        const std::string& where) {
  DecimalValue v;
  std::string problem;
  if (!ParseDecimal(TrimSpaces(text), &v, &problem)) problems.push_back(where + ": " + problem);
  return v;
}

// Decodes one table and appends it to out.source.tables. Headings and columns come first, then
// display and criteria, because the criteria decide which columns must be in search order. The
// code counts come before the rows, whose codes are checked against them, and the rows before the
// cross references, which take their replacement from the decoded rows.
void DecodeTable(EngineSession& session, int t, DecodedDatabase& out,
                 const std::vector<std::string>& words,
                 const std::vector<std::uint8_t>& compatibility) {
  DatabaseEngine& engine = session.Engine();
  TableReader r{session, engine, t, out.problems};
  TableSource table;
  table.number = t;
  // Used only to copy the counts out; the reads after the first fetched text go through r.D()
  // again.
  const TableDescriptor& d0 = r.D();
  const int n = d0.columnCount;
  const int rows = d0.rowCount;
  const int entries = d0.crossRefCount;
  const int footnotes = d0.FootnoteCount();
  if (footnotes > kMaxFootnotes) r.Problem("more than 29 footnotes");
  if (n < 3) r.Problem("fewer than 3 columns");
  if (d0.codeBits == 0 || d0.codeBits > 16)
    r.Problem("code bits " + std::to_string(d0.codeBits) + " outside 1..16");
  if (rows > kMaxRows) r.Problem("more than 4095 rows");

  auto heading = [&](int line, int element) -> std::string {
    std::uint16_t number = r.D().HeadingNumber(line, static_cast<std::uint16_t>(element));
    return number == 0 ? std::string() : engine.GetText(10, number);
  };
  table.title = heading(1, 1);
  table.titleGrid = {heading(2, 1), heading(3, 1)};
  for (int i = 1; i <= std::min(footnotes, kMaxFootnotes); ++i)
    table.footnotes.push_back(heading(0, i));
  table.partChars = r.D().FormatByte(3) & 63;

  // At least four entries, even when a malformed table has fewer than 3 columns, because the part
  // number columns 1 to 3 are used by index below. The counts further down are sized in the same
  // way.
  std::vector<Kind> kinds(static_cast<std::size_t>(std::max(n, 3)) + 1, Kind::kCoded);
  for (int j = 1; j <= n; ++j) kinds[static_cast<std::size_t>(j)] = r.KindOf(j);
  if (n >= 2 && kinds[2] != Kind::kNumber)
    r.Problem("column 2 (the number of the part number) is not a number column");
  for (int j = 4; j <= n; ++j) {
    ColumnSource col;
    col.column = j;
    col.key = ColumnKey(j);
    Kind k = kinds[static_cast<std::size_t>(j)];
    col.kind = j == 9               ? ColumnKind::kFootnotes
               : k == Kind::kNumber ? ColumnKind::kNumber
               : k == Kind::kList   ? ColumnKind::kList
                                    : ColumnKind::kText;
    // Columns 4 to 9 have no stored heading. Column 10 is element 2 of each line, hence j - 8.
    if (j >= 10) {
      for (int line = 1; line <= 3; ++line)
        col.heading[static_cast<std::size_t>(line - 1)] = heading(line, j - 8);
    }
    // The low six bits are the width in characters, the top two the decimals: 0x46 means 6
    // characters and 1 decimal.
    std::uint8_t format = r.D().FormatByte(j);
    col.chars = format & 63;
    col.decimals = format >> 6;
    table.columns.push_back(col);
  }
  // Lists of the table.
  for (int i = 1; i <= r.D().DisplayCount(); ++i) {
    // The low five bits name the column, 0x40 marks a list and 0x80 a hidden column: 0xCA is
    // column 10, a list, hidden. An entry with a bad column is reported but kept.
    std::uint8_t e = r.D().DisplayEntry(i);
    int c = e & 31;
    if (c < 1 || c > n)
      r.Problem("display entry " + std::to_string(i) + " names column " + std::to_string(c));
    table.display.push_back({c, (e & 0x80) != 0});
  }
  for (int i = 1; i <= r.D().CriteriaCount(); ++i) {
    // The low five bits are the column and the top three the operator: 0x6A is column 10 with
    // operator 3. Column 3, the suffix, is not accepted as a criterion.
    std::uint8_t e = r.D().CriteriaEntry(i);
    int c = e & 31;
    if (c < 1 || c > n || c == 3)
      r.Problem("criterion " + std::to_string(i) + " names column " + std::to_string(c));
    else if (r.CodeCount(c) > kMaxCriterionCodes)
      r.Problem("criterion " + std::to_string(i) + " is on a column of more than 4095 codes");
    table.criteria.push_back({c, e >> 5, {}});
  }

  // Code order: the ordered search reads the part number's columns and the
  // criteria's, which must ascend in its text order; other columns may take
  // any order. A number column's codes out of numeric order are worth a
  // warning: the guide lists by codes.
  std::vector<int> counts(static_cast<std::size_t>(std::max(n, 3)) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    Kind k = kinds[static_cast<std::size_t>(j)];
    int count = r.CodeCount(j);
    // Filled for every column, searched or not, because checkedCode measures all row codes against
    // it.
    counts[static_cast<std::size_t>(j)] = count;
    const bool searched =
        j <= 3 || std::any_of(table.criteria.begin(), table.criteria.end(),
                              [&](const CriterionSource& c) { return c.column == j; });
    std::string previous;
    for (int c = 1; c <= count && searched; ++c) {
      std::string form = r.SearchForm(j, k, static_cast<std::uint16_t>(c));
      // Equal forms may stand side by side; only a step backwards is a problem. The check ends at
      // the first one, since a single misplaced code could otherwise cause a series of messages.
      if (c > 1 && CompareTexts(previous, form) > 0) {
        r.Problem("column " + std::to_string(j) + ": code " + std::to_string(c) + " \"" + form +
                  "\" is out of order after \"" + previous + "\"");
        break;
      }
      previous = form;
    }
    // Column 2 is left out here because its codes have to follow the search order, which was
    // checked above.
    if (k != Kind::kNumber || j == 2) continue;
    // Takes the parse problems of this pass and is then dropped; a bad number is reported when a
    // row uses it.
    std::vector<std::string> unused;
    DecimalValue before;
    std::string beforeText;
    for (int c = 1; c <= count; ++c) {
      const std::string text = TrimSpaces(r.CodeText(j, k, static_cast<std::uint16_t>(c)));
      const DecimalValue v = ParseShown(text, unused, "");
      if (c > 1 && v < before) {
        std::string name;
        // Only columns from 10 on were given headings, so the name can stay empty and is then left
        // out of the message.
        for (const ColumnSource& col : table.columns)
          name = col.column == j ? col.heading[0] : name;
        out.warnings.push_back(
            "table " + std::to_string(t) + ": column " + std::to_string(j) +
            (name.empty() ? "" : " \"" + TrimSpaces(name) + "\"") + ": code " + std::to_string(c) +
            " (" + text + ") stands after " + beforeText +
            ": its codes are in text order, not numeric order, so the selection guide lists its "
            "devices in text order (the commands and the web server compare the numbers)");
        break;
      }
      before = v;
      beforeText = text;
    }
  }
  // Reports a code beyond its column's table and turns it into 0, the empty value, so that the
  // lookups after it stay within the table.
  auto checkedCode = [&](int j, std::uint16_t code, const std::string& where) {
    if (code > counts[static_cast<std::size_t>(j)]) {
      r.Problem(where + ": code " + std::to_string(code) + " of column " + std::to_string(j) +
                " is beyond its " + std::to_string(counts[static_cast<std::size_t>(j)]) + " codes");
      return std::uint16_t{0};
    }
    return code;
  };

  // Rows.
  std::string previousPart;
  for (int row = 1; row <= rows; ++row) {
    std::string where = "row " + std::to_string(row);
    std::uint16_t c1 = checkedCode(1, r.D().RowCode(static_cast<std::uint16_t>(row), 1), where);
    std::uint16_t c2 = checkedCode(2, r.D().RowCode(static_cast<std::uint16_t>(row), 2), where);
    std::uint16_t c3 = checkedCode(3, r.D().RowCode(static_cast<std::uint16_t>(row), 3), where);
    RowSource rs;
    rs.part = r.PartNumber(c1, c2, c3);
    // The order must be strict, so a part number that occurs twice is reported as well.
    if (row > 1 && CompareTexts(previousPart, rs.part) >= 0) {
      r.Problem(where + " \"" + rs.part + "\" is not after \"" + previousPart +
                "\": the binary search for part numbers misses rows");
    }
    previousPart = rs.part;
    for (int j = 4; j <= n; ++j) {
      std::uint16_t code = checkedCode(j, r.D().RowCode(static_cast<std::uint16_t>(row), j), where);
      if (code == 0) continue;
      Kind k = kinds[static_cast<std::size_t>(j)];
      Cell cell;
      std::string text = r.CodeText(j, k, code);
      if (k == Kind::kNumber) {
        cell.number = ParseShown(text, out.problems, "table " + std::to_string(t) + " " + where);
      } else if (j == 9) {
        // Each reference is two bytes, the column and a letter. 'a' to 'z' are footnotes 1 to 26;
        // other characters count from '@', so '[' (91) is 91 - 64 = 27. The bytes 10 and 'c' thus
        // mean footnote 3 on column 10. A single byte left at the end is ignored.
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
          FootnoteRef f;
          f.column = static_cast<unsigned char>(text[i]);
          unsigned char letter = static_cast<unsigned char>(text[i + 1]);
          f.footnote = (letter >= 'a' && letter <= 'z') ? letter - 'a' + 1 : letter - '@';
          if (f.column < 1 || f.column > 31 || f.footnote < 1 || f.footnote > footnotes) {
            r.Problem(where + ": footnote reference " + std::to_string(f.column) + ":" +
                      std::to_string(letter) + " names no footnote");
            continue;
          }
          cell.footnotes.push_back(f);
        }
      } else {
        cell.text = text;
      }
      // A code other than 0 can still leave the cell empty, for example when all its footnote
      // references were refused. Such a cell is not stored.
      if (!cell.Empty()) rs.cells[j] = std::move(cell);
    }
    table.rows.push_back(std::move(rs));
  }

  // Cross references and their compatibility records.
  bool compatibilityTable = CompatibilityMember(t) != 0;
  // Each cross reference has a record of three bytes, so 12 entries need 36. A short member is
  // reported once here; the entries beyond its end simply get no words.
  if (compatibilityTable && compatibility.size() < static_cast<std::size_t>(entries) * 3) {
    r.Problem("its compatibility member holds " + std::to_string(compatibility.size() / 3) +
              " records for " + std::to_string(entries) + " cross references");
  }
  std::string previousCompetitor;
  for (int k = 1; k <= entries; ++k) {
    std::string where = "cross reference " + std::to_string(k);
    auto e = static_cast<std::uint16_t>(k);
    std::uint16_t c1 = checkedCode(1, r.D().CrossRefCode(e, 1), where);
    std::uint16_t c2 = checkedCode(2, r.D().CrossRefCode(e, 2), where);
    std::uint16_t c3 = checkedCode(3, r.D().CrossRefCode(e, 3), where);
    CrossRefSource x;
    x.competitor = r.PartNumber(c1, c2, c3);
    if (k > 1 && CompareTexts(previousCompetitor, x.competitor, true) >= 0) {
      r.Problem(where + " \"" + x.competitor + "\" is not after \"" + previousCompetitor +
                "\": the binary search for competitor numbers misses entries");
    }
    previousCompetitor = x.competitor;
    std::uint16_t link = r.D().RowLink(e);
    // Links count rows from 1, and 0 means no replacement. A link that passes this test is a valid
    // index, because the loop above added exactly one element per row.
    if (link > rows) {
      r.Problem(where + " links to row " + std::to_string(link) + " of " + std::to_string(rows));
    } else if (link > 0) {
      x.replacement = table.rows[static_cast<std::size_t>(link) - 1].part;
    }
    x.link = r.D().LinkCode(e);
    if (compatibilityTable && compatibility.size() >= static_cast<std::size_t>(k) * 3) {
      std::string* fields[3] = {&x.pin, &x.electrical, &x.remark};
      for (int b = 0; b < 3; ++b) {
        // Entry 3 reads bytes 6, 7 and 8. Each byte is a position in the word list counted from 1,
        // with 0 for no word.
        std::uint8_t w =
            compatibility[static_cast<std::size_t>(k - 1) * 3 + static_cast<std::size_t>(b)];
        if (w == 0) continue;
        if (w > words.size()) {
          r.Problem(where + ": word " + std::to_string(w) + " is beyond the word list");
          continue;
        }
        *fields[b] = words[w - 1u];
      }
    }
    table.crossRefs.push_back(std::move(x));
  }
  out.source.tables.push_back(std::move(table));
}

}  // namespace

std::string ColumnKey(int column) {
  switch (column) {
    case 4:
      return "polarity";
    case 5:
      return "package";
    case 6:
      return "material";
    case 7:
      return "price";
    case 8:
      return "milsmd";
    case 9:
      return "footnotes";
    default:
      return "c" + std::to_string(column);
  }
}

// The hunk has two length bytes, two tag bytes, a head byte, the codes and one spare byte. A code
// with bit 7 set carries seven pixels, bit 6 first. Any other code is a run: bit 6 is the colour,
// the low five bits the length, and bit 5 adds the next byte to the length. So 0x45 is 5 lit
// pixels, and 0x61 0x40 is 1 * 256 + 64 = 320. Pixels that no code reaches stay 0.
std::vector<std::uint8_t> DecodeSplash(const std::vector<std::uint8_t>& hunk) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSplashWidth) * kSplashHeight, 0);
  if (hunk.size() < 5) return pixels;
  std::size_t n = hunk[0] | (hunk[1] << 8);
  // Read as a signed byte, 16 to 127 in the head position are taken as the first code; all other
  // values are skipped.
  std::size_t start = static_cast<std::int8_t>(hunk[4]) <= 15 ? 5 : 4;
  // Leaves out the spare byte at the end and never passes the real size, whatever the length word
  // says. A length of 20 puts the codes in bytes 5 to 18.
  std::size_t end = std::min(hunk.size(), n >= 1 ? n - 1 : 0);
  std::size_t p = 0;
  for (std::size_t i = start; i < end && p < pixels.size(); ++i) {
    std::uint8_t b = hunk[i];
    if (b & 0x80) {
      for (int k = 0; k < 7 && p < pixels.size(); ++k) pixels[p++] = (b >> (6 - k)) & 1;
      continue;
    }
    std::size_t run = b & 0x1F;
    // A long run whose second byte would lie past the end falls back to its low five bits.
    if ((b & 0x20) && i + 1 < end) run = run * 256 + hunk[++i];
    std::uint8_t colour = (b >> 6) & 1;
    for (std::size_t k = 0; k < run && p < pixels.size(); ++k) pixels[p++] = colour;
  }
  return pixels;
}

// There are two ways to fail. If Open refuses the files, nothing is decoded; if Run fails midway,
// the result holds what was read up to then. Both add the session's failure to the problems and
// leave readable false.
DecodedDatabase DecodeDatabase(const std::vector<std::uint8_t>& dat,
                               const std::vector<std::uint8_t>& cmt, const std::string& name) {
  DecodedDatabase out;
  EngineSession session(name);
  if (!session.Open(dat, cmt)) {
    out.problems.push_back(session.Failure());
    return out;
  }
  DatabaseEngine& engine = session.Engine();
  bool ok = session.Run([&] {
    // Banner of the leading area, up to its end mark.
    std::string banner;
    for (std::size_t i = 0; i < std::min<std::size_t>(dat.size(), 2048) && dat[i] != 0x1A; ++i)
      banner += static_cast<char>(dat[i]);
    if (banner.size() >= 2 && banner.compare(banner.size() - 2, 2, "\r\n") == 0)
      banner.resize(banner.size() - 2);
    // The default banner is stored as an empty one, which the writer turns back into the default.
    out.source.banner = banner == "Orvelt database" ? "" : banner;

    // The picture, from the bytes of hunk 1.
    HunkStore& hunks = engine.Hunks();
    if (hunks.HunkCount() >= 1) {
      std::uint32_t offset = hunks.HunkOffset(1);
      std::uint16_t size = hunks.HunkSize(1);
      // Checked before the iterators are formed, since a directory that points past the end of the
      // file would take them out of range.
      if (offset + static_cast<std::size_t>(size) <= dat.size()) {
        std::vector<std::uint8_t> hunk(dat.begin() + offset, dat.begin() + offset + size);
        std::vector<std::uint8_t> pixels = DecodeSplash(hunk);
        // A picture without a lit pixel is kept as no picture; the writer encodes both alike.
        if (std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }))
          out.source.splash = pixels;
      }
      // Directory length plus picture size, the same sum that the writer tests as pictureEnd. The
      // word at 2048 counts as 0 when the file is too short to hold it.
      if (2048 + static_cast<std::size_t>(dat.size() > 2049 ? (dat[2048] | (dat[2049] << 8)) : 0) +
              size >
          kHeaderReadBytes) {
        out.problems.push_back("the picture does not lie within the first 4440 bytes of the file");
      }
    }

    // Word list.
    Texts& texts = engine.GetTexts();
    for (int w = 1; w <= texts.TextCount(16); ++w) out.words.push_back(texts.WordListWord(w));

    // Families.
    TableDescriptors& tables = engine.Tables();
    int tableCount = hunks.TableCount();
    for (int f = 1; f <= tables.FamilyCount(); ++f) {
      FamilySource fam;
      fam.name = tables.FamilyName(f);
      HunkView list = tables.FamilyTableList(f);
      if (list.Byte(0) > kMaxFamilyTables)
        out.problems.push_back("family " + std::to_string(f) + " lists more than 42 tables");
      // Byte 0 is the count, and the table numbers follow it. Numbers of tables that do not exist
      // are reported and dropped, so the families name only tables that are decoded below.
      for (int i = 1; i <= list.Byte(0); ++i) {
        int t = list.Byte(static_cast<std::size_t>(i));
        if (t < 1 || t > tableCount) {
          out.problems.push_back("family " + std::to_string(f) + " lists table " +
                                 std::to_string(t) + ", which does not exist");
          continue;
        }
        fam.tables.push_back(t);
      }
      out.source.families.push_back(std::move(fam));
    }
    if (tables.FamilyCount() > kMaxFamilies) out.problems.push_back("more than 15 families");

    // Every text of the generated kinds is decoded once, used or not.
    for (int kind : {5, 9, 10}) {
      // The result is dropped on purpose: a text that no cell uses would not be decoded anywhere
      // else here.
      for (int i = 1; i <= texts.TextCount(kind); ++i) engine.GetText(kind, i);
    }

    // Numbered texts.
    for (int kind : kAuthoredTextKinds) {
      std::vector<NumberedText> list;
      for (int i = 1; i <= texts.TextCount(kind); ++i)
        list.push_back({engine.GetText(kind, i), {}});
      if (!list.empty()) out.source.texts[kind] = std::move(list);
    }

    // Tables, with their compatibility members.
    CommentFile& comments = engine.Comments();
    for (int t = 1; t <= tableCount; ++t) {
      std::vector<std::uint8_t> compatibility;
      int member = CompatibilityMember(t);
      if (member != 0) {
        int m = comments.FindMember("PRO" + std::to_string(member) + ".DAT");
        if (m < 1) {
          out.problems.push_back("table " + std::to_string(t) +
                                 ": the comment file has no member PRO" + std::to_string(member) +
                                 ".DAT");
        } else {
          comments.OpenMember(m);
          std::uint32_t size = comments.MemberSize(m);
          // The buffer is sized before the read and cut afterwards to the bytes that arrived, so
          // that DecodeTable counts only records really read. The length passed to the read is a
          // 16-bit value, hence the limit of 0xFFFF.
          compatibility.resize(size);
          std::uint16_t got =
              size == 0 ? 0
                        : comments.ReadMember(
                              m, compatibility,
                              static_cast<std::uint16_t>(std::min<std::uint32_t>(size, 0xFFFF)));
          compatibility.resize(got);
          comments.CloseMember(m);
          if (size > 2048)
            out.problems.push_back("table " + std::to_string(t) +
                                   ": its compatibility member is above 2048 bytes");
        }
      }
      DecodeTable(session, t, out, out.words, compatibility);
    }
  });
  if (!ok) {
    out.problems.push_back(session.Failure());
    return out;
  }
  out.readable = true;
  return out;
}

}  // namespace orvelt::dbbuild
