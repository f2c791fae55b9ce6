/*
 * Turns a bill of materials, given as CSV, UTF-16 text or a workbook, into lines of fields and
 * settles which column holds the part number. Opening a file or bytes ends in Start, which tells
 * the kind from the first bytes, converts what is not plain text, and has Check read the result
 * through before a line is given out. Check fixes encoding, separator, header, column and roles in
 * that order, as each step uses the ones before. It leaves the stream rewound, so Next reads the
 * same records and skips by the same rule. A workbook's sheets take this path one by one, each
 * resetting the shared state, and the best one stays.
 */
#include "query/bom_input.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "query/bom_workbook.h"
#include "text/cp437.h"

namespace orvelt::query {

namespace {

// A given column or sheet as the asker names it: the command's option, or
// the form's field.
std::string Given(const std::string& field, const char* option, const std::string& value) {
  // An empty field means the command asked: --column MPN. With the field "Column" the same value
  // reads Column "MPN".
  return field.empty() ? std::string(option) + " " + value : field + " \"" + value + "\"";
}

// Outside 0..255, the range Peek returns for bytes, so that a byte 0xFF in the text is not taken
// for the end.
constexpr int kEnd = -1;
// Data lines whose values score the columns: enough to tell, few lookups.
constexpr std::size_t kScoredLines = 200;
// Skipped lines past this many are counted in skippedCount_ but not kept with their reason.
constexpr std::size_t kKeptSkips = 20;

// Windows-1252's characters at 0x80..0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Takes one byte as one character: 0x80..0x9F go through the table, its five holes become U+FFFD,
// and the rest are their own code points. The result can be longer than the input: byte 0x80
// becomes U+20AC, three bytes in UTF-8.
std::string FromWindows1252(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char32_t u = c;
    if (c >= 0x80 && c < 0xA0)
      u = kWindows1252High[c - 0x80] != 0 ? kWindows1252High[c - 0x80] : 0xFFFD;
    AppendUtf8(out, u);
  }
  return out;
}

std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  // A byte of the form 10xxxxxx continues a character, so counting the others counts the
  // characters.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Letters and digits only, in lower case, accents taken off the Latin
// letters (Référence -> reference, Stückzahl -> stuckzahl).
std::string Normalised(const std::string& header) {
  // Indexed by the byte that follows 0xC3, less 0x80: 64 letters for U+00C0..U+00FF. The two
  // spaces stand where Latin-1 has the signs for times and divide, which are dropped like other
  // punctuation.
  static const char kLatin1[] =
      "aaaaaaaceeeeiiiidnooooo ouuuuyts"   // U+00C0..U+00DF
      "aaaaaaaceeeeiiiidnooooo ouuuuyty";  // U+00E0..U+00FF
  std::string key;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(header[i]);
    if (c >= 'A' && c <= 'Z')
      key.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      key.push_back(static_cast<char>(c));
    else if ((c == 0xC3) && i + 1 < header.size()) {
      // Steps over the second byte as well, so that the loop does not meet it again as a character
      // of its own.
      const unsigned char d = static_cast<unsigned char>(header[++i]);
      if (d >= 0x80 && d <= 0xBF) {
        const char folded = kLatin1[d - 0x80];
        if (folded != ' ') key.push_back(folded);
        if (d == 0x9F) key.push_back('s');  // ß -> ss
      }
    }
  }
  // Letters outside ASCII and this Latin-1 range leave nothing, so a heading in Greek or Japanese
  // script gives an empty key. Two such headings would compare equal, which is why callers that
  // match on the key refuse an empty one.
  return key;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + ("\"" + name + "\"");
  return text;
}

// True for digits with separators, signs or spaces around them: "1,000.50" and "-3" are numbers,
// "10k" is not, and "-" is not for want of a digit. FindColumn uses it to spare quantities and
// prices a lookup.
bool IsNumber(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.' && c != ',' && c != '-' && c != '+' && c != ' ')
      return false;
  }
  return digit;
}

// A record whose fields are all empty or hold just spaces and tabs is blank, and so is one with no
// fields.
bool Blank(const BomLine& r) {
  for (const auto& f : r.fields) {
    if (f.find_first_not_of(" \t") != std::string::npos) return false;
  }
  return true;
}

// Whether the bytes are UTF-8, fed a piece at a time.
class Utf8Check {
 public:
  void Feed(unsigned char c) {
    // pending_ is how many continuation bytes the current character still needs. A byte that
    // breaks the character off marks the text as invalid and is then judged afresh below as the
    // start of another.
    if (pending_ > 0) {
      if ((c & 0xC0) == 0x80) {
        --pending_;
        return;
      }
      valid_ = false;
      pending_ = 0;
    }
    if (c < 0x80) return;
    // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, and bytes above 0xF4
    // would lie past U+10FFFF, so neither range starts a character.
    if ((c & 0xE0) == 0xC0 && c >= 0xC2)
      pending_ = 1;
    else if ((c & 0xF0) == 0xE0)
      pending_ = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
      pending_ = 3;
    else
      valid_ = false;
  }
  // A text that stops in the middle of a character is not valid either, hence the test of
  // pending_. Once valid_ is false it stays so.
  bool Valid() const { return valid_ && pending_ == 0; }

 private:
  int pending_ = 0;
  bool valid_ = true;
};

// Part-number headings by market, normalised (see Normalised).
constexpr std::array<const char*, 62> kPlainNames = {
    // English
    "partnumber", "partno", "partnum", "pn", "mpn", "mfrpn", "mfgpn", "mfrpartnumber",
    "mfgpartnumber", "mfrpart", "mfgpart", "mfrpartno", "mfgpartno", "manufacturerpartnumber",
    "manufacturerpart", "manufacturerpn", "manufacturerpartno", "manufacturersnumber",
    "manufacturerspartnumber", "mfrnumber", "partnumbers", "vendorpartnumber", "supplierpartnumber",
    "ordernumber", "makerpartnumber",
    // German
    "teilenummer", "herstellerteilenummer", "herstellernummer", "herstellerartikelnummer",
    "artikelnummer", "herstellerbezeichnung", "typenbezeichnung", "bestellnummer", "sachnummer",
    "herstellerteilenr", "teilenr", "herstnr",
    // French
    "referencefabricant", "reffabricant", "referenceconstructeur", "numerodepiece",
    "referencepiece", "numeropiece",
    // Spanish
    "numerodeparte", "numerodepieza", "referenciadelfabricante", "referenciafabricante",
    "numerodepartedelfabricante", "codigofabricante",
    // Italian
    "codiceproduttore", "codicecostruttore", "numeroparte", "codicearticoloproduttore",
    "partnumberproduttore", "codicecomponente",
    // Japanese, romanised
    "hinban", "kataban", "katashiki", "buhinbango", "mekahinban", "makerhinban", "seizohinban"};
