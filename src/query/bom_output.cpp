/*
 * Turns answered BOM lines into CSV, JSON, aligned text or an .xlsx workbook through one
 * interface: Begin takes the input's headers, Write one line and its answer, Finish the summary.
 * The answer's cells are the record's, then those of kDecisionFields; the keys, headings, kinds
 * and cells all rely on that order, so an index means the same column in each. The JSON writer
 * takes its values from the answer itself. Workbook libraries are loaded at first use, and a
 * finished workbook is unzipped again to check that its rows reached the disk.
 */
#include "query/bom_output.h"

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "dbbuild/csv.h"
#include "platform/loaded_library.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {

// Numbers as short as they are exact to a hundredth of a cent.
std::string Number(double value) {
  // Most are whole, or prices of a few places: their digits come from an
  // integer when the rounding to four places cannot be in doubt (the error
  // of the product is below a thousandth, far from a half).
  if (std::fabs(value) < 1e9) {
    const double scaled = value * 10000.0;
    // The distance from a half decides the path: 0.0125 scales to 125 and is taken here, while
    // -0.0000495 scales to -0.495, too near a half, and is left to to_chars below.
    if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) > 0.01) {
      const long long n = std::llround(scaled);
      if (n == 0) return "0";
      // The magnitude is taken in unsigned arithmetic, so that negating n cannot overflow; the
      // sign is written on its own.
      const unsigned long long u =
          n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
      std::string s = n < 0 ? "-" : "";
      s += std::to_string(u / 10000);
      unsigned long long fraction = u % 10000;
      if (fraction != 0) {
        // Trailing zeros are cut from the fraction while places keeps count of the digits left:
        // 1.5 scales to 15000, its fraction 5000 becomes 5 with one place, and the result is
        // "1.5".
        int places = 4;
        while (fraction % 10 == 0) fraction /= 10, --places;
        const std::string digits = std::to_string(fraction);
        s += '.';
        // Restores the zeros that stood in front of the fraction: for 0.0125 the digits are "125"
        // with four places, so one zero goes in after the point.
        s.append(static_cast<std::size_t>(places) - digits.size(), '0');
        s += digits;
      }
      return s;
    }
  }
  // to_chars rounds as printf's %.4f does, at a fraction of its cost.
  char text[400];
  // Reached by values of 1e9 and more, by NaN and infinities, and by those too near a half. The
  // largest double has 309 digits before the point, so 400 characters hold it with its sign and
  // four places.
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  if (ec != std::errc()) return {};
  // With four fixed places a finite number has a point, so the zeros cut are those of the
  // fraction: 1e9 prints as "1000000000.0000" and keeps its own zeros.
  std::string s(text, end);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A small negative value can round to nothing but a sign and a zero; -0.0000495 ends up here as
  // "-0".
  return s == "-0" ? "0" : s;
}

// A missing value gives an empty cell, which keeps it apart from a real zero.
std::string Number(const std::optional<double>& value) { return value ? Number(*value) : ""; }

// Counts code points by passing over UTF-8 continuation bytes (10xxxxxx): "10kΩ" has five bytes
// but counts as four. Column widths are measured with this, so that accented text stays aligned.
std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Accepts an optional sign, digits, at most one point or comma with digits after it, and an
// optional exponent, and nothing else. "-1,5" and "2e3" pass; ".5", "5.", "1,234.5" and "" do not.
// Both decimal marks count because CsvWriter tests cells after it has changed points to commas.
bool PlainNumber(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits) return false;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    const std::size_t fraction = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == fraction) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == exponent) return false;
  }
  // Anything left over, such as a unit or a space, makes the whole text no number.
  return i == s.size();
}

// Whether a spreadsheet would take the text for a formula (see SpreadsheetSafe).
bool NeedsGuard(const std::string& cell) {
  if (cell.empty()) return false;
  const char c = cell[0];
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r') return false;
  // A signed number stays as it is, so that "-5" can still be summed, while "-5+A1" is guarded.
  return !((c == '+' || c == '-') && PlainNumber(cell));
}

// What a column holds: text, a number, money (formatted by us), or a price
// as the database shows it (money in a workbook, kept as it is in CSV).
enum class Kind { kText, kNumber, kMoney, kShownPrice };

// The record's columns: their headings in words, and which hold numbers.
struct RecordHeading {
  // Looked up by key, so the order of the table does not matter. A record column with no entry is
  // treated as text and keeps its key as its heading.
  std::string_view key;
  const char* heading;
  Kind kind;
};
constexpr RecordHeading kRecordHeadings[] = {
    {"match", "Match", Kind::kText},
    {"orvelt_part", "Orvelt part", Kind::kText},
    {"table", "Table", Kind::kNumber},
    {"table_name", "Table name", Kind::kText},
    {"family", "Family", Kind::kText},
    {"pin", "Pin-compatible", Kind::kText},
    {"electrical", "Electrical", Kind::kText},
    {"compatibility", "Compatibility", Kind::kText},
    {"price_100", "Price (100+)", Kind::kShownPrice},
    {"suggestions", "Suggestions", Kind::kText},
};

using OrderedJson = nlohmann::ordered_json;

// A missing value becomes null, so the key stays in the line's object.
OrderedJson JsonNumber(const std::optional<double>& v) {
  return v ? OrderedJson(*v) : OrderedJson();
}

// The decision's fields, in the order of the JSON keys and of the columns:
// its key; the column's heading and cell (nullptr: JSON only); its JSON
// value (nullptr: a column only) and whether the line has it.
struct DecisionField {
  std::string_view key;
  const char* heading;
  Kind kind;
  void (*cell)(const BomLineAnswer&, std::string&);
  OrderedJson (*json)(const BomLineAnswer&);
  bool (*has)(const BomLineAnswer&) = nullptr;
};
using A = const BomLineAnswer&;
// The one place where a decision field is defined. Each walk that builds columns (keys, headings,
// kinds, cells) leaves out the entries with a null cell, so they stay in step; a new walk has to
// do the same. AnswerJson in turn leaves out those with a null json.
const DecisionField kDecisionFields[] = {
    {"decision", "Decision", Kind::kText, [](A a, std::string& c) { c = DecisionName(a.decision); },
     [](A a) { return OrderedJson(DecisionName(a.decision)); }},
    {"risk", "Risk", Kind::kText, [](A a, std::string& c) { c = a.risk; },
     [](A a) { return OrderedJson(a.risk); }},
    {"lifecycle", "Lifecycle", Kind::kText, [](A a, std::string& c) { c = a.lifecycle; },
     [](A a) { return OrderedJson(a.lifecycle); }},
    {"notes", "Device notes", Kind::kText, [](A a, std::string& c) { c = a.notes; },
     [](A a) { return OrderedJson(a.notes); }},
    {"package", "Package", Kind::kText, [](A a, std::string& c) { c = a.package; },
     [](A a) { return OrderedJson(a.package); }},
    {"answered_by", "Answered by column", Kind::kText,
     [](A a, std::string& c) { c = a.answeredBy; }, [](A a) { return OrderedJson(a.answeredBy); }},
    {"review", "Needs review because", Kind::kText,
     [](A a, std::string& c) {
       // Writers reuse their cells from line to line, so the string can still hold the last line's
       // text. Clearing it also makes the test for the separator right for the first reason.
       c.clear();
       for (const auto& why : a.review) c += (c.empty() ? "" : "; ") + why;
     },
     [](A a) { return OrderedJson(a.review); }},
    {"dnp", "Not placed", Kind::kText, [](A a, std::string& c) { c = a.dnp ? "DNP" : ""; },
     [](A a) { return OrderedJson(a.dnp); }},
    {"pieces", nullptr, Kind::kNumber, nullptr, [](A a) { return OrderedJson(a.pieces); }},
    {"quantity", "Qty", Kind::kNumber, [](A a, std::string& c) { c = Number(a.quantity); },
     [](A a) { return JsonNumber(a.quantity); }},
    {"need", "Need", Kind::kNumber, [](A a, std::string& c) { c = Number(a.need); },
     [](A a) { return JsonNumber(a.need); }},
    {"unit_price", "Unit price", Kind::kMoney, [](A a, std::string& c) { c = Number(a.unitPrice); },
     [](A a) { return JsonNumber(a.unitPrice); }},
    {"extended", "Extended", Kind::kMoney, [](A a, std::string& c) { c = Number(a.extended); },
     [](A a) { return JsonNumber(a.extended); }},
    {"loose", nullptr, Kind::kText, nullptr, [](A a) { return OrderedJson(a.loose); },
     [](A a) { return !a.loose.empty(); }},
    {"suggested_package_price", "Suggestions' package and price", Kind::kText,
     [](A a, std::string& c) {
       c.clear();
       for (const auto& [package, price] : a.suggestionFacts) {
         // A dash stands for a missing half, so that the pairs stay readable: a SOT-23 part at
         // 0.12 followed by one with neither gives "SOT-23 0.12; - -".
         c += (c.empty() ? "" : "; ") + (package.empty() ? "-" : package) + " " +
              (price.empty() ? "-" : price);
       }
     },
     nullptr},
};

// Each answer column's kind, the record's then the decision's.
const std::vector<Kind>& ColumnKinds() {
  static const std::vector<Kind> kKinds = [] {
    std::vector<Kind> kinds;
    for (const std::string& key : RecordColumns()) {
      Kind kind = Kind::kText;
      // The last matching heading wins, and a key without one keeps kText.
      for (const RecordHeading& h : kRecordHeadings) kind = h.key == key ? h.kind : kind;
      kinds.push_back(kind);
    }
    for (const DecisionField& f : kDecisionFields)
      if (f.cell != nullptr) kinds.push_back(f.kind);
    return kinds;
  }();
  return kKinds;
}

// answerColumn counts from the first answer column, not from the first column of the row; the
// input's columns have no entry here.
Kind KindOf(std::size_t answerColumn) { return ColumnKinds()[answerColumn]; }

// Writes the input's cells and the answer's as one delimited row each, with the column keys rather
// than the worded headings in the first row. The dialect decides the delimiter, the decimal mark,
// the byte-order mark and the guarding of formulas.
class CsvWriter final : public BomWriter {
 public:
  CsvWriter(std::ostream& out, const BomCsvDialect& dialect) : out_(out), dialect_(dialect) {}
  bool Begin(const BomInput& input) override {
    // The mark has to be the first bytes of the output, ahead of the header row.
    if (dialect_.byteOrderMark) out_ << "\xEF\xBB\xBF";
    return Put(input.Headers(), BomColumnKeys(), false);
  }
  bool Write(const BomLine& line, const BomLineAnswer& answer) override {
    BomCells(answer, cells_);
    return Put(line.fields, cells_, true);
  }
  // Flushing here brings out a write error that the stream's buffer had held back, so a full disk
  // is reported instead of passing as success.
  bool Finish(const BomSummary&) override { return static_cast<bool>(out_.flush()); }