// Words that may head a part-number column but often head something else. They count for less than
// the plain names, and are looked up with their number left on: "Type" is found, "Type 2" is not.
constexpr std::array<const char*, 8> kLooseNames = {"item",   "itemnumber", "type", "part",
                                                    "device", "component",  "typ",  "bauteil"};

// Headings that are no part number but say the row is a header.
constexpr std::array<const char*, 64> kOtherHeadings = {
    "qty",         "quantity",    "quantities",   "menge",       "anzahl",       "stk",
    "stuck",       "stuckzahl",   "quantite",     "qte",         "cantidad",     "quantita",
    "suryo",       "kosu",        "pcs",          "count",       "ref",          "refdes",
    "designator",  "designators", "reference",    "references",  "referenz",     "position",
    "pos",         "no",          "nr",           "description", "beschreibung", "bezeichnung",
    "designation", "descripcion", "descrizione",  "value",       "wert",         "valeur",
    "valor",       "valore",      "manufacturer", "mfr",         "mfg",          "hersteller",
    "fabricant",   "fabricante",  "produttore",   "maker",       "meka",         "footprint",
    "package",     "gehause",     "boitier",      "case",        "dnp",          "fitted",
    "populate",    "price",       "preis",        "prix",        "precio",       "prezzo",
    "supplier",    "distributor", "comment",      "notes"};

// The arrays hold plain pointers, so their declared size must equal the count of names: a spare
// slot would be a null pointer, which cannot be compared with a string.
bool In(const std::string& key, const auto& names) {
  for (const char* name : names) {
    if (key == name) return true;
  }
  return false;
}

// "manufacturerpartnumber1" and "mpn2" name the same as without the number.
std::string WithoutNumber(const std::string& key) {
  std::size_t end = key.size();
  while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9') --end;
  // Takes off one or two digits at most: "mpn2" and "mpn12" become "mpn", while "mpn2024" stays
  // whole. A key of digits alone stays too, as nothing would be left of it.
  return end > 0 && end < key.size() && key.size() - end <= 2 ? key.substr(0, end) : key;
}

bool KnownHeading(const std::string& header) {
  const std::string key = WithoutNumber(Normalised(header));
  return PartHeaderStrength(header) > 0 || In(key, kOtherHeadings);
}