 private:
  // A line at a time, in buffers kept from line to line.
  bool Put(const std::vector<std::string>& input, const std::vector<std::string>& answer,
           bool numbers) {
    line_.clear();
    bool first = true;
    for (const auto* part : {&input, &answer}) {
      for (std::size_t i = 0; i < part->size(); ++i) {
        if (!first) line_ += dialect_.delimiter;
        first = false;
        // Copied only when it changes: most cells go out as they are.
        const std::string* cell = &(*part)[i];
        // Only the answer's number and money columns change their decimal mark. The header row
        // comes with numbers false, the input's own cells keep what they had, and kShownPrice
        // stays as the database shows it.
        if (part == &answer && numbers && dialect_.decimalComma &&
            (KindOf(i) == Kind::kNumber || KindOf(i) == Kind::kMoney) &&
            cell->find('.') != std::string::npos) {
          cell_ = *cell;
          std::replace(cell_.begin(), cell_.end(), '.', ',');
          cell = &cell_;
        }
        // Tested after the decimal comma is set, on the text that will be written. Input cells and
        // headers are guarded as well as the answer's. guarded_ is a buffer apart from cell_,
        // since cell may point to cell_ at this moment.
        if (dialect_.spreadsheetSafe && NeedsGuard(*cell)) {
          guarded_.assign(1, '\'');
          guarded_ += *cell;
          cell = &guarded_;
        }
        AppendField(*cell);
      }
    }
    line_ += "\r\n";
    // The row goes out in one write, and the stream's state afterwards tells the caller whether to
    // stop.
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    return static_cast<bool>(out_);
  }
  void AppendField(const std::string& field) {
    // The shared helper is given no delimiter, so it serves the comma alone; the other delimiters
    // are quoted below.
    if (dialect_.delimiter == ',') {
      dbbuild::AppendCsvField(line_, field);
      return;
    }
    bool needs = false;
    for (std::size_t i = 0; i < field.size() && !needs; ++i) {
      const char c = field[i];
      // Quotes, line breaks and the delimiter in use force quoting. A comma in a semicolon file
      // does not, which leaves decimal commas bare.
      needs = c == '"' || c == '\r' || c == '\n' || c == dialect_.delimiter;
    }
    if (!needs) {
      line_ += field;
      return;
    }
    line_ += '"';
    for (char c : field) {
      // A quote inside a quoted field is doubled: 5" reel is written as "5"" reel".
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }
  std::ostream& out_;
  BomCsvDialect dialect_;
  std::string line_, cell_, guarded_;
  std::vector<std::string> cells_;
};

OrderedJson AnswerJson(const BomLineAnswer& a) {
  OrderedJson j;
  for (const DecisionField& f : kDecisionFields) {
    // Fields with a has test are left out of the object when it fails: "loose" appears only when
    // it has text. The others are written for each line, with null for a missing number.
    if (f.json != nullptr && (f.has == nullptr || f.has(a))) j[std::string(f.key)] = f.json(a);
  }
  return j;
}

// Each element: the line number, the input's cells by header, the record
// and the decision.
class JsonWriter final : public BomWriter {
 public:
  JsonWriter(std::ostream& out, bool withSummary)
      : out_(out), array_(out), withSummary_(withSummary) {}
  bool Begin(const BomInput& input) override {
    // Names that stand twice, or not at all, get their column's number.
    const auto& headers = input.Headers();
    for (std::size_t i = 0; i < headers.size(); ++i) {
      // Each cell is stored under its header's name, and a repeated key would overwrite the
      // earlier cell. Headers "Qty", "Part", "Qty" become "Qty", "Part" and "Qty (column 3)"; an
      // empty second header becomes "column 2".
      std::string name = headers[i].empty() ? "column " + std::to_string(i + 1) : headers[i];
      for (std::size_t j = 0; j < i; ++j) {
        if (names_[j] == name) name += " (column " + std::to_string(i + 1) + ")";
      }
      names_.push_back(name);
    }
    // Opens an outer object whose "lines" member is the array that array_ writes; Finish adds
    // "summary" and closes the object. Without a summary the output is the array alone.
    if (withSummary_) out_ << "{\n\"lines\": ";
    return static_cast<bool>(out_);
  }
  bool Write(const BomLine& line, const BomLineAnswer& a) override {
    nlohmann::ordered_json j;
    j["line"] = line.line;
    nlohmann::ordered_json input = nlohmann::ordered_json::object();
    // Stops at the shorter of the two: a short line simply lacks the later keys, and fields beyond
    // the headers have no name to go under.
    for (std::size_t i = 0; i < names_.size() && i < line.fields.size(); ++i)
      input[names_[i]] = line.fields[i];
    j["input"] = input;
    nlohmann::json fields = ToJson(a.record);
    // Each suggestion with its device's package and price.
    for (std::size_t i = 0; i < a.suggestionFacts.size() && i < fields["suggestions"].size(); ++i) {
      fields["suggestions"][i]["package"] = a.suggestionFacts[i].first;
      fields["suggestions"][i]["price_100"] = a.suggestionFacts[i].second;
    }
    // fields is a plain json object, which sorts its keys, so the columns are copied one by one to
    // give the ordered object the record's own order.
    for (const auto& column : RecordColumns()) j[column] = fields[column];
    j["typed"] = a.record.typed;
    j["query"] = a.record.query;
    const nlohmann::ordered_json decision = AnswerJson(a);
    for (const auto& [key, value] : decision.items()) j[key] = value;
    return array_.Add(j);
  }
  bool Finish(const BomSummary& summary) override {
    // The array has to be closed before the summary can follow it as the next member of the outer
    // object.
    if (!array_.Finish()) return false;
    if (withSummary_) out_ << ",\n\"summary\": " << SummaryJson(summary).dump(2) << "\n}\n";
    return static_cast<bool>(out_.flush());
  }