// Whether a heading names a role: any of the names, alone or after another word.
bool Names(const std::string& header, std::initializer_list<const char*> names) {
  // The whole folded key must equal one of the names, so "Qty. 1" gives qty and matches, by way of
  // the number taken off its end.
  const std::string key = WithoutNumber(Normalised(header));
  for (const char* name : names) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

// Returns 2 for a heading that plainly says part number, 1 for a word that may mean it, 0 for
// others: "P/N" folds to pn and gives 2, "MPN 2" gives 2, "Device" gives 1, "Price" gives 0.
// FindHeader, FindColumn and OpenWorkbook weigh columns and sheets by it.
int PartHeaderStrength(const std::string& header) {
  const std::string key = Normalised(header);
  if (In(key, kPlainNames) || In(WithoutNumber(key), kPlainNames)) return 2;
  if (In(key, kLooseNames)) return 1;
  return 0;
}

// Counts the parts that a designator cell names: "R1, R3-R6" is 1 + 4 = 5. Separators in a row
// make empty tokens, which count nothing, so an empty cell gives 0.
std::size_t DesignatorCount(const std::string& text) {
  std::size_t count = 0;
  std::string token;
  auto finish = [&] {
    if (token.empty()) return;
    // R3-R6 is four.
    const std::size_t dash = token.find('-');
    if (dash != std::string::npos && dash > 0 && dash + 1 < token.size()) {
      // The first run of digits in the token, so "R3" gives 3; -1 when it has none.
      auto number = [](const std::string& t) {
        std::size_t at = t.find_first_of("0123456789");
        return at == std::string::npos ? -1L : std::strtol(t.c_str() + at, nullptr, 10);
      };
      const long a = number(token.substr(0, dash)), b = number(token.substr(dash + 1));
      // A range must run upwards and span fewer than 10000. Otherwise the token counts as one
      // designator: "R6-R3" is one, "USB-C" is one for lack of digits, and "R1-R20000" is one, so
      // that a single odd token cannot swell the count.
      if (a >= 0 && b >= a && b - a < 10000) {
        count += static_cast<std::size_t>(b - a + 1);
        token.clear();
        return;
      }
    }
    ++count;
    token.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
      finish();
    else
      token.push_back(c);
  }
  // The last token has no separator after it to finish it.
  finish();
  return count;
}

// Splits a cell that offers several numbers: "LM358N / NE5532, TL072" gives three, trimmed of
// spaces and tabs, while "74HC/HCT00" stays one. Empty pieces are dropped.
std::vector<std::string> Alternates(const std::string& cell) {
  std::vector<std::string> out;
  std::string rest = cell;
  // " / " with its spaces: a slash alone is part of many numbers.
  for (std::size_t at; (at = rest.find(" / ")) != std::string::npos;) rest.replace(at, 3, ",");
  std::string item;
  auto finish = [&] {
    const std::size_t a = item.find_first_not_of(" \t");
    const std::size_t b = item.find_last_not_of(" \t");
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
    item.clear();
  };
  for (char c : rest) {
    if (c == ',' || c == ';' || c == '|' || c == '\n')
      finish();
    else
      item.push_back(c);
  }
  finish();
  // The result thus has at least one entry: a cell that is empty or holds just separators is given
  // back as it stands.
  if (out.empty()) out.push_back(cell);
  return out;
}

// Records of the text, a byte at a time through a buffer.
class BomInput::Scanner {
 public:
  // Reads from where the file stands, already here, to look for the mark. The file must therefore
  // be at its start when a scanner is made, and Rewind sees to that. A padTo of 0 adds no fields.
  Scanner(std::FILE* file, char delimiter, bool utf8, std::size_t padTo)
      : file_(file), delimiter_(delimiter), utf8_(utf8), padTo_(padTo) {
    // A byte-order mark is no part of the first field.
    if (Peek() == 0xEF) {
      Get();
      Get();
      Get();
    }
  }

  // False at the end, or with problem set.
  bool Record(BomLine& out, std::string& problem, int& problemLine) {
    out.line = line_;
    int c = Get();
    // The end counts as the end only before a record's first byte. A last line without a line
    // break is still a record, and a line break at the very end adds no empty one.
    if (c == kEnd) {
      out.fields.clear();
      return false;
    }
    // The line's strings are refilled in place: most lines are alike.
    std::size_t fields = 0;
    std::string& field = field_;
    field.clear();
    bool inQuotes = false;
    bool quoted = false;
    auto finish = [&] {
      if (fields == out.fields.size()) out.fields.emplace_back();
      // Uses the strings left from the record before as far as they go; the surplus is cut off at
      // the end by the resize.
      std::string& text = out.fields[fields++];
      if (utf8_)
        text.assign(field);
      else
        text = FromWindows1252(field);
      // Never more characters than bytes: most fields need no count.
      if (problem.empty() && text.size() > kMaxBomField && Characters(text) > kMaxBomField) {
        // Only the first problem of a record is kept, and reading goes on to the record's end, so
        // the caller gets its line number and not a half-read state.
        problem = "a field of more than " + std::to_string(kMaxBomField) + " characters";
        problemLine = out.line;
      }
      field.clear();
      quoted = false;
    };
    for (;; c = Get()) {
      if (c == kEnd) {
        if (inQuotes && problem.empty()) {
          problem = "a quoted field is not closed";
          problemLine = out.line;
        }
        break;
      }
      if (inQuotes) {
        if (c == '"' && Peek() == '"') {
          // A doubled quote inside quotes is one quote of the text: "5"" reel" reads 5" reel.
          Get();
          field.push_back('"');
        } else if (c == '"') {
          // quoted stays true until the field ends, so what follows the closing quote is added as
          // plain text and a later quote does not open a second quoted part: "ab"c reads abc.
          inQuotes = false;
        } else {
          if (c == '\n') ++line_;
          field.push_back(static_cast<char>(c));
          // The run must stop at a line break as well as at a quote, or line_ would miss the lines
          // inside a quoted field.
          TakeRun(field, '"', '\n', '"');
        }
      } else if (c == '"' && field.empty() && !quoted) {
        inQuotes = quoted = true;
      } else if (delimiter_ != 0 && c == delimiter_) {
        finish();
      } else if (c == '\r' || c == '\n') {
        // A carriage return and line feed together end one line, and so does either of them alone.
        if (c == '\r' && Peek() == '\n') Get();
        ++line_;
        break;
      } else {
        field.push_back(static_cast<char>(c));
        // A quote inside a field is its own; only these end the run.
        if (delimiter_ != 0)
          TakeRun(field, delimiter_, '\r', '\n');
        else
          TakeRun(field, '\r', '\r', '\n');
      }
    }
    finish();
    // A workbook's row stops at its last cell that holds something.
    while (fields < padTo_) {
      if (fields == out.fields.size()) out.fields.emplace_back();
      out.fields[fields++].clear();
    }
    out.fields.resize(fields);
    // True even when a problem was found. Check therefore tests problem after its calls, whatever
    // they return.
    return true;
  }

  // Fill takes a failed read for the end of the file, so the records just seem to stop. Ask this
  // after the last one to tell the two apart.
  bool ReadFailed() const { return std::ferror(file_) != 0; }

 private:
  int Peek() {
    if (pos_ == length_) Fill();
    return pos_ < length_ ? static_cast<unsigned char>(buffer_[pos_]) : kEnd;
  }
  int Get() {
    const int c = Peek();
    if (c != kEnd) ++pos_;
    return c;
  }
  // The bytes up to the next of a, b, c in what the buffer holds, at once.
  void TakeRun(std::string& field, char a, char b, char c) {
    // Stops at the end of the buffer even when the run goes on. Record's loop then refills the
    // buffer through Get and takes up the same field again.
    std::size_t end = pos_;
    while (end < length_) {
      const char x = buffer_[end];
      if (x == a || x == b || x == c) break;
      ++end;
    }
    field.append(buffer_.data() + pos_, end - pos_);
    pos_ = end;
  }
  void Fill() {
    length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
  }

  std::FILE* file_;
  char delimiter_;
  bool utf8_;
  std::size_t padTo_;
  // 64 KB held inside the object, so a scanner belongs on the heap, where Rewind puts it.
  std::array<char, 1 << 16> buffer_{};
  std::size_t pos_ = 0, length_ = 0;
  int line_ = 1;
  std::string field_;
};

namespace {

std::string Errno() { return std::strerror(errno); }

// UTF-16 text (either byte order) as UTF-8 in a temporary file.
std::FILE* Utf16ToUtf8(std::FILE* in, bool bigEndian, bool skipMark, std::string& problem) {
  // The result is a new stream, rewound, that the caller must close. The input stays open in
  // either case, and on failure null is returned with problem set.
  std::FILE* out = std::tmpfile();
  if (out == nullptr) {
    problem = "cannot make a temporary file: " + Errno();
    return nullptr;
  }
  std::rewind(in);
  if (skipMark) {
    std::fgetc(in);
    std::fgetc(in);
  }
  std::array<unsigned char, 1 << 16> chunk{};
  std::string text;
  // high is the first half of a surrogate pair waiting for its second, odd the first byte of a
  // unit waiting for its other. Both live outside the loop, since a chunk may end between the two.
  char32_t high = 0;
  int odd = -1;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    if (got == 0) break;
    text.clear();
    for (std::size_t i = 0; i < got; ++i) {
      if (odd < 0) {
        odd = chunk[i];
        continue;
      }
      const char32_t unit = bigEndian ? static_cast<char32_t>((odd << 8) | chunk[i])
                                      : static_cast<char32_t>((chunk[i] << 8) | odd);
      odd = -1;
      if (unit >= 0xD800 && unit < 0xDC00) {
        if (high != 0) AppendUtf8(text, 0xFFFD);
        high = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A second half without
        // a first becomes U+FFFD, as does a first half followed by something else.
        AppendUtf8(text, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
        high = 0;
        continue;
      }
      if (high != 0) AppendUtf8(text, 0xFFFD);
      high = 0;
      // A NUL in UTF-16 text is still no text.
      AppendUtf8(text, unit == 0 ? 0xFFFD : unit);
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
      problem = "cannot keep the text in a temporary file: " + Errno();
      std::fclose(out);
      return nullptr;
    }
  }
  // The flush brings out a write error, such as a full disk, that fwrite had left in the stream's
  // buffer.
  if (std::ferror(in) || std::fflush(out) != 0) {
    problem = "cannot read: " + Errno();
    std::fclose(out);
    return nullptr;
  }
  std::rewind(out);
  return out;
}

// UTF-16 without a byte-order mark: every other byte of ASCII text is 0.
int Utf16Order(const unsigned char* b, std::size_t n) {
  // Returns 1 for little-endian, 2 for big-endian, 0 for neither. The zeros must fill at least 70%
  // of one side of the pairs and under 10% of the other: of 256 pairs, 180 or more on one side and
  // 25 or fewer on the other. Fewer than four bytes are too little to tell.
  if (n < 4) return 0;
  std::size_t evenZero = 0, oddZero = 0;
  const std::size_t m = std::min<std::size_t>(n & ~std::size_t{1}, 512);
  for (std::size_t i = 0; i < m; i += 2) {
    evenZero += b[i] == 0 ? 1 : 0;
    oddZero += b[i + 1] == 0 ? 1 : 0;
  }
  const std::size_t pairs = m / 2;
  if (oddZero * 10 >= pairs * 7 && evenZero * 10 < pairs) return 1;  // little-endian
  if (evenZero * 10 >= pairs * 7 && oddZero * 10 < pairs) return 2;  // big-endian
  return 0;
}

}  // namespace

BomInput::BomInput() = default;

BomInput::~BomInput() {
  if (file_ != nullptr && ownFile_) std::fclose(file_);
}

// Returns false so that callers can write "return Fail(...)". A line of 0 leaves the number out:
// "bom.csv:12: ..." against "bom.csv: ...". name_ must be set before the first call.
bool BomInput::Fail(int line, const std::string& problem) {
  error_ = name_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + problem;
  return false;
}

bool BomInput::Open(const std::string& path, const std::string& column) {
  BomReadOptions options;
  options.column = column;
  return Open(path, options);
}

bool BomInput::Open(const std::string& path, const BomReadOptions& options) {
  // An empty path and "-" both mean standard input.
  const bool standardInput = path.empty() || path == "-";
  name_ = standardInput ? "standard input" : path;
  std::FILE* file = nullptr;
  if (standardInput) {
    // Kept in a temporary file so that it can be checked whole and then read again.
    file = std::tmpfile();
    if (file == nullptr) return Fail(0, "cannot make a temporary file: " + Errno());
    std::array<char, 1 << 16> chunk{};
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, chunk.data(), chunk.size());
      // A signal interrupted the read before it took anything; it is simply tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        std::fclose(file);
        return Fail(0, "cannot read: " + Errno());
      }
      if (got == 0) break;
      if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), file) !=
          static_cast<std::size_t>(got)) {
        std::fclose(file);
        return Fail(0, "cannot keep it in a temporary file: " + Errno());
      }
    }
    if (std::fflush(file) != 0) {
      std::fclose(file);
      return Fail(0, "cannot keep it in a temporary file: " + Errno());
    }
    std::rewind(file);
  } else {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return Fail(0, "cannot open: " + Errno());
  }
  return Start(file, true, options);
}

bool BomInput::OpenBytes(const std::string& bytes, const std::string& name,
                         const BomReadOptions& options) {
  // The stream reads the caller's bytes in place, so they must outlive the reading, Next included.
  // The const_cast holds because "rb" does not write. Empty input goes through an empty temporary
  // file, as fmemopen may refuse a size of 0, and Check then reports it as empty.
  name_ = name;
  // Read where it is: the file as a stream over the bytes.
  std::FILE* file = bytes.empty() ? std::tmpfile()
                                  : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) return Fail(0, "cannot read: " + Errno());
  return Start(file, true, options);
}

bool BomInput::Start(std::FILE* file, bool own, const BomReadOptions& options) {
  // Kept before anything can fail, so that the destructor closes an owned file on the early
  // returns too.
  file_ = file;
  ownFile_ = own;
  std::array<unsigned char, 512> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), file_);
  // What follows reads from the start again. The kinds must be told apart here, since Check
  // refuses control and NUL bytes, which workbooks and UTF-16 text are full of.
  std::rewind(file_);
  const unsigned char* b = head.data();
  if (LooksLikeZip(b, got)) {
    std::string bytes;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
      const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
      if (n == 0) break;
      bytes.append(chunk.data(), n);
      // Tested after each chunk, so an oversized file is given up at most one chunk past the limit
      // and is not read whole into memory.
      if (bytes.size() > kMaxWorkbookBytes) {
        return Fail(
            0, "a workbook larger than " + std::to_string(kMaxWorkbookBytes >> 20) + " MB (limit)");
      }
    }
    if (std::ferror(file_)) return Fail(0, "cannot read: " + Errno());
    return OpenWorkbook(std::move(bytes), options);
  }
  if (got >= 4 && b[0] == 0xD0 && b[1] == 0xCF && b[2] == 0x11 && b[3] == 0xE0) {
    return Fail(0,
                "a spreadsheet workbook in the old binary form (.xls); save it as .xlsx or CSV and "
                "give that file");
  }
  const bool markLe = got >= 2 && b[0] == 0xFF && b[1] == 0xFE;
  const bool markBe = got >= 2 && b[0] == 0xFE && b[1] == 0xFF;
  // A byte-order mark decides; the guess from zero bytes is made when there is none.
  const int order = markLe ? 1 : markBe ? 2 : Utf16Order(b, got);
  if (order != 0) {
    std::string problem;
    std::FILE* text = Utf16ToUtf8(file_, order == 2, markLe || markBe, problem);
    if (text == nullptr) return Fail(0, problem);
    // From here the converted text takes the place of the input, and it is ours to close whoever
    // owned the input.
    if (ownFile_) std::fclose(file_);
    file_ = text;
    ownFile_ = true;
    byteOrderMark_ = markLe || markBe;
    warnings_.push_back(name_ + ": UTF-16 text; read as such and written as UTF-8");
  }
  if (!options.sheet.empty())
    return Fail(0,
                Given(options.sheetField, "--sheet", options.sheet) + ": CSV text has no sheets");
  return Check(options);
}