 private:
  std::ostream& out_;
  JsonArrayWriter array_;
  bool withSummary_;
  std::vector<std::string> names_;
};

// Widths from the first lines, which are held; later lines are written at
// once with those widths, so that a long list takes no more memory.
class TextWriter final : public BomWriter {
 public:
  static constexpr std::size_t kHeld = 2000;
  TextWriter(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  bool Begin(const BomInput& input) override {
    std::vector<std::string> row = input.Headers();
    for (const auto& key : BomColumnKeys()) row.push_back(key);
    rows_.push_back(std::move(row));
    return true;
  }
  bool Write(const BomLine& line, const BomLineAnswer& answer) override {
    std::vector<std::string> row = line.fields;
    BomCells(answer, cells_);
    row.insert(row.end(), cells_.begin(), cells_.end());
    // Before the first flush, rows are only collected. Afterwards the widths are fixed, and a
    // longer cell pushes the rest of its row to the right instead of being cut.
    if (!flushed_) {
      rows_.push_back(std::move(row));
      if (rows_.size() > kHeld) return Flush();
      return true;
    }
    text_.clear();
    Line(row);
    out_ << text_;
    return static_cast<bool>(out_);
  }
  bool Finish(const BomSummary&) override {
    // A list too short to fill the hold is written only here; even with no lines, the heading
    // still comes out.
    if (!flushed_ && !Flush()) return false;
    return static_cast<bool>(out_.flush());
  }

 private:
  bool Flush() {
    flushed_ = true;
    for (const auto& row : rows_) {
      // Rows may differ in length, so the widths grow to the longest. That covers the heading row
      // too, whose cells index width_ directly below.
      if (width_.size() < row.size()) width_.resize(row.size(), 0);
      for (std::size_t i = 0; i < row.size(); ++i)
        width_[i] = std::max(width_[i], Characters(row[i]));
    }
    text_.clear();
    if (terminal_) {
      text_ += "\x1b[1m";
      Line(rows_[0]);
      // Line has just ended the text with a newline, so the reset goes in one character before it
      // and the bold stops within the heading's own line. The escapes are added outside the cells
      // and do not count towards the widths.
      text_.insert(text_.size() - 1, "\x1b[0m");
    } else {
      Line(rows_[0]);
      for (std::size_t i = 0; i < rows_[0].size(); ++i) {
        if (i > 0) text_ += "  ";
        text_.append(width_[i], '-');
      }
      text_ += '\n';
    }
    for (std::size_t r = 1; r < rows_.size(); ++r) {
      Line(rows_[r]);
      // Written in pieces of about 64 KB, so that the formatted text does not build up beside the
      // rows still held.
      if (text_.size() >= 65536) {
        out_ << text_;
        text_.clear();
      }
    }
    out_ << text_;
    rows_.clear();
    // Clearing alone would keep the vector's storage; later lines no longer pass through rows_.
    rows_.shrink_to_fit();
    return static_cast<bool>(out_);
  }
  void Line(const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text_ += "  ";
      text_ += row[i];
      const std::size_t w = Characters(row[i]);
      // The last cell of a row is not padded, so lines carry no trailing blanks from it.
      if (i + 1 < row.size() && i < width_.size() && w < width_[i])
        text_.append(width_[i] - w, ' ');
    }
    text_ += '\n';
  }
  std::ostream& out_;
  bool terminal_;
  bool flushed_ = false;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::size_t> width_;
  std::vector<std::string> cells_;
  std::string text_;
};

// The workbook library (and the compression and crypto libraries it brings)
// is loaded only when a workbook is asked for, so that it costs nothing at
// the start of every other command. Its header gives the types.
struct XlsxLibrary {
  // Each pointer takes its type from the library's header, so calls are checked by the compiler
  // although nothing is linked. A text in problem means the functions must not be called.
  decltype(&workbook_new_opt) newWorkbook = nullptr;
  decltype(&workbook_add_worksheet) addWorksheet = nullptr;
  decltype(&workbook_add_format) addFormat = nullptr;
  decltype(&format_set_bold) setBold = nullptr;
  decltype(&format_set_bg_color) setBackground = nullptr;
  decltype(&format_set_num_format) setNumberFormat = nullptr;
  decltype(&workbook_close) close = nullptr;
  decltype(&worksheet_write_number) writeNumber = nullptr;
  decltype(&worksheet_write_string) writeString = nullptr;
  decltype(&worksheet_freeze_panes) freezePanes = nullptr;
  decltype(&worksheet_autofilter) autofilter = nullptr;
  decltype(&worksheet_set_column) setColumn = nullptr;
  decltype(&lxw_strerror) strerror = nullptr;
  std::string problem;
};

// Loaded once, at the first call, and kept for the life of the process, which is why XlsxWriter
// can hold a reference. A failure is kept as well: later calls return the same problem without
// trying again.
const XlsxLibrary& Xlsx() {
  static const XlsxLibrary library = LoadFunctions<XlsxLibrary>(
      "libxlsxwriter.so.4", "workbook library", [](LoadedLibrary& l, XlsxLibrary& f) {
        l.Find(f.newWorkbook, "workbook_new_opt");
        l.Find(f.addWorksheet, "workbook_add_worksheet");
        l.Find(f.addFormat, "workbook_add_format");
        l.Find(f.setBold, "format_set_bold");
        l.Find(f.setBackground, "format_set_bg_color");
        l.Find(f.setNumberFormat, "format_set_num_format");
        l.Find(f.close, "workbook_close");
        l.Find(f.writeNumber, "worksheet_write_number");
        l.Find(f.writeString, "worksheet_write_string");
        l.Find(f.freezePanes, "worksheet_freeze_panes");
        l.Find(f.autofilter, "worksheet_autofilter");
        l.Find(f.setColumn, "worksheet_set_column");
        l.Find(f.strerror, "lxw_strerror");
      });
  return library;
}

// The zip reader the workbook library brings with it: a finished workbook is
// read back, because the library does not check the writes of the
// temporary files it keeps its sheets in (a full disk, ulimit -f) and
// would zip a sheet cut short as if it were whole.
struct UnzipLibrary {
  decltype(&unzOpen) open = nullptr;
  decltype(&unzClose) close = nullptr;
  decltype(&unzGoToFirstFile) first = nullptr;
  decltype(&unzGoToNextFile) next = nullptr;
  decltype(&unzGetCurrentFileInfo) info = nullptr;
  decltype(&unzOpenCurrentFile) openEntry = nullptr;
  decltype(&unzReadCurrentFile) read = nullptr;
  decltype(&unzCloseCurrentFile) closeEntry = nullptr;
  std::string problem;
};

const UnzipLibrary& Unzip() {
  static const UnzipLibrary library = LoadFunctions<UnzipLibrary>(
      "libminizip.so.1", "zip library", [](LoadedLibrary& l, UnzipLibrary& f) {
        l.Find(f.open, "unzOpen");
        l.Find(f.close, "unzClose");
        l.Find(f.first, "unzGoToFirstFile");
        l.Find(f.next, "unzGoToNextFile");
        l.Find(f.info, "unzGetCurrentFileInfo");
        l.Find(f.openEntry, "unzOpenCurrentFile");
        l.Find(f.read, "unzReadCurrentFile");
        l.Find(f.closeEntry, "unzCloseCurrentFile");
      });
  return library;
}

// The library numbers its sheet files in the order the sheets are added, so the sheet whose rows
// are counted has to be added first.
constexpr const char* kSheetEntry = "xl/worksheets/sheet1.xml";

// Every entry of the workbook reads whole with its checksum, and the sheet
// holds `rows` rows and its end; else what is wrong.
std::string WorkbookProblem(const std::string& path, std::size_t rows) {
  // The check is part of success: when the zip library cannot be loaded, its problem is returned
  // and the workbook counts as failed.
  const UnzipLibrary& z = Unzip();
  if (!z.problem.empty()) return z.problem;
  unzFile zip = z.open(path.c_str());
  if (zip == nullptr) return "the workbook written cannot be read back";
  std::string problem;
  bool sawSheet = false;
  std::vector<char> buffer(1 << 16);
  // Stops at the first problem. The break below leaves the loop as well, so the archive is closed
  // on each way out.
  for (int at = z.first(zip); at == UNZ_OK && problem.empty(); at = z.next(zip)) {
    char name[256] = {};
    unz_file_info info{};
    if (z.info(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        z.openEntry(zip) != UNZ_OK) {
      problem = "the workbook written is damaged";
      break;
    }
    const bool sheet = std::string_view(name) == kSheetEntry;
    std::string end;
    sawSheet = sawSheet || sheet;
    std::size_t rowsSeen = 0;
    // The last bytes read: a "<row " across two reads, and the sheet's end.
    std::string tail;
    int got = 0;
    // Entries other than the sheet are read to their end too and their bytes dropped: the checksum
    // is compared only once an entry has been read in full. A read gives 0 at the end and a
    // negative number on an error.
    while ((got = z.read(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
      if (!sheet) continue;
      // tail is shorter than "<row ", so no match lies in it alone.
      const std::string joined = tail + std::string(buffer.data(), static_cast<std::size_t>(got));
      for (std::size_t p = joined.find("<row "); p != std::string::npos;
           p = joined.find("<row ", p + 5))
        ++rowsSeen;
      // Four bytes are one less than "<row " needs. If a read ends in "<ro" and the next starts
      // with "w ", the joined text shows the tag; a tag that ended the last read leaves only "row
      // " and is not counted twice.
      tail = joined.substr(joined.size() > 4 ? joined.size() - 4 : 0);
      end.append(buffer.data(), static_cast<std::size_t>(got));
      // The closing tag is longer than tail can hold, so the sheet's last 64 bytes are kept apart
      // for it, across however many reads they came in.
      if (end.size() > 64) end.erase(0, end.size() - 64);
    }
    // Closing the entry is what reports a checksum that does not match, so its result matters as
    // much as that of the reads.
    if (z.closeEntry(zip) != UNZ_OK || got < 0)
      problem = "the workbook written is damaged";
    else if (sheet && (rowsSeen != rows || end.find("</worksheet>") == std::string::npos)) {
      problem = "the sheet was cut short (" + std::to_string(rowsSeen) + " of " +
                std::to_string(rows) +
                " rows): is the temporary directory full, or a file size limit reached?";
    }
  }
  z.close(zip);
  if (problem.empty() && !sawSheet) problem = "the workbook written has no sheet";
  return problem;
}

// Rows go to disk as they are written (constant memory). Each line is
// coloured by its decision; numbers are numbers.
class XlsxWriter final : public BomWriter {
 public:
  // A constructor cannot return a failure, so it is left in problem_, with workbook_ still null;
  // Finish and the destructor test for that.
  explicit XlsxWriter(const std::string& path) : x_(Xlsx()), path_(path) {
    if (!x_.problem.empty()) {
      problem_ = x_.problem;
      return;
    }
    lxw_workbook_options options{};
    // In this mode the library writes a row out once a later one is begun, so cells must come row
    // by row from the top, as Write and Finish send them.
    options.constant_memory = LXW_TRUE;
    workbook_ = x_.newWorkbook(path.c_str(), &options);
    if (workbook_ == nullptr) {
      problem_ = "cannot make the workbook";
      return;
    }
    // Added first so that it becomes the sheet WorkbookProblem counts; the summary's rows are not
    // counted.
    sheet_ = x_.addWorksheet(workbook_, "BOM");
    summarySheet_ = x_.addWorksheet(workbook_, "Summary");
    bold_ = x_.addFormat(workbook_);
    x_.setBold(bold_);
    // Drop-in green, review amber, not found red, empty plain.
    constexpr lxw_color_t kColours[4] = {0xC6EFCE, 0xFFEB9C, 0xFFC7CE, 0};
    // One format for each pair of decision and cell kind: text, number, money. A format carries
    // both fill and number format, so the two cannot be set apart on a cell.
    for (std::size_t d = 0; d < 4; ++d) {
      for (std::size_t k = 0; k < 3; ++k) {
        lxw_format* f = x_.addFormat(workbook_);
        if (kColours[d] != 0) x_.setBackground(f, kColours[d]);
        // Shows two to four places, which matches the rounding in Number: 1.5 appears as 1.50 and
        // 0.0125 in full.
        if (k == 2) x_.setNumberFormat(f, "0.00##");
        formats_[d][k] = f;
      }
    }
    money_ = x_.addFormat(workbook_);
    x_.setNumberFormat(money_, "0.00");
    x_.setBold(money_);
  }
  ~XlsxWriter() override {
    // Frees a workbook that Finish did not get to close. Finish sets the pointer to null after its
    // own close, so it is not closed twice.
    if (workbook_ != nullptr) x_.close(workbook_);
  }
  bool Begin(const BomInput& input) override {
    if (sheet_ == nullptr || summarySheet_ == nullptr) return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    inputColumns_ = input.Headers().size();
    std::vector<std::string> row = input.Headers();
    for (const auto& h : BomColumnHeadings()) row.push_back(h);
    columns_ = row.size();
    // Widths from the headings and what the answer's columns usually hold,
    // set before the rows (the sheet is streamed).
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Two characters of air around the heading, within 8 and 40: "Qty" would come to 5 and gets
      // 8. Columns known to hold longer text are widened below by key.
      double width = std::clamp<double>(static_cast<double>(Characters(row[c])) + 2, 8, 40);
      if (c >= inputColumns_) {
        const std::string& key = BomColumnKeys()[c - inputColumns_];
        if (key == "compatibility" || key == "suggestions" || key == "review" ||
            key == "table_name")
          width = 40;
        else if (key == "orvelt_part" || key == "family" || key == "risk" || key == "lifecycle")
          width = 22;
      }
      if (Check(x_.setColumn(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             nullptr))) {
        return false;
      }
    }
    x_.freezePanes(sheet_, 1, 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (Check(x_.writeString(sheet_, 0, static_cast<lxw_col_t>(c), row[c].c_str(), bold_)))
        return false;
    }
    row_ = 1;
    return true;
  }
  bool Write(const BomLine& line, const BomLineAnswer& answer) override {
    if (sheet_ == nullptr) return false;
    // The decision's numeric value is the row of formats_, so the values of BomDecision must stay
    // 0 to 3 and in the order of kColours.
    auto& formats = formats_[static_cast<std::size_t>(answer.decision)];
    for (std::size_t c = 0; c < line.fields.size(); ++c) {
      if (!Cell(c, line.fields[c], Kind::kText, formats)) return false;
    }
    BomCells(answer, cells_);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // The answer starts at inputColumns_ whatever the line's own length, so a short line leaves
      // a gap instead of shifting the answer under the wrong headings.
      if (!Cell(inputColumns_ + i, cells_[i], KindOf(i), formats)) return false;
    }
    ++row_;
    return true;
  }
  bool Finish(const BomSummary& summary) override {
    if (workbook_ == nullptr) return false;
    // With no lines there is nothing to filter. Otherwise the range runs from the heading to row_
    // - 1, the last line, because row_ is the next free row.
    if (row_ > 1 &&
        Check(x_.autofilter(sheet_, 0, 0, row_ - 1, static_cast<lxw_col_t>(columns_ - 1))))
      return false;
    // A totals line under the list, outside the filter.
    const auto column = [&](const char* key) {
      const auto& keys = BomColumnKeys();
      return static_cast<lxw_col_t>(
          inputColumns_ +
          static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin()));
    };
    // Leaves one empty row between the list and its totals: with 3 lines in rows 1 to 3, row_ is 4
    // and the totals stand in row 5.
    const lxw_row_t totals = row_ + 1;
    if (Check(x_.writeString(sheet_, totals, 0, "Total", bold_)) ||
        Check(x_.writeNumber(sheet_, totals, column("need"), summary.pieces, bold_)) ||
        Check(x_.writeNumber(sheet_, totals, column("extended"), summary.total, money_))) {
      return false;
    }
    if (Check(x_.setColumn(summarySheet_, 0, 0, 30, nullptr)) ||
        Check(x_.setColumn(summarySheet_, 1, 1, 80, nullptr))) {
      return false;
    }
    lxw_row_t r = 0;
    for (const auto& [label, value] : summary.Facts()) {
      if (Check(x_.writeString(summarySheet_, r, 0, label.c_str(), bold_))) return false;
      // Counts and the total as numbers; sentences as text.
      const bool number = !value.empty() && PlainNumber(value);
      if (Check(number ? x_.writeNumber(summarySheet_, r, 1, std::stod(value), nullptr)
                       : x_.writeString(summarySheet_, r, 1, value.c_str(), nullptr))) {
        return false;
      }
      ++r;
    }
    if (Check(x_.writeString(summarySheet_, r, 0, "Total", bold_)) ||
        Check(x_.writeNumber(summarySheet_, r, 1, summary.total, money_))) {
      return false;
    }
    const lxw_error e = x_.close(workbook_);
    // The close releases the workbook whether it succeeds or not, so the pointer is dropped before
    // the result is looked at.
    workbook_ = nullptr;
    if (Check(e)) return false;
    // The lines, the heading and the totals row.
    problem_ = WorkbookProblem(path_, row_ + 1);
    return problem_.empty();
  }

 private:
  bool Fail(lxw_error e) {
    problem_ = x_.strerror(e);
    return false;
  }
  // True when e is a failure (and says so).
  bool Check(lxw_error e) {
    if (e == LXW_NO_ERROR) return false;
    problem_ = x_.strerror(e);
    return true;
  }
  bool Cell(std::size_t c, const std::string& text, Kind kind, lxw_format* (&formats)[3]) {
    const auto col = static_cast<lxw_col_t>(c);
    // Money and prices shown by the database share the third format; they differ only in CSV.
    lxw_format* format = formats[kind == Kind::kText ? 0 : kind == Kind::kNumber ? 1 : 2];
    if (text.empty()) {
      // The colour runs through the line.
      return !Check(x_.writeString(sheet_, row_, col, "", format));
    }
    // Numbers the buyer sorts and sums, also in the input's own columns.
    // A leading zero (0805, a package) keeps the text.
    const bool zeroLed = text.size() > 1 && text[0] == '0' && text[1] != '.';
    // Answer columns go by their kind. Input columns are judged by the text: fewer than 16
    // characters, because a double keeps 15 digits exactly and a longer code would be altered, and
    // no leading zero, though "0" and "0.5" pass. A comma keeps the text, as from_chars reads only
    // a point.
    const bool number =
        PlainNumber(text) && text.find(',') == std::string::npos &&
        (kind != Kind::kText || (c < inputColumns_ && text.size() < 16 && !zeroLed));
    if (number) {
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      return !Check(x_.writeNumber(sheet_, row_, col, value, format));
    }
    return !Check(x_.writeString(sheet_, row_, col, text.c_str(), format));
  }

  const XlsxLibrary& x_;
  std::string path_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_worksheet* summarySheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* money_ = nullptr;
  lxw_format* formats_[4][3] = {};
  lxw_row_t row_ = 0;
  std::size_t inputColumns_ = 0, columns_ = 0;
  std::vector<std::string> cells_;
};

}  // namespace