bool BomInput::OpenWorkbook(std::string bytes, const BomReadOptions& options) {
  Workbook book;
  if (!book.Open(std::move(bytes))) return Fail(0, book.Problem());
  kind_ = book.Kind();
  const std::vector<std::string>& sheets = book.SheetNames();
  // name_ is changed for each sheet tried; this keeps the plain name to build the next one from.
  const std::string file = name_;
  std::vector<std::size_t> tried;
  if (!options.sheet.empty()) {
    std::size_t pick = sheets.size();
    if (options.sheet.find_first_not_of("0123456789") == std::string::npos &&
        options.sheet.size() < 6) {
      // The test for fewer than six digits keeps stoul in range. A number is a position first: "2"
      // takes the second sheet, and is looked for as a sheet's name only if there are fewer than
      // two.
      const std::size_t n = std::stoul(options.sheet);
      if (n >= 1 && n <= sheets.size()) pick = n - 1;
    }
    // pick equal to the number of sheets means none found yet. This pass wants the same folded
    // name at the same length in bytes; the next one drops the length, so that "Main-BOM" is
    // preferred to "Main BOM 1" and spaces or dashes still may differ.
    for (std::size_t i = 0; i < sheets.size() && pick == sheets.size(); ++i) {
      if (Normalised(sheets[i]) == Normalised(options.sheet) &&
          sheets[i].size() == options.sheet.size())
        pick = i;
    }
    for (std::size_t i = 0; i < sheets.size() && pick == sheets.size(); ++i) {
      if (Normalised(sheets[i]) == Normalised(options.sheet)) pick = i;
    }
    if (pick == sheets.size())
      return Fail(0, Given(options.sheetField, "--sheet", options.sheet) +
                         ": no such sheet; the workbook has " + Listed(sheets));
    tried.push_back(pick);
  } else {
    constexpr std::size_t kMaxSheetsTried = 32;
    for (std::size_t i = 0; i < sheets.size() && i < kMaxSheetsTried; ++i) tried.push_back(i);
  }

  // Each sheet read as the CSV reader reads a file; the best one kept.
  struct Tried {
    std::size_t sheet;
    std::size_t hits, lines;
    int strength;
  };
  std::optional<Tried> best;
  // A sheet that fails its check, such as a cover page, does not end the search. The first failure
  // is kept and reported if no sheet passes.
  std::string firstError;
  bool firstTooMany = false;
  std::vector<std::string> warnings = warnings_;
  for (const std::size_t i : tried) {
    std::FILE* csv = std::tmpfile();
    if (csv == nullptr) return Fail(0, "cannot make a temporary file: " + Errno());
    std::size_t width = 0;
    std::vector<std::string> sheetWarnings;
    if (!book.SheetToCsv(i, csv, width, sheetWarnings)) {
      std::fclose(csv);
      return Fail(0, "sheet \"" + sheets[i] + "\": " + book.Problem());
    }
    std::rewind(csv);
    // The first time round this closes the workbook's own file, whose bytes book already holds;
    // later it closes the sheet tried before.
    if (file_ != nullptr && ownFile_) std::fclose(file_);
    file_ = csv;
    ownFile_ = true;
    // The state of the sheet tried before goes.
    ResetState();
    name_ = file + " sheet \"" + sheets[i] + "\"";
    sheet_ = sheets[i];
    kind_ = book.Kind();
    // A sheet's rows may stop at their last filled cell. The scanner fills them up to this width,
    // and Check does not compare their width with the header's.
    padTo_ = width;
    warnings_.clear();
    for (const auto& w : sheetWarnings) warnings_.push_back(name_ + ": " + w);
    const bool ok = Check(options);
    if (!ok) {
      if (firstError.empty() || tried.size() == 1) {
        firstError = error_;
        firstTooMany = tooManyLines_;
      }
      continue;
    }
    const Tried t{i, exactHits_, records_,
                  PartHeaderStrength(headers_.empty() ? "" : headers_[columns_.part])};
    // More known numbers win, then the stronger heading, then a sheet with lines over one with
    // none; otherwise the earlier sheet stays. A sheet with 12 hits under "Type" thus beats one
    // with none under "MPN".
    if (!best || t.hits > best->hits || (t.hits == best->hits && t.strength > best->strength) ||
        (t.hits == best->hits && t.strength == best->strength && t.lines > best->lines &&
         best->lines == 0)) {
      best = t;
    }
  }
  if (!best) {
    error_ = firstError.empty() ? file + ": no sheet holds a bill of materials" : firstError;
    tooManyLines_ = firstTooMany;
    return false;
  }
  // The best one is what was read last (a workbook of one sheet): it stands
  // as it was checked, only the workbook's own warnings go first.
  if (best->sheet == tried.back() && error_.empty()) {
    warnings.insert(warnings.end(), warnings_.begin(), warnings_.end());
    warnings_ = std::move(warnings);
    return true;
  }
  // Else read the best one again.
  std::FILE* csv = std::tmpfile();
  // A later sheet has replaced the best one's stream and state, so its text is made and checked a
  // second time, lookups included.
  if (csv == nullptr) return Fail(0, "cannot make a temporary file: " + Errno());
  std::size_t width = 0;
  std::vector<std::string> sheetWarnings;
  if (!book.SheetToCsv(best->sheet, csv, width, sheetWarnings)) {
    std::fclose(csv);
    return Fail(0, book.Problem());
  }
  std::rewind(csv);
  if (file_ != nullptr && ownFile_) std::fclose(file_);
  file_ = csv;
  ownFile_ = true;
  ResetState();
  name_ = file + " sheet \"" + sheets[best->sheet] + "\"";
  sheet_ = sheets[best->sheet];
  kind_ = book.Kind();
  padTo_ = width;
  warnings_ = warnings;
  for (const auto& w : sheetWarnings) warnings_.push_back(name_ + ": " + w);
  return Check(options);
}

// Clears what Check finds out about one text, so that a sheet does not inherit from the one
// before. The name, width and warnings are set by the caller afterwards. The scanner has to go as
// it points at a stream already closed.
void BomInput::ResetState() {
  error_.clear();
  utf8_ = true;
  delimiter_ = 0;
  plainList_ = false;
  decimalComma_ = false;
  headers_.clear();
  columns_ = {};
  records_ = 0;
  tooManyLines_ = false;
  headerLine_ = 0;
  columnReason_.clear();
  exactHits_ = 0;
  skipped_.clear();
  skippedCount_ = 0;
  scanner_.reset();
}