// Built once from the record's columns and the decision fields that have a cell. The position of a
// key here is the position of its cell in BomCells and of its heading in BomColumnHeadings.
const std::vector<std::string>& BomColumnKeys() {
  static const std::vector<std::string> kKeys = [] {
    std::vector<std::string> keys = RecordColumns();
    for (const DecisionField& f : kDecisionFields)
      if (f.cell != nullptr) keys.emplace_back(f.key);
    return keys;
  }();
  return kKeys;
}

const std::vector<std::string>& BomColumnHeadings() {
  static const std::vector<std::string> kHeadings = [] {
    std::vector<std::string> headings;
    for (const std::string& key : RecordColumns()) {
      // Starts as the key itself, which stays when kRecordHeadings has no words for it.
      std::string heading = key;
      for (const RecordHeading& h : kRecordHeadings) heading = h.key == key ? h.heading : heading;
      headings.push_back(heading);
    }
    for (const DecisionField& f : kDecisionFields)
      if (f.cell != nullptr) headings.emplace_back(f.heading);
    return headings;
  }();
  return kHeadings;
}

// Fills a vector that the caller may reuse. The record's cells come first, and the decision's
// follow from index RecordColumns().size() on, one for each field with a cell function, so the
// count agrees with BomColumnKeys.
void BomCells(const BomLineAnswer& a, std::vector<std::string>& cells) {
  RecordCells(a.record, cells);
  const std::size_t record = RecordColumns().size();
  cells.resize(BomColumnKeys().size());
  std::size_t i = record;
  for (const DecisionField& f : kDecisionFields)
    if (f.cell != nullptr) f.cell(a, cells[i++]);
}