bool BomInput::Check(const BomReadOptions& options) {
  // The raw bytes first: what kind of file it is, its encoding, and the
  // separators of its first lines.
  std::array<unsigned char, 1 << 16> chunk{};
  Utf8Check utf8;
  int line = 1;
  int firstForeign = 0;
  std::size_t offset = 0;
  bool inQuotes = false;
  constexpr std::array<char, 4> kDelimiters = {',', ';', '\t', '|'};
  std::array<int, 4> onLine{};
  // For each separator, how many of the first lines hold it exactly so many times: three lines
  // with four commas give perLine[0][4] = 3.
  std::array<std::map<int, int>, 4> perLine;  // separators a line -> lines
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i, ++offset) {
      const unsigned char c = chunk[i];
      if (offset == 0 && got >= 3 && c == 0xEF && chunk[1] == 0xBB && chunk[2] == 0xBF)
        byteOrderMark_ = true;
      if (c == 0) return Fail(line, "a NUL byte: a binary file, not CSV text");
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ||
          c == 0x7F) {
        return Fail(line, "control byte " + std::to_string(c) + ": a binary file, not CSV text");
      }
      const bool wasValid = utf8.Valid();
      utf8.Feed(c);
      if (wasValid && !utf8.Valid() && firstForeign == 0) firstForeign = line;
      if (line <= kHeaderSearchLines) {
        if (c == '"') {
          // A doubled quote flips this twice and so leaves it as it was. Separators inside quotes
          // are text and are not counted.
          inQuotes = !inQuotes;
        } else if (!inQuotes) {
          for (std::size_t d = 0; d < kDelimiters.size(); ++d)
            onLine[d] += c == kDelimiters[d] ? 1 : 0;
        }
      }
      if (c == '\n') {
        if (line <= kHeaderSearchLines && !inQuotes) {
          for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
            if (onLine[d] > 0) ++perLine[d][onLine[d]];
            onLine[d] = 0;
          }
        }
        if (!inQuotes) ++line;
      }
    }
  }
  if (std::ferror(file_)) return Fail(0, "cannot read: " + Errno());
  if (offset == 0 || (byteOrderMark_ && offset <= 3 && kind_ == "csv"))
    return Fail(0, "empty: no header and no numbers");
  // The last line has no line break to enter its counts, so a short file does it here.
  if (line <= kHeaderSearchLines) {
    for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
      if (onLine[d] > 0) ++perLine[d][onLine[d]];
    }
  }
  utf8_ = utf8.Valid();
  if (!utf8_) {
    if (firstForeign == 0) firstForeign = line;
    warnings_.push_back(name_ + ":" + std::to_string(firstForeign) +
                        ": not UTF-8 text; read as Windows-1252 and written as UTF-8");
  }
  // The separator that splits the most lines into the same number of fields.
  int bestScore = 0;
  for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
    for (const auto& [count, lines] : perLine[d]) {
      // Lines times fields: ten lines with four commas score 10 x 5 = 50, ten lines with one
      // semicolon 10 x 2 = 20, and the comma wins. On a tie the earlier in kDelimiters stays. When
      // no separator is seen delimiter_ is left alone, and FindHeader takes 0 as one field a line.
      const int score = lines * (count + 1);
      if (score > bestScore) {
        bestScore = score;
        delimiter_ = kDelimiters[d];
      }
    }
  }
  // The count is not trusted for a sheet, whose text is read as separated by commas; decimalComma_
  // is then false too.
  if (kind_ != "csv") delimiter_ = ',';
  // A semicolon locale writes its numbers with a decimal comma.
  decimalComma_ = delimiter_ == ';';

  // Then every record as it will be read, so that a bad one stops the
  // command before anything is written.
  Rewind();
  std::string problem;
  int problemLine = 0;
  std::vector<BomLine> first;
  BomLine record;
  while (static_cast<int>(first.size()) < kHeaderSearchLines &&
         scanner_->Record(record, problem, problemLine)) {
    if (!problem.empty()) return Fail(problemLine, problem);
    first.push_back(record);
  }
  if (!problem.empty()) return Fail(problemLine, problem);
  if (first.empty()) return Fail(1, "no header and no numbers");
  if (!FindHeader(first, options.column)) return false;

  // The lines after the header: those that score the columns, then the rest.
  std::vector<BomLine> sample;
  std::size_t index = 0;
  bool more = true;
  // Hands out the records read for the header first, then goes on with the scanner, which already
  // stands behind them. more remembers the end, so the scanner is not asked again after it.
  auto nextRecord = [&](BomLine& out) {
    if (index < first.size()) {
      out = first[index++];
      return true;
    }
    more = more && scanner_->Record(out, problem, problemLine);
    return more;
  };
  auto checkWidth = [&](const BomLine& r) {
    if (plainList_) return true;
    // A line left empty stands for an empty number in every column.
    const bool blank = r.fields.size() == 1 && r.fields[0].empty();
    if (!blank && r.fields.size() != headers_.size() && padTo_ == 0) {
      // Most often a separator inside an unquoted field, which would shift the values after it
      // into the wrong columns; better to stop here than to answer the wrong cell.
      return Fail(r.line, std::to_string(r.fields.size()) + " fields where the header has " +
                              std::to_string(headers_.size()) +
                              " (quote a field that holds the separator)");
    }
    return true;
  };
  std::vector<BomLine> rest;  // read while scoring, judged once the column is known
  while (nextRecord(record)) {
    if (!problem.empty()) return Fail(problemLine, problem);
    // Titles above the header may have any number of fields, so they are passed over before their
    // width is looked at.
    if (!plainList_ && record.line <= headerLine_) continue;
    if (!checkWidth(record)) return false;
    rest.push_back(record);
    if (rest.size() >= kScoredLines) break;
  }
  if (!problem.empty()) return Fail(problemLine, problem);
  for (const BomLine& r : rest) {
    if (plainList_ || !Blank(r)) sample.push_back(r);
  }
  // Must come before any line is counted: SkipReason looks at the part-number column to tell a
  // total from a part.
  if (!FindColumn(options.column, sample, options)) return false;
  FindRoles();
  auto count = [&](const BomLine& r) {
    const char* why = plainList_ ? nullptr : SkipReason(r);
    if (why != nullptr) {
      if (skipped_.size() < kKeptSkips) skipped_.push_back({r.line, why});
      ++skippedCount_;
      return true;
    }
    // Skipped lines have returned above, so only lines to be answered count against the limit:
    // with maxLines 1000, the 1001st fails. tooManyLines_ sets this failure apart from the others.
    if (++records_ > options.maxLines) {
      tooManyLines_ = true;
      return Fail(r.line,
                  "more than " + std::to_string(options.maxLines) + " lines; split the list");
    }
    return true;
  };
  for (const BomLine& r : rest) {
    if (!count(r)) return false;
  }
  while (nextRecord(record)) {
    if (!problem.empty()) return Fail(problemLine, problem);
    if (!checkWidth(record) || !count(record)) return false;
  }
  if (!problem.empty()) return Fail(problemLine, problem);
  // A read error looks like the end of the records, and without this test a cut-off list would
  // pass as a whole one.
  if (scanner_->ReadFailed()) return Fail(0, "cannot read: " + Errno());
  if (headerLine_ > 1) {
    skippedCount_ += static_cast<std::size_t>(headerLine_ - 1);
    skipped_.insert(skipped_.begin(), {1, "above the header (" + std::to_string(headerLine_ - 1) +
                                              (headerLine_ == 2 ? " line)" : " lines)")});
  }
  Rewind();
  return true;
}

void BomInput::Rewind() {
  std::rewind(file_);
  // A new scanner rather than the old one, so that its line count starts at 1 again and nothing of
  // its buffer is left. It takes the separator, encoding and width as they are now, so these must
  // be set before.
  scanner_ = std::make_unique<Scanner>(file_, delimiter_, utf8_, padTo_);
}