std::string SpreadsheetSafe(const std::string& cell) {
  return NeedsGuard(cell) ? "'" + cell : cell;
}

BomCsvDialect DialectOf(const BomInput& input) {
  BomCsvDialect d;
  // Only CSV input passes its delimiter on; a workbook or a plain list is answered with commas.
  d.delimiter = input.Kind() == "csv" ? input.Delimiter() : ',';
  d.decimalComma = input.DecimalComma();
  d.byteOrderMark = input.ByteOrderMark();
  return d;
}

// A plain json object sorts its keys, so the order of the assignments does not show in the output,
// unlike in the lines' ordered objects.
nlohmann::json SummaryJson(const BomSummary& s) {
  nlohmann::json j;
  j["lines"] = s.lines;
  nlohmann::json matches;
  // The position in the array is the value of the MatchKind, so the array and the enum must keep
  // the same order. The decisions below work the same way.
  for (std::size_t k = 0; k < s.matches.size(); ++k)
    matches[std::string(MatchName(static_cast<MatchKind>(k)))] = s.matches[k];
  j["matches"] = matches;
  nlohmann::json decisions;
  for (std::size_t k = 0; k < s.decisions.size(); ++k) {
    decisions[std::string(DecisionName(static_cast<BomDecision>(k)))] = s.decisions[k];
  }
  j["decisions"] = decisions;
  j["need_review"] = s.decisions[static_cast<std::size_t>(BomDecision::kReview)];
  j["dnp"] = s.dnp;
  j["build"] = s.build;
  j["total"] = s.total;
  j["pieces"] = s.pieces;
  j["priced"] = s.priced;
  j["unpriced"] = s.unpriced;
  j["unranked"] = s.unranked;
  j["suggestions_limited"] = s.unranked > 0;
  j["suggestion_limit"] = s.rankLimit;
  j["kind"] = s.kind;
  j["sheet"] = s.sheet;
  j["header_line"] = s.headerLine;
  j["column"] = s.column;
  j["column_reason"] = s.columnReason;
  j["warnings"] = s.warnings;
  // Made an array at once, so that an empty list is written as [] and not as null.
  nlohmann::json skipped = nlohmann::json::array();
  for (const auto& k : s.skipped) skipped.push_back({{"line", k.line}, {"why", k.why}});
  j["skipped"] = skipped;
  j["skipped_count"] = s.skippedCount;
  return j;
}