bool BomInput::FindHeader(const std::vector<BomLine>& first, const std::string& column) {
  // A column given as digits is a position and tells nothing about the header row. If a given name
  // is found in no row, the header is chosen as usual, and FindColumn then reports the name as
  // missing.
  const bool namedColumn =
      !column.empty() && column.find_first_not_of("0123456789") != std::string::npos;
  const std::string wanted = namedColumn ? Normalised(column) : "";
  // A named --column names the header row too.
  for (const BomLine& r : first) {
    for (const auto& f : r.fields) {
      if (!wanted.empty() && Normalised(f) == wanted) {
        headerLine_ = r.line;
        headers_ = r.fields;
        return true;
      }
    }
  }
  if (delimiter_ == 0) {
    // One field a line: a header of one name, or a plain list of numbers.
    for (const BomLine& r : first) {
      const std::string& f = r.fields.empty() ? std::string() : r.fields[0];
      const int strength = PartHeaderStrength(f);
      // The first line may be a header by a loose word such as "Type". Further down only a plain
      // part-number name will do, since a loose word there could be a value of the list.
      if ((&r == &first.front() && strength > 0) || strength == 2) {
        headerLine_ = r.line;
        headers_ = {f};
        return true;
      }
    }
    // headerLine_ is left alone: there is no header to skip, and the name below merely gives the
    // column a heading.
    plainList_ = true;
    headers_ = {"part_number"};
    return true;
  }
  // The row with the most cells that read as names, known headings counted thrice.
  int best = -1;
  const BomLine* header = nullptr;
  for (const BomLine& r : first) {
    int score = 0, filled = 0;
    for (const auto& f : r.fields) {
      if (f.empty()) continue;
      ++filled;
      if (KnownHeading(f)) score += 3;
      std::size_t letters = 0, digits = 0;
      for (unsigned char c : f) {
        letters += std::isalpha(c) != 0 || c >= 0x80 ? 1 : 0;
        digits += std::isdigit(c) != 0 ? 1 : 0;
      }
      // A name has at least two letters for each digit. "Qty", "MPN" and "Description" score 4
      // each, 12 in all, while the row "10", "LM358N", "Op amp" scores 1, for its last cell. Bytes
      // of 0x80 and above count as letters, for headings in other scripts.
      if (letters > 0 && digits * 2 <= letters && f.size() <= 60) ++score;
    }
    // A row with one filled cell among several is likely a title, even if its word is a known
    // heading, and must not outdo the real header.
    if (filled < 2 && r.fields.size() > 1) score = std::min(score, 1);
    if (score > best) {
      best = score;
      header = &r;
    }
  }
  headerLine_ = header->line;
  headers_ = header->fields;
  return true;
}

namespace {

// How much a value looks like a part number: letters and digits, no spaces.
bool LooksLikePartNumber(const std::string& value) {
  // Serves the hint in FindColumn's error message; it does not decide which column is taken.
  // "LM358N" passes, while "100", "Op amp" and "R1" do not.
  if (value.size() < 3 || value.size() > 40) return false;
  bool letter = false, digit = false;
  for (unsigned char c : value) {
    if (std::isalpha(c) != 0)
      letter = true;
    else if (std::isdigit(c) != 0)
      digit = true;
    else if (c == ' ')
      return false;
  }
  return letter && digit;
}

}  // namespace

bool BomInput::FindColumn(const std::string& column, const std::vector<BomLine>& sample,
                          const BomReadOptions& options) {
  if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos) {
    // Nine digits at most keep stoul in range. Columns are counted from 1 for the user and from 0
    // here, so "3" gives index 2.
    const std::size_t n = std::stoul(column.substr(0, 9));
    if (n < 1 || n > headers_.size()) {
      return Fail(0, Given(options.columnField, "--column", column) + ": the file has " +
                         std::to_string(headers_.size()) +
                         (headers_.size() == 1 ? " column" : " columns"));
    }
    columns_.part = n - 1;
    columnReason_ = "given (" + Given(options.columnField, "--column", column) + ")";
    return true;
  }
  if (!column.empty()) {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      // Two headings without Latin letters or digits both fold to nothing, so an empty key must
      // not count as a match.
      if (Normalised(headers_[i]) == Normalised(column) && !Normalised(column).empty()) {
        columns_.part = i;
        columnReason_ = "given (" + Given(options.columnField, "--column", column) + ")";
        return true;
      }
    }
    return Fail(1, Given(options.columnField, "--column", column) +
                       ": no such column; the header has " + Listed(headers_));
  }
  if (plainList_) {
    columnReason_ = "a plain list of numbers";
    return true;
  }
  // Each column scored by how many of its values the index answers exactly.
  const std::size_t n = headers_.size();
  std::vector<std::size_t> hits(n, 0), shaped(n, 0), tried(n, 0);
  for (const BomLine& r : sample) {
    for (std::size_t c = 0; c < n && c < r.fields.size(); ++c) {
      const std::string& v = r.fields[c];
      if (LooksLikePartNumber(v)) ++shaped[c];
      if (!options.exact || v.size() < 2 || v.find_first_of("0123456789") == std::string::npos ||
          IsNumber(v))
        continue;
      // Counts the values really looked up. Words without a digit, plain numbers and single
      // characters have been passed over, as they cost a lookup and say nothing of the column.
      ++tried[c];
      for (const std::string& alternate : Alternates(v)) {
        if (options.exact(alternate)) {
          // A cell with several alternates is one hit at most, so that a column of long cells does
          // not outweigh one with a single number in each.
          ++hits[c];
          break;
        }
      }
    }
  }
  std::size_t best = kNoColumn;
  for (std::size_t c = 0; c < n; ++c) {
    if (hits[c] == 0) continue;
    // What the database knows goes before what the heading says. The heading settles a tie in
    // hits, and after that the leftmost column stays.
    if (best == kNoColumn || hits[c] > hits[best] ||
        (hits[c] == hits[best] &&
         PartHeaderStrength(headers_[c]) > PartHeaderStrength(headers_[best]))) {
      best = c;
    }
  }
  std::size_t byName = kNoColumn;
  // The leftmost plain name, or failing that the leftmost loose one.
  for (int strength = 2; strength >= 1 && byName == kNoColumn; --strength) {
    for (std::size_t c = 0; c < n; ++c) {
      if (PartHeaderStrength(headers_[c]) == strength) {
        byName = c;
        break;
      }
    }
  }
  auto name = [&](std::size_t c) {
    return "\"" + (headers_[c].empty() ? "column " + std::to_string(c + 1) : headers_[c]) + "\"";
  };
  if (best != kNoColumn) {
    columns_.part = best;
    // OpenWorkbook compares sheets by this. It stays 0 when the column is given or chosen by its
    // heading.
    exactHits_ = hits[best];
    columnReason_ = std::to_string(hits[best]) + " of its first " + std::to_string(tried[best]) +
                    " values are numbers the database knows";
    if (byName != kNoColumn && byName != best) {
      columnReason_ += "; " + name(byName) + ", whose heading reads like one, has " +
                       std::to_string(hits[byName]);
    }
  } else if (byName != kNoColumn) {
    columns_.part = byName;
    columnReason_ =
        "its heading reads like a part number (no value is a number the database knows)";
  } else {
    // Neither values nor headings point to a column. Rather than guess, it fails and names up to
    // three columns whose values have the shape of part numbers, the fullest first.
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < n; ++c) {
      if (shaped[c] > 0) order.push_back(c);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return shaped[a] > shaped[b]; });
    std::string candidates;
    for (std::size_t k = 0; k < order.size() && k < 3; ++k) {
      candidates += (candidates.empty() ? "" : ", ") + name(order[k]) + " (" +
                    std::to_string(shaped[order[k]]) + " values shaped like part numbers)";
    }
    return Fail(
        headerLine_,
        "no header names a part-number column (part number, P/N, MPN, ...); the header has " +
            Listed(headers_) + "; no column's values are numbers the database knows" +
            (candidates.empty() ? "" : "; the likeliest: " + candidates) + "; " +
            (!options.columnHint.empty() ? options.columnHint
             : options.columnField.empty()
                 ? std::string("give the column with --column NAME or --column N")
                 : "write its name or number in the " + options.columnField + " field"));
  }
  // Other part-number columns, tried in turn when this one gives no answer.
  for (std::size_t c = 0; c < n; ++c) {
    if (c != columns_.part && (PartHeaderStrength(headers_[c]) == 2 || hits[c] > 0))
      columns_.fallbacks.push_back(c);
  }
  // The column with more known numbers is tried first, and the stable sort keeps the file's order
  // among equals: with hits of 0, 7 and 7, the two sevens come first, from left to right.
  std::stable_sort(columns_.fallbacks.begin(), columns_.fallbacks.end(),
                   [&](std::size_t a, std::size_t b) { return hits[a] > hits[b]; });
  return true;
}

// Gives a column at most one role, the first that matches below, and a role to the leftmost column
// that claims it. A role no heading names stays kNoColumn. The part-number column is not left out
// of the search.
void BomInput::FindRoles() {
  for (std::size_t c = 0; c < headers_.size(); ++c) {
    const std::string& h = headers_[c];
    auto take = [&](std::size_t& slot) {
      if (slot == kNoColumn) slot = c;
    };
    if (Names(h, {"qty", "quantity", "menge", "anzahl", "stk", "stuck", "stuckzahl", "quantite",
                  "qte", "cantidad", "quantita", "suryo", "kosu", "pcs", "count", "qtyperboard",
                  "quantityperboard"})) {
      take(columns_.quantity);
    } else if (Names(h, {"ref", "refdes", "refdes", "designator", "designators", "reference",
                         "references", "referenz", "referenzen", "bauteilreferenz",
                         "referencedesignator", "referencedesignators", "parts", "kigo"})) {
      take(columns_.designators);
    } else if (Names(h, {"dnp", "dni", "donotpopulate", "donotplace", "donotfit", "nofit",
                         "nichtbestuckt", "nepasmonter", "nomontar", "nonmontare"})) {
      if (columns_.fit == kNoColumn) {
        columns_.fit = c;
        // Columns that say "not fitted" and columns that say "fitted" share one slot; this tells
        // which way a yes in it is meant. The leftmost of either sort stands.
        columns_.fitMeansFitted = false;
      }
    } else if (Names(h, {"fitted", "fit", "populate", "populated", "place", "mount", "mounted",
                         "bestuckt", "bestucken", "bestuckung", "monter", "montar", "montare",
                         "assembly", "assemble"})) {
      if (columns_.fit == kNoColumn) {
        columns_.fit = c;
        columns_.fitMeansFitted = true;
      }
    } else if (Names(h, {"package", "footprint", "case", "gehause", "bauform", "boitier",
                         "encapsulado", "contenitore", "pcbfootprint", "packagecase",
                         "casepackage"})) {
      take(columns_.package);
    } else if (Names(h, {"price", "unitprice", "preis", "stuckpreis", "einzelpreis", "prix",
                         "prixunitaire", "precio", "preciounitario", "prezzo", "prezzounitario",
                         "tanka"})) {
      take(columns_.price);
    }
  }
}

// Gives the reason for leaving a line out, or null for a line to be answered. Check counts by it
// and Next skips by it, so both see the same lines; it needs columns_.part to be set.
const char* BomInput::SkipReason(const BomLine& r) const {
  if (Blank(r)) return "blank";
  auto total = [](const std::string& f) {
    // Every word starts with t, s or g: most cells are told apart by their
    // first letter or digit, without folding the whole cell.
    for (const char ch : f) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x80) break;  // a folded letter: the whole key decides
      if (std::isalnum(c) == 0) continue;
      const char first = static_cast<char>(std::tolower(c));
      // "R1, R2" is told apart at its R and "100" at its 1, without folding. Leading spaces and
      // signs are stepped over.
      if (first != 't' && first != 's' && first != 'g') return false;
      break;
    }
    const std::string key = Normalised(f);
    for (const char* word : {"total", "subtotal", "grandtotal", "sum", "summe", "gesamt",
                             "gesamtsumme", "totale", "totaal", "totalgeneral", "goukei"}) {
      // The word must begin the cell, with at most 12 characters after it: "Total price" is a
      // total, a long description that starts with the same word is not.
      if (key.rfind(word, 0) == 0 && key.size() <= std::strlen(word) + 12) return true;
    }
    return false;
  };
  // A total names itself in some cell, and has no number of its own (its
  // part-number cell is empty, or is the word).
  const std::string& part =
      columns_.part < r.fields.size() ? r.fields[columns_.part] : std::string();
  // A line with a part number is kept even if another cell says "total", as a description may.
  if (part.find_first_not_of(" \t") != std::string::npos && !total(part)) return nullptr;
  for (const auto& f : r.fields) {
    if (total(f)) return "a total";
  }
  return nullptr;
}

bool BomInput::Next(BomLine& line) {
  std::string problem;
  int problemLine = 0;
  // problem is not looked at: Check has been through the same records and would have failed on it.
  // Without an opened input there is no scanner, and the answer is false.
  while (scanner_ && scanner_->Record(line, problem, problemLine)) {
    if (plainList_) {
      if (line.fields.size() == 1 && headers_.size() > 1) line.fields.resize(headers_.size());
      return true;
    }
    if (line.line <= headerLine_ || SkipReason(line) != nullptr) continue;
    // Lets the caller index the fields by any column of the header.
    if (line.fields.size() < headers_.size()) line.fields.resize(headers_.size());
    return true;
  }
  return false;
}

}  // namespace orvelt::query