std::unique_ptr<BomWriter> MakeCsvWriter(std::ostream& out, const BomCsvDialect& dialect) {
  return std::make_unique<CsvWriter>(out, dialect);
}

// Formats other than JSON and text get CSV in the default dialect. terminal matters only to the
// text writer and withSummary only to the JSON one. The writer keeps a reference to out, which
// must outlive it.
std::unique_ptr<BomWriter> MakeStreamWriter(BomFormat format, std::ostream& out, bool terminal,
                                            bool withSummary) {
  switch (format) {
    case BomFormat::kJson:
      return std::make_unique<JsonWriter>(out, withSummary);
    case BomFormat::kText:
      return std::make_unique<TextWriter>(out, terminal);
    default:
      return std::make_unique<CsvWriter>(out, BomCsvDialect{});
  }
}

std::unique_ptr<BomWriter> MakeXlsxWriter(const std::string& path) {
  return std::make_unique<XlsxWriter>(path);
}

// Returns an empty string on success, else what went wrong. The first boldRows rows are headings:
// they are bold and stay in view, and the last of them carries the filter.
std::string WritePlainWorkbook(const std::string& path, const std::string& sheetName,
                               const std::vector<std::vector<SheetCell>>& rows,
                               std::size_t boldRows) {
  const XlsxLibrary& x = Xlsx();
  if (!x.problem.empty()) return x.problem;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = x.newWorkbook(path.c_str(), &options);
  if (workbook == nullptr) return "cannot make the workbook";
  lxw_worksheet* sheet = x.addWorksheet(workbook, sheetName.c_str());
  lxw_format* bold = x.addFormat(workbook);
  x.setBold(bold);
  // A failure is carried in e instead of returned at once: the loops and the filter are passed
  // over, and the workbook is still closed below.
  lxw_error e = sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : LXW_NO_ERROR;
  std::size_t widest = 0, written = 0;
  for (std::size_t r = 0; r < rows.size() && e == LXW_NO_ERROR; ++r) {
    lxw_format* format = r < boldRows ? bold : nullptr;
    const auto row = static_cast<lxw_row_t>(r);
    widest = std::max(widest, rows[r].size());
    // A row without cells leaves nothing in the sheet, so it is not counted among the rows
    // WorkbookProblem should find.
    written += rows[r].empty() ? 0 : 1;
    for (std::size_t c = 0; c < rows[r].size() && e == LXW_NO_ERROR; ++c) {
      const SheetCell& cell = rows[r][c];
      const auto col = static_cast<lxw_col_t>(c);
      e = cell.number ? x.writeNumber(sheet, row, col, cell.value, format)
                      : x.writeString(sheet, row, col, cell.text.c_str(), format);
    }
  }
  if (e == LXW_NO_ERROR && boldRows > 0 && boldRows <= rows.size() && widest > 0) {
    // With boldRows 2, rows 0 and 1 stay in view and the filter sits on row 1, reaching to the
    // last row and the widest row's last column.
    x.freezePanes(sheet, static_cast<lxw_row_t>(boldRows), 0);
    e = x.autofilter(sheet, static_cast<lxw_row_t>(boldRows - 1), 0,
                     static_cast<lxw_row_t>(rows.size() - 1), static_cast<lxw_col_t>(widest - 1));
  }
  const lxw_error closed = x.close(workbook);
  // The earlier error is reported ahead of one from the close, since it came first and is likely
  // to be the cause.
  if (e != LXW_NO_ERROR) return x.strerror(e);
  if (closed != LXW_NO_ERROR) return x.strerror(closed);
  return WorkbookProblem(path, written);
}

}  // namespace orvelt::query
