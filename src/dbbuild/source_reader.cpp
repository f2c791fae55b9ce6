/*
 * Turns a source directory into a DatabaseSource and stops with a SourceError, placed by file and
 * line, at the first thing the format cannot hold. ReadSourceTree drives it: families.json is
 * parsed with line notes hidden inside its objects, and JsonReader uses those notes to place its
 * errors. Tables are read before the families that list them, and a table's rows before its cross
 * references, which look their replacements up in the sorted rows. Stored texts pass from UTF-8 to
 * code page 437 before their limits are checked, so those limits count stored bytes. The text
 * files and the picture come last.
 */
#include "dbbuild/source_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "dbbuild/cp437.h"
#include "dbbuild/csv.h"

namespace orvelt::dbbuild {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path, const SourcePlace& place) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(place, "cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- JSON with the line of every object and member -------------------------

// Iterator over the text that remembers how far the parser has read, so that
// each parse event can be given a line.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  // The byte this iterator stands on; copies move independently of each other.
  const char* p = nullptr;
  // Points at one variable in ParseJsonWithLines that all copies share, so progress is seen
  // whichever copy the parser reads through. That variable must outlive the iterators.
  const char** furthest = nullptr;
  // Progress is noted on reading and not on stepping, so it means bytes the parser has really
  // looked at. The mark is one past the byte and never moves back, even if an older copy is read
  // again.
  reference operator*() const {
    if (p + 1 > *furthest) *furthest = p + 1;
    return *p;
  }
  TrackingIterator& operator++() {
    ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator t = *this;
    ++p;
    return t;
  }
  bool operator==(const TrackingIterator& o) const { return p == o.p; }
  bool operator!=(const TrackingIterator& o) const { return p != o.p; }
};

int LineAt(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// Column (1-based, in characters) of the byte at offset within its line.
int ColumnAt(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t start = 0;
  // At offset 0 there is nothing to search, and offset - 1 would wrap round. The search starts one
  // byte before offset so that a newline at offset itself still counts as part of its own line.
  if (offset > 0) {
    const std::size_t newline = text.rfind('\n', offset - 1);
    start = newline == std::string::npos ? 0 : newline + 1;
  }
  int column = 1;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so a character of several bytes advances
  // the column by one. With a two-byte character first on the line, the byte at offset 2 is in
  // column 2.
  for (std::size_t k = start; k < offset; ++k)
    column += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 ? 1 : 0;
  return column;
}

// Parses the text and adds two members to every object: "@line", the line of its opening brace,
// and "@keys", an object giving the line of each of its keys. Code that walks the members of an
// object must skip these two, as OnlyKeys does. Broken JSON comes back as a SourceError with line
// and column.
json ParseJsonWithLines(const std::string& text, const std::string& file) {
  // One past the last byte the parser has read; moved on by TrackingIterator.
  const char* furthest = text.data();
  // This stack and keyLines grow and shrink together, one entry for each object still open, with
  // the innermost at the back.
  std::vector<int> objectLines;
  std::vector<json> keyLines;
  std::string lastKey;
  // The parser only moves forward, so lines are counted as it goes.
  std::size_t counted = 0;
  int line = 1;
  auto here = [&] {
    std::size_t upTo =
        static_cast<std::size_t>(furthest - text.data()) - (furthest > text.data() ? 1 : 0);
    // Goes on from where the last call stopped, so the whole text is scanned once however many
    // events there are.
    for (; counted < upTo && counted < text.size(); ++counted)
      if (text[counted] == '\n') ++line;
    return line;
  };
  json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        objectLines.push_back(here());
        keyLines.emplace_back(json::object());
        break;
      // The parsed value is here the key itself. Its line goes to the innermost open object, the
      // one the key belongs to; a repeated key keeps the line of its last use.
      case json::parse_event_t::key:
        if (!keyLines.empty() && parsed.is_string())
          keyLines.back()[parsed.get<std::string>()] = here();
        break;
      // The object is complete only now, so the notes are added here. Popping both stacks makes
      // the enclosing object current again for the keys that follow.
      case json::parse_event_t::object_end:
        if (!objectLines.empty()) {
          parsed["@line"] = objectLines.back();
          parsed["@keys"] = keyLines.back();
          objectLines.pop_back();
          keyLines.pop_back();
        }
        break;
      default:
        break;
    }
    // Returning false would make the parser drop the value.
    return true;
  };
  TrackingIterator first{text.data(), &furthest};
  TrackingIterator last{text.data() + text.size(), &furthest};
  try {
    // The last two arguments make the parser throw on bad input, which the handler below relies
    // on, and refuse comments in the JSON.
    return json::parse(first, last, callback, true, false);
  } catch (const json::parse_error& e) {
    // The parser's own words, without its prefix and its own position.
    std::string reason = e.what();
    // The library's message puts its own prefix and position before the first ": ", so what
    // follows that is the bare reason.
    const std::size_t colon = reason.find(": ");
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    // The library counts bytes from 1, and an unexpected end of input lies one past the last byte.
    // Taking 1 off gives the offset, and the test for 0 keeps it from wrapping.
    const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
    throw SourceError({file, LineAt(text, at), ColumnAt(text, at)}, "not valid JSON: " + reason);
  }
}

// Checked access to the members of the parsed structure. Each accessor throws a SourceError placed
// at the member, and its `what` argument is the wording that begins or ends the message.
struct JsonReader {
  std::string file;

  // The line of the key if it was noted, otherwise the line of the object, otherwise 0 for the
  // whole file. Plain values and lists carry no notes, so for an entry that is a string or number
  // callers pass the place of the enclosing list instead.
  SourcePlace At(const json& object, const char* key = nullptr) const {
    int line = 0;
    if (object.is_object()) {
      // The contains tests must come first, because on a constant object the [] operator may not
      // be used with a key that is absent.
      if (key && object.contains("@keys") && object["@keys"].contains(key)) {
        line = object["@keys"][key].get<int>();
      } else if (object.contains("@line")) {
        line = object["@line"].get<int>();
      }
    }
    return {file, line};
  }

  // Refuses a misspelt field, which would otherwise be ignored without a word. The value must
  // already be known to be an object, since list entries have no keys to ask for.
  void OnlyKeys(const json& object, std::initializer_list<const char*> allowed,
                const char* what) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() == "@line" || it.key() == "@keys") continue;
      bool known =
          std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
      if (!known)
        throw SourceError(At(object, it.key().c_str()),
                          std::string("unknown field \"") + it.key() + "\" in " + what);
    }
  }

  // The member `key`; a missing one is refused with `what`.
  const json& Member(const json& parent, const char* key, const std::string& what) const {
    // A missing member has no line of its own, so the error is placed at the object that lacks it.
    if (!parent.is_object() || !parent.contains(key))
      throw SourceError(At(parent), what + " is missing");
    // A reference into the parsed document, valid only as long as that document lives.
    return parent.at(key);
  }

  const json& Object(const json& parent, const char* key, const char* what) const {
    const json& v = Member(parent, key, what);
    if (!v.is_object())
      throw SourceError(At(parent, key), std::string(what) + " must be an object");
    return v;
  }

  std::string Text(const json& parent, const char* key, const std::string& what) const {
    const json& v = Member(parent, key, what);
    if (!v.is_string()) throw SourceError(At(parent, key), what + " must be a string");
    return Convert(v.get<std::string>(), At(parent, key), what);
  }

  std::string Convert(const std::string& utf8, const SourcePlace& place,
                      const std::string& what) const {
    std::string problem;
    // On failure the converter leaves its reason in problem, worded so that it can follow "holds".
    auto bytes = SourceToCp437(utf8, &problem);
    if (!bytes) throw SourceError(place, what + " holds " + problem);
    return *bytes;
  }

  int Integer(const json& parent, const char* key, int low, int high,
              const std::string& what) const {
    const json& v = Member(parent, key, what);
    // The test goes by how the number was written, so 3.0 is refused although its value is whole.
    if (!v.is_number_integer())
      throw SourceError(At(parent, key), what + " must be a whole number");
    // Read at full width and narrowed only after the range check; read as an int, 4294967297 could
    // pass for 1.
    auto n = v.get<long long>();
    if (n < low || n > high) {
      throw SourceError(At(parent, key), what + " is " + std::to_string(n) + "; it must lie in " +
                                             std::to_string(low) + ".." + std::to_string(high));
    }
    return static_cast<int>(n);
  }
};

// Column keys share the CSV header with the name "part", which is therefore reserved. The narrow
// character set also keeps out the colon and the white space that divide footnote references in
// ParseFootnoteCell.
bool ValidKey(const std::string& key) {
  if (key.empty() || key == "part") return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

ColumnKind KindFromName(const std::string& name, const SourcePlace& place) {
  if (name == "text") return ColumnKind::kText;
  if (name == "list") return ColumnKind::kList;
  if (name == "number") return ColumnKind::kNumber;
  if (name == "footnotes") return ColumnKind::kFootnotes;
  throw SourceError(place, "column kind \"" + name + "\" is not text, list, number or footnotes");
}

// --- structure ---------------------------------------------------------------

void ReadColumn(const JsonReader& r, const json& c, TableSource& table) {
  // Reads one entry of "columns" and appends it to the table, refusing a number or key that is
  // already there. The list is left in the order of the source; ReadTable sorts it once all
  // columns are in.
  if (!c.is_object()) throw SourceError(r.At(c), "a column must be an object");
  r.OnlyKeys(c, {"column", "key", "kind", "heading", "format"}, "a column");
  ColumnSource col;
  col.place = r.At(c);
  // Numbers start at 4 because the lower ones are not defined in the source; 3 is the part number,
  // which has its own CSV field.
  col.column = r.Integer(c, "column", 4, kMaxColumns, "the column number");
  if (!c.contains("key") || !c["key"].is_string() || !ValidKey(c["key"].get<std::string>())) {
    throw SourceError(r.At(c, "key"),
                      "a column needs a key of letters, digits and _ (not \"part\")");
  }
  col.key = c["key"].get<std::string>();
  if (!c.contains("kind") || !c["kind"].is_string())
    throw SourceError(col.place, "a column needs a kind");
  col.kind = KindFromName(c["kind"].get<std::string>(), r.At(c, "kind"));
  // This test and the next tie column 9 and the footnotes kind together in both directions. Other
  // code relies on it: the screen checks look for a row's footnote references in cell 9 without
  // asking for the kind.
  if (col.kind == ColumnKind::kFootnotes && col.column != 9) {
    throw SourceError(r.At(c, "kind"), "only column 9 holds footnote references");
  }
  if (col.column == 9 && col.kind != ColumnKind::kFootnotes) {
    throw SourceError(r.At(c, "kind"),
                      "column 9 holds the footnote references: its kind is footnotes");
  }
  if (c.contains("heading")) {
    if (col.column < 10) {
      throw SourceError(r.At(c, "heading"),
                        "columns 4 to 9 have built-in headings; only columns 10 to 31 take one");
    }
    const json& h = c["heading"];
    // All three lines must be given, though each may be an empty string.
    if (!h.is_array() || h.size() != 3 ||
        !std::all_of(h.begin(), h.end(), [](const json& x) { return x.is_string(); })) {
      throw SourceError(r.At(c, "heading"), "a heading is three texts: line 1, line 2, line 3");
    }
    for (int i = 0; i < 3; ++i) {
      // Converted first and checked second, since the length limit and the rule on the first byte
      // apply to the code page 437 bytes.
      col.heading[static_cast<std::size_t>(i)] = r.Convert(
          h[static_cast<std::size_t>(i)].get<std::string>(), r.At(c, "heading"), "a heading");
      CheckStringTableText(col.heading[static_cast<std::size_t>(i)], r.At(c, "heading"),
                           "a heading");
    }
  }
  // Both values stay unset when they are not given, which the model keeps distinct from a written
  // 0.
  if (c.contains("format")) {
    const json& f = r.Object(c, "format", "format");
    r.OnlyKeys(f, {"chars", "decimals"}, "a format");
    if (f.contains("chars"))
      col.chars = r.Integer(f, "chars", 0, 63, "the characters before the point");
    if (f.contains("decimals")) col.decimals = r.Integer(f, "decimals", 0, 3, "the decimals");
  }
  // The new column is compared before it is added, so it cannot clash with itself. The error is
  // placed at the later of the two definitions.
  for (const auto& other : table.columns) {
    if (other.column == col.column)
      throw SourceError(col.place, "column " + std::to_string(col.column) + " is defined twice");
    if (other.key == col.key)
      throw SourceError(col.place, "the key \"" + col.key + "\" is used twice");
  }
  table.columns.push_back(std::move(col));
}

// Finds the number of the column a display entry or criterion names. The table's columns must have
// been read already, and "part" gets its own message because it is never in that list.
int ColumnByKey(const JsonReader& r, const TableSource& t, const json& keyValue,
                const SourcePlace& place) {
  if (!keyValue.is_string()) throw SourceError(place, "a column is named by its key");
  std::string key = keyValue.get<std::string>();
  if (key == "part")
    throw SourceError(place, "the part number is always shown first and is no criterion");
  for (const auto& c : t.columns)
    if (c.key == key) return c.column;
  throw SourceError(place, "no column has the key \"" + key + "\"");
}

// Reads what families.json says about one table. The CSV files are only named here; ReadRows and
// ReadCrossRefs open them later, when the columns and footnotes they refer to are known.
TableSource ReadTable(const JsonReader& r, const json& t) {
  if (!t.is_object()) throw SourceError(r.At(t), "a table must be an object");
  r.OnlyKeys(t,
             {"number", "title", "title_grid", "rows", "crossrefs", "part_format", "columns",
              "display", "criteria", "footnotes"},
             "a table");
  TableSource table;
  table.place = r.At(t);
  table.number = r.Integer(t, "number", 1, kMaxTables, "the table number");
  if (t.contains("title")) {
    table.title = r.Text(t, "title", "the title");
    CheckStringTableText(table.title, r.At(t, "title"), "the title");
  }
  if (t.contains("title_grid")) {
    const json& g = t["title_grid"];
    if (!g.is_array() || g.size() != 2 || !g[0].is_string() || !g[1].is_string()) {
      throw SourceError(r.At(t, "title_grid"), "title_grid is two texts");
    }
    for (std::size_t i = 0; i < 2; ++i) {
      table.titleGrid[i] = r.Convert(g[i].get<std::string>(), r.At(t, "title_grid"), "title_grid");
      CheckStringTableText(table.titleGrid[i], r.At(t, "title_grid"), "title_grid");
    }
  }
  if (t.contains("rows")) {
    if (!t["rows"].is_string()) throw SourceError(r.At(t, "rows"), "rows names a CSV file");
    // Relative to the source directory and not checked here, so a file that does not exist is
    // reported when ReadRows opens it.
    table.rowsFile = t["rows"].get<std::string>();
  }
  if (t.contains("crossrefs")) {
    if (!t["crossrefs"].is_string())
      throw SourceError(r.At(t, "crossrefs"), "crossrefs names a CSV file");
    table.crossRefFile = t["crossrefs"].get<std::string>();
  }
  if (t.contains("part_format")) {
    const json& f = r.Object(t, "part_format", "part_format");
    r.OnlyKeys(f, {"chars"}, "part_format");
    if (f.contains("chars"))
      table.partChars = r.Integer(f, "chars", 0, 63, "the part-number width");
  }
  // Handled before display and criteria wherever it stands in the JSON, because those name columns
  // by key.
  if (t.contains("columns")) {
    if (!t["columns"].is_array()) throw SourceError(r.At(t, "columns"), "columns must be a list");
    for (const auto& c : t["columns"]) ReadColumn(r, c, table);
    // TableSource::ColumnCount takes the last column as the highest, so the ascending order must
    // hold from here on.
    std::sort(table.columns.begin(), table.columns.end(),
              [](const ColumnSource& a, const ColumnSource& b) { return a.column < b.column; });
  }
  if (t.contains("display")) {
    const json& d = t["display"];
    SourcePlace place = r.At(t, "display");
    if (!d.is_array()) throw SourceError(place, "display must be a list");
    if (d.size() > kMaxDisplayEntries) {
      throw SourceError(place, "table " + std::to_string(table.number) + " has " +
                                   std::to_string(d.size()) + " display entries; at most 30 fit");
    }
    for (const auto& e : d) {
      DisplayEntrySource entry;
      // An entry is either an object, which may ask to be hidden, or just the key as a string.
      if (e.is_object()) {
        r.OnlyKeys(e, {"key", "hidden"}, "a display entry");
        SourcePlace at = r.At(e);
        // A missing key is passed on as a null value, which ColumnByKey refuses because it is not
        // a string.
        entry.column = ColumnByKey(r, table, e.contains("key") ? e["key"] : json(), at);
        if (e.contains("hidden")) {
          if (!e["hidden"].is_boolean()) throw SourceError(at, "hidden is true or false");
          entry.hidden = e["hidden"].get<bool>();
        }
      } else {
        // A bare string has no line note, so its errors are placed at the display list.
        entry.column = ColumnByKey(r, table, e, place);
      }
      table.display.push_back(entry);
    }
  }
  // Checked once the whole display list is known. A hidden entry is enough, since the test looks
  // at the column number alone.
  for (const auto& c : table.columns) {
    if (c.kind != ColumnKind::kList) continue;
    bool listed = std::any_of(table.display.begin(), table.display.end(),
                              [&](const DisplayEntrySource& e) { return e.column == c.column; });
    if (!listed)
      throw SourceError(
          c.place, "the list column \"" + c.key + "\" must appear in display (hidden if need be)");
  }
  if (t.contains("criteria")) {
    const json& cr = t["criteria"];
    SourcePlace place = r.At(t, "criteria");
    if (!cr.is_array()) throw SourceError(place, "criteria must be a list");
    if (cr.size() > kMaxCriteria) {
      throw SourceError(place, "table " + std::to_string(table.number) + " has " +
                                   std::to_string(cr.size()) + " criteria; at most 31 fit");
    }
    for (const auto& e : cr) {
      if (!e.is_object())
        throw SourceError(place, "a criterion is { \"key\": K, \"operator\": 0..7 }");
      r.OnlyKeys(e, {"key", "operator"}, "a criterion");
      CriterionSource c;
      c.place = r.At(e);
      c.column = ColumnByKey(r, table, e.contains("key") ? e["key"] : json(), c.place);
      c.op = r.Integer(e, "operator", 0, 7, "the operator");
      // For columns 4 to 6 this refuses 0, 4 and 6 and leaves 1, 2, 3, 5 and 7. For other columns
      // the whole range 0 to 7 stands.
      if (c.column >= 4 && c.column <= 6 && c.op % 2 == 0 && c.op != 2) {
        throw SourceError(c.place,
                          "on columns 4, 5 and 6 an even operator is read as operator 2; use 2 or "
                          "an odd operator");
      }
      table.criteria.push_back(c);
    }
  }
  if (t.contains("footnotes")) {
    const json& f = t["footnotes"];
    SourcePlace place = r.At(t, "footnotes");
    if (!f.is_array()) throw SourceError(place, "footnotes must be a list of texts");
    if (f.size() > kMaxFootnotes) {
      throw SourceError(place, "table " + std::to_string(table.number) + " has " +
                                   std::to_string(f.size()) + " footnotes; at most 29 fit");
    }
    // The position in the list is the footnote's number: the first text is 1, or letter a in a CSV
    // cell. Inserting one in the middle therefore changes what the existing references mean.
    for (const auto& n : f) {
      if (!n.is_string()) throw SourceError(place, "a footnote is a text");
      std::string text = r.Convert(n.get<std::string>(), place, "a footnote");
      CheckStringTableText(text, place, "a footnote");
      table.footnotes.push_back(text);
    }
  }
  return table;
}

// --- rows and cross references ------------------------------------------------

std::vector<CsvRecord> ReadCsvFile(const fs::path& dir, const std::string& name) {
  SourcePlace whole{name, 0};
  std::string text = ReadWholeFile(dir / name, whole);
  std::vector<CsvRecord> records;
  int line = 0, column = 0;
  std::string problem;
  // The parser reports where it stopped through line and column, which become the place of the
  // error.
  if (!ParseCsv(text, &records, &line, &problem, &column))
    throw SourceError({name, line, column}, problem);
  if (records.empty()) throw SourceError(whole, "needs a header line");
  return records;
}

// A row has a field for every column of its header: one short would leave
// its last cells silently empty.
void CheckFieldCount(const CsvRecord& rec, const CsvRecord& header, const std::string& file) {
  // Once this returns, a record has exactly as many fields as the header, so the callers can index
  // their header map with the record's field numbers.
  const std::size_t want = header.fields.size();
  if (rec.fields.size() > want) {
    // The index want is the first surplus field, so the error points at the place where the row
    // becomes too long.
    throw SourceError({file, rec.line, rec.fields[want].column},
                      "more fields than the header names (" + std::to_string(rec.fields.size()) +
                          " for " + std::to_string(want) + ")");
  }
  if (rec.fields.size() < want) {
    std::string missing;
    // Names the header fields the row did not reach. With the header part,volts,amps and the row
    // X1,5 the message says that the row ends after 2 fields and that "amps" is missing.
    for (std::size_t k = rec.fields.size(); k < want; ++k) {
      missing += (missing.empty() ? "\"" : ", \"") + header.fields[k].text + "\"";
    }
    throw SourceError({file, rec.line, rec.endColumn},
                      "the row ends after " + std::to_string(rec.fields.size()) +
                          (rec.fields.size() == 1 ? " field" : " fields") + "; the header names " +
                          std::to_string(want) + " (missing: " + missing + ")");
  }
}

// Converts one CSV field to code page 437. A failure is placed at the field's own column, which is
// more exact than the place of the row that was passed in.
std::string CellText(const CsvField& f, const SourcePlace& place, const std::string& what) {
  std::string problem;
  auto bytes = SourceToCp437(f.text, &problem);
  if (!bytes)
    throw SourceError({place.file, place.line, f.column},
                      what + " \"" + f.text + "\" holds " + problem);
  return *bytes;
}

// Expects the number already converted, so that its size is in stored bytes. Used both for a
// table's own part numbers and for the competitor numbers of cross references.
void CheckPartNumber(const std::string& part, const SourcePlace& place, const std::string& what) {
  if (part.empty()) throw SourceError(place, what + " is empty");
  if (part.size() > kMaxPartNumberBytes) {
    throw SourceError(place, what + " \"" + part + "\" is " + std::to_string(part.size()) +
                                 " characters long; at most 127 fit");
  }
  PartPieces pieces = SplitPartNumber(part);
  // If trimming changes either piece, there was a space at an outer end or beside the digits. For
  // example, a prefix "AB " before the digits is refused.
  if (TrimSpaces(pieces.prefix) != pieces.prefix || TrimSpaces(pieces.suffix) != pieces.suffix) {
    throw SourceError(
        place, what + " \"" + part + "\" has a space at its start, its end or next to its digits");
  }
  // Prefix and suffix are checked as two separate strings, so the rule on the first byte holds for
  // the start of the suffix too.
  CheckStringTableText(pieces.prefix, place, what);
  CheckStringTableText(pieces.suffix, place, what);
}

// Reads references divided by white space, each LETTER or COLUMN:LETTER, where COLUMN is a number
// or a key and digits may stand for the letter. A reference without a column keeps FootnoteRef's
// default, 3, the part number. In a table with columns up to 12 and three footnotes, "a 12:c"
// gives column 3 with footnote 1 and column 12 with footnote 3.
std::vector<FootnoteRef> ParseFootnoteCell(const std::string& text, const TableSource& table,
                                           const SourcePlace& place) {
  std::vector<FootnoteRef> refs;
  std::istringstream in(text);
  std::string item;
  int count = static_cast<int>(table.footnotes.size());
  while (in >> item) {
    FootnoteRef ref;
    std::string note = item;
    auto colon = item.find(':');
    if (colon != std::string::npos) {
      std::string col = item.substr(0, colon);
      note = item.substr(colon + 1);
      bool digits = !col.empty() && std::all_of(col.begin(), col.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
      // Replaces the default 3 with a value that is out of range, so a key that is not found fails
      // the check below instead of passing as the part number.
      ref.column = 0;
      // One or two digits are read as a column number before any key is tried. The length limit
      // also keeps stoi from overflowing; longer digit strings are looked up as keys.
      if (digits && col.size() <= 2) {
        ref.column = std::stoi(col);
      } else {
        for (const auto& c : table.columns)
          if (c.key == col) ref.column = c.column;
      }
      // ColumnCount is at least 3, so a reference to the part number passes even in a table that
      // defines no columns.
      if (ref.column < 1 || ref.column > table.ColumnCount()) {
        throw SourceError(place,
                          "footnote reference \"" + item + "\" names no column of this table");
      }
    }
    // Upper and lower case mean the same footnote: c and C both give 3.
    if (note.size() == 1 && std::isalpha(static_cast<unsigned char>(note[0]))) {
      ref.footnote = std::tolower(static_cast<unsigned char>(note[0])) - 'a' + 1;
    } else if (!note.empty() && note.size() <= 2 &&
               std::all_of(note.begin(), note.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // Letters end at 26 and a table may have 29 footnotes, so the last three can only be reached
      // by number.
      ref.footnote = std::stoi(note);
    } else {
      throw SourceError(place,
                        "footnote reference \"" + item + "\" is not LETTER or COLUMN:LETTER");
    }
    // Catches 0 as well as numbers beyond the table's list, so a stored reference always has a
    // text.
    if (ref.footnote < 1 || ref.footnote > count) {
      throw SourceError(place, "footnote reference \"" + item + "\": table " +
                                   std::to_string(table.number) + " has " + std::to_string(count) +
                                   " footnotes");
    }
    refs.push_back(ref);
  }
  // Counts two bytes for each reference against the limit of 255: 127 references take 254 bytes,
  // and 128 would take 256.
  if (refs.size() * 2 > kMaxTextBytes)
    throw SourceError(place, "more than 127 footnote references in one cell");
  return refs;
}

// Fills table.rows from the table's CSV file, sorted by part number and without duplicates.
// ReadCrossRefs searches this list by halves and depends on that order. A table that names no file
// simply has no rows.
void ReadRows(const fs::path& dir, TableSource& table) {
  if (table.rowsFile.empty()) return;
  auto records = ReadCsvFile(dir, table.rowsFile);
  const CsvRecord& header = records.front();
  // Gives the column number for each field position, so the CSV may have its columns in any order
  // and may leave some of the table's columns out.
  std::vector<int> columnOf;  // 3 = part
  std::set<std::string> seen;
  for (const auto& f : header.fields) {
    SourcePlace place{table.rowsFile, header.line};
    // Without this a repeated name would let the later field overwrite the cell of the earlier
    // one.
    if (!seen.insert(f.text).second)
      throw SourceError(place, "the column \"" + f.text + "\" appears twice in the header");
    if (f.text == "part") {
      columnOf.push_back(3);
      continue;
    }
    const ColumnSource* col = nullptr;
    for (const auto& c : table.columns)
      if (c.key == f.text) col = &c;
    if (!col)
      throw SourceError(place, "the header names \"" + f.text + "\", which is no column of table " +
                                   std::to_string(table.number));
    columnOf.push_back(col->column);
  }
  if (!seen.count("part"))
    throw SourceError({table.rowsFile, header.line}, "the header needs a part column");
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& rec = records[i];
    SourcePlace place{table.rowsFile, rec.line};
    CheckFieldCount(rec, header, table.rowsFile);
    // Tested before a row is added, so 4095 rows are accepted and the next one is refused at its
    // own line.
    if (table.rows.size() >= kMaxRows) {
      throw SourceError(place,
                        "table " + std::to_string(table.number) + " has more than 4095 rows");
    }
    RowSource row;
    row.place = place;
    for (std::size_t k = 0; k < rec.fields.size(); ++k) {
      int column = columnOf[k];
      if (column == 3) {
        row.part = CellText(rec.fields[k], place, "the part number");
        continue;
      }
      // An empty field leaves no entry in the row's map, so later code treats a missing cell as
      // the empty value.
      if (rec.fields[k].text.empty()) continue;
      // Cannot be null here: the number came from this table's own columns when the header was
      // read.
      const ColumnSource* col = table.Column(column);
      Cell cell;
      switch (col->kind) {
        case ColumnKind::kNumber: {
          DecimalValue v;
          std::string problem;
          // Parsed from the field as written, with no conversion to code page 437.
          if (!ParseDecimal(rec.fields[k].text, &v, &problem))
            throw SourceError(place, col->key + ": " + problem);
          cell.number = v;
          break;
        }
        case ColumnKind::kFootnotes:
          cell.footnotes = ParseFootnoteCell(rec.fields[k].text, table, place);
          break;
        case ColumnKind::kText:
          // Checked after normalising, because it is the normalised text that is kept in the row.
          cell.text = NormaliseNumericText(CellText(rec.fields[k], place, col->key));
          CheckStringTableText(cell.text, place, col->key);
          break;
        case ColumnKind::kList:
          cell.text = CellText(rec.fields[k], place, col->key);
          // Lists follow the rule for compressed text: a backquote is refused, while the rule on
          // the first byte does not apply.
          CheckCompressedText(cell.text, place, col->key);
          break;
      }
      if (!cell.Empty()) row.cells[column] = std::move(cell);
    }
    // Waits for the end of the field loop because the part column need not come first.
    CheckPartNumber(row.part, place, "the part number");
    table.rows.push_back(std::move(row));
  }
  // Stored in part-number order; equal numbers could never both be found.
  std::stable_sort(
      table.rows.begin(), table.rows.end(),
      [](const RowSource& a, const RowSource& b) { return CompareTexts(a.part, b.part) < 0; });
  // Equal numbers are neighbours after sorting, so comparing each row with the one before finds
  // every duplicate.
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    if (CompareTexts(table.rows[i - 1].part, table.rows[i].part) == 0) {
      const auto& a = table.rows[i - 1];
      const auto& b = table.rows[i];
      // The error is placed at the row further down in the file and quotes the line of the other,
      // whichever way round the two lie after sorting.
      const RowSource& later = a.place.line > b.place.line ? a : b;
      const RowSource& earlier = a.place.line > b.place.line ? b : a;
      throw SourceError(later.place, "duplicate part number \"" + later.part + "\" in table " +
                                         std::to_string(table.number) + " (first at line " +
                                         std::to_string(earlier.place.line) + ")");
    }
  }
}

// Compared exactly, case included. An empty field is accepted as well, by a separate test in
// ReadCrossRefs.
const std::set<std::string> kPinWords = {"Yes", "No", "*"};
const std::set<std::string> kElectricalWords = {"I", "FE", "E"};

// Fills table.crossRefs from the table's CSV file, sorted by competitor number. ReadRows must have
// run on the table first, since each replacement is looked up among its rows.
void ReadCrossRefs(const fs::path& dir, TableSource& table) {
  if (table.crossRefFile.empty()) return;
  auto records = ReadCsvFile(dir, table.crossRefFile);
  const CsvRecord& header = records.front();
  // The position in this list is the case number in the switch below, so the two must be changed
  // together.
  static const std::vector<std::string> kFields = {"competitor", "replacement", "link",
                                                   "pin",        "electrical",  "remark"};
  std::vector<int> fieldOf;
  std::set<std::string> seen;
  for (const auto& f : header.fields) {
    SourcePlace place{table.crossRefFile, header.line};
    auto it = std::find(kFields.begin(), kFields.end(), f.text);
    if (it == kFields.end())
      throw SourceError(
          place, "the header names \"" + f.text +
                     "\"; the fields are competitor, replacement, link, pin, electrical, remark");
    if (!seen.insert(f.text).second)
      throw SourceError(place, "the field \"" + f.text + "\" appears twice in the header");
    fieldOf.push_back(static_cast<int>(it - kFields.begin()));
  }
  if (!seen.count("competitor"))
    throw SourceError({table.crossRefFile, header.line}, "the header needs a competitor field");
  // Only the twelve tables with a compatibility member keep pin, electrical and remark words. For
  // them the first two fields are required in the header; a remark field stays optional.
  bool compatibilityTable = CompatibilityMember(table.number) != 0;
  // Without these every compatibility statement of the table would be lost.
  for (const char* needed : {"pin", "electrical"}) {
    if (compatibilityTable && !seen.count(needed)) {
      throw SourceError({table.crossRefFile, header.line, header.endColumn},
                        std::string("the header needs ") + (needed[0] == 'e' ? "an " : "a ") +
                            needed + " field: table " + std::to_string(table.number) +
                            " keeps the compatibility of each pair");
    }
  }
  // ColumnCount never goes below 3, so this refuses a table whose own columns are all missing. A
  // file with nothing but its header passes, as it has no link to store.
  if (records.size() > 1 && table.ColumnCount() < 4) {
    throw SourceError(
        table.place,
        "a table with cross references needs at least 4 columns (the link lies at column 4)");
  }
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& rec = records[i];
    SourcePlace place{table.crossRefFile, rec.line};
    CheckFieldCount(rec, header, table.crossRefFile);
    // The limit is 2048 / 3 = 682 entries: they take 2046 bytes at three bytes each, and one more
    // would need 2049. The test comes before the entry is added, so the 683rd is refused.
    if (compatibilityTable && table.crossRefs.size() >= kMaxCompatibilityEntries) {
      throw SourceError(
          place,
          "table " + std::to_string(table.number) +
              " has more than 682 cross references (its compatibility member holds 2048 bytes)");
    }
    // Entry numbers and codes are compared as signed 16-bit numbers.
    if (table.crossRefs.size() >= 32767)
      throw SourceError(place, "more than 32767 cross references in one table");
    CrossRefSource x;
    x.place = place;
    for (std::size_t k = 0; k < rec.fields.size(); ++k) {
      std::string text =
          CellText(rec.fields[k], place, kFields[static_cast<std::size_t>(fieldOf[k])]);
      switch (fieldOf[k]) {
        case 0:
          x.competitor = text;
          break;
        case 1:
          x.replacement = text;
          break;
        case 2:
          // An empty link keeps the default 0, the same as a written 0.
          if (text.empty()) break;
          if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
            throw SourceError(place, "link \"" + Cp437ToSource(text) + "\" is not 0, 1, 2 or 3");
          }
          x.link = text[0] - '0';
          break;
        case 3:
          if (!text.empty() && !kPinWords.count(text)) {
            throw SourceError(place,
                              "pin \"" + Cp437ToSource(text) + "\" is not empty, Yes, No or *");
          }
          x.pin = text;
          break;
        case 4:
          if (!text.empty() && !kElectricalWords.count(text)) {
            throw SourceError(
                place, "electrical \"" + Cp437ToSource(text) + "\" is not empty, I, FE or E");
          }
          x.electrical = text;
          break;
        case 5:
          if (text.find(';') != std::string::npos) {
            throw SourceError(
                place, "the remark \"" + Cp437ToSource(text) + "\" holds \";\", which it may not");
          }
          // The text is already in code page 437, where a character is one byte, so size() is the
          // number of characters.
          if (text.size() > 74) {
            throw SourceError(place, "the remark \"" + Cp437ToSource(text) + "\" is " +
                                         std::to_string(text.size()) +
                                         " characters long; at most 74 fit");
          }
          x.remark = text;
          break;
      }
    }
    // Checked after the loop, since the competitor field may stand anywhere in the header.
    CheckPartNumber(x.competitor, place, "the competitor number");
    // Refused instead of dropped, so that nobody believes words were stored that the files have no
    // room for. Empty fields do no harm, so the columns themselves may be present.
    if (!compatibilityTable && (!x.pin.empty() || !x.electrical.empty() || !x.remark.empty())) {
      throw SourceError(place,
                        "table " + std::to_string(table.number) +
                            " is not a cross-reference table and keeps no compatibility words");
    }
    // An empty replacement is allowed and means that there is none; it skips the lookup.
    if (!x.replacement.empty()) {
      // A binary search, right only because ReadRows sorted the rows with the same comparison.
      // Changing the order there means changing it here.
      auto it = std::lower_bound(
          table.rows.begin(), table.rows.end(), x.replacement,
          [](const RowSource& row, const std::string& p) { return CompareTexts(row.part, p) < 0; });
      // lower_bound gives the first row not below the number, which may be a different part or the
      // end of the list, so equality still has to be tested.
      if (it == table.rows.end() || CompareTexts(it->part, x.replacement) != 0) {
        throw SourceError(place, "the replacement \"" + x.replacement +
                                     "\" is no part number of table " +
                                     std::to_string(table.number));
      }
      // Takes over the row's own spelling, so that later code can match the two as plain strings,
      // as the part-number check in screen_fit.cpp does.
      x.replacement = it->part;
    }
    table.crossRefs.push_back(std::move(x));
  }
  std::stable_sort(table.crossRefs.begin(), table.crossRefs.end(),
                   [](const CrossRefSource& a, const CrossRefSource& b) {
                     // This passes a third argument that the order of the rows does not, so the
                     // two lists must not be assumed to sort alike. A binary search in this list
                     // needs the same call.
                     return CompareTexts(a.competitor, b.competitor, true) < 0;
                   });
  for (std::size_t i = 1; i < table.crossRefs.size(); ++i) {
    if (CompareTexts(table.crossRefs[i - 1].competitor, table.crossRefs[i].competitor) == 0) {
      const auto& a = table.crossRefs[i - 1];
      const auto& b = table.crossRefs[i];
      const CrossRefSource& later = a.place.line > b.place.line ? a : b;
      const CrossRefSource& earlier = a.place.line > b.place.line ? b : a;
      throw SourceError(later.place, "duplicate competitor number \"" + later.competitor +
                                         "\" in table " + std::to_string(table.number) +
                                         " (first at line " + std::to_string(earlier.place.line) +
                                         ")");
    }
  }
}

// Counts of different values per column, for the limits of the criteria.
std::size_t DistinctValues(const TableSource& table, int column) {
  // A column has one kind, so only one of the two sets is filled for it and the sum at the end is
  // simply that set's size.
  std::set<std::string> texts;
  std::set<DecimalValue> numbers;
  for (const auto& row : table.rows) {
    auto it = row.cells.find(column);
    // A row without the cell adds nothing; being empty does not count as a value.
    if (it == row.cells.end()) continue;
    if (it->second.number) {
      numbers.insert(*it->second.number);
    } else if (!it->second.footnotes.empty()) {
      // The references are written out in their order, such as "3:1 12:3 ". The same footnotes in
      // another order therefore count as a different value.
      std::string enc;
      for (const auto& f : it->second.footnotes)
        enc += std::to_string(f.column) + ":" + std::to_string(f.footnote) + " ";
      texts.insert(enc);
    } else {
      texts.insert(it->second.text);
    }
  }
  return texts.size() + numbers.size();
}

// Needs the rows in place, as the limits are on the different values a column really has and not
// on the number of rows.
void CheckCriteria(const TableSource& table) {
  for (const auto& c : table.criteria) {
    std::size_t n = DistinctValues(table, c.column);
    const ColumnSource* col = table.Column(c.column);
    // This also refuses a criterion in a table that has no rows at all. The column pointer is not
    // null, because ColumnByKey took the number from the table's own columns.
    if (n == 0)
      throw SourceError(c.place, "the criterion column \"" + col->key + "\" has no values");
    if (n > kMaxCriterionCodes) {
      throw SourceError(c.place, "the criterion column \"" + col->key + "\" has " +
                                     std::to_string(n) +
                                     " different values; at most 4095 fit a criterion");
    }
    // Operator 7 is the pick list, which has the tighter limit. A column with 300 different values
    // can be a criterion with another operator but not with this one.
    if (c.op == 7 && n > kMaxPickCodes) {
      throw SourceError(c.place, "the pick-list column \"" + col->key + "\" has " +
                                     std::to_string(n) +
                                     " different values; a pick list holds at most 255");
    }
  }
}

}  // namespace

// Cuts before converting: in code page 437 a character is one byte, so 40 bytes are 40 characters
// and no UTF-8 sequence is split. The dots appear only when something was left out.
std::string QuotedValue(const std::string& bytes) {
  constexpr std::size_t kShown = 40;
  std::string shown = Cp437ToSource(bytes.substr(0, kShown));
  return "\"" + shown + (bytes.size() > kShown ? "...\"" : "\"");
}

// The rules for a text kept in the string table. It must be given the code page 437 bytes, as both
// the length and the first byte are judged in stored form.
void CheckStringTableText(const std::string& text, const SourcePlace& place,
                          const std::string& what) {
  if (text.size() > kMaxTextBytes) {
    throw SourceError(place, what + " " + QuotedValue(text) + " is " + std::to_string(text.size()) +
                                 " bytes long; at most 255 fit");
  }
  // The cast matters where char is signed: there a byte of 0xF0 is negative and would never
  // compare as greater or equal. An empty text has no first byte to test.
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0xF0) {
    throw SourceError(place,
                      what + " " + QuotedValue(text) +
                          " begins with a byte 0xF0..0xFF, which marks a packed digit string");
  }
}

// The rules for texts stored compressed: list cells and the numbered texts. They share the length
// limit with the string table but forbid a backquote anywhere instead of certain first bytes.
void CheckCompressedText(const std::string& text, const SourcePlace& place,
                         const std::string& what) {
  if (text.size() > kMaxTextBytes) {
    throw SourceError(place, what + " " + QuotedValue(text) + " is " + std::to_string(text.size()) +
                                 " bytes long; at most 255 fit");
  }
  if (text.find('`') != std::string::npos) {
    throw SourceError(place, what + " " + QuotedValue(text) +
                                 " holds a backquote, which the decoder reads as a repeat mark");
  }
}

// Reads lines of the form NUMBER|TEXT, in any order, into a list where entry n - 1 is text n. The
// size is the highest number used, and numbers left out become empty texts: with only 1 and 4
// given, the list has four entries and the second and third are empty.
std::vector<NumberedText> ParseTextFile(const std::string& whole, const std::string& fileName) {
  const std::string text(WithoutByteOrderMark(whole));
  std::vector<NumberedText> texts;
  // The line each number was defined on, 0 while it is free. The text cannot serve as that sign,
  // because "5|" defines text 5 as empty.
  std::vector<int> lineOf;
  std::size_t i = 0;
  int line = 0;
  while (i < text.size()) {
    ++line;
    std::size_t eol = text.find('\n', i);
    std::string l = text.substr(i, eol == std::string::npos ? std::string::npos : eol - i);
    i = eol == std::string::npos ? text.size() : eol + 1;
    // Files with CR LF line ends are accepted; the carriage return would otherwise become part of
    // the text.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Blank lines and # lines are skipped after being counted, so reported line numbers stay those
    // of the file.
    if (l.empty() || l[0] == '#') continue;
    SourcePlace place{fileName, line};
    // Only the first bar divides the line; further bars belong to the text.
    auto bar = l.find('|');
    std::string number = l.substr(0, bar);
    // At most five digits are let through, so stoi below can neither fail nor overflow. The range
    // is then checked on the number itself.
    if (bar == std::string::npos || number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw SourceError(place, "the line \"" + l.substr(0, 40) + (l.size() > 40 ? "..." : "") +
                                   "\" is no text line: write NUMBER|TEXT");
    }
    int n = std::stoi(number);
    if (n < 1 || n > 65535)
      throw SourceError(place, "text number " + number + " is outside 1..65535");
    std::string problem;
    auto bytes = SourceToCp437(l.substr(bar + 1), &problem);
    if (!bytes)
      throw SourceError(place,
                        "text " + number + " \"" + l.substr(bar + 1) + "\" holds " + problem);
    CheckCompressedText(*bytes, place, "text " + number);
    // Both lists grow together, and before the reference to the slot is taken, because resizing
    // may move the entries.
    if (static_cast<int>(texts.size()) < n) {
      texts.resize(static_cast<std::size_t>(n));
      lineOf.resize(static_cast<std::size_t>(n), 0);
    }
    auto& slot = texts[static_cast<std::size_t>(n - 1)];
    if (lineOf[static_cast<std::size_t>(n - 1)] != 0) {
      throw SourceError(place, "text number " + number + " is used twice (first at line " +
                                   std::to_string(lineOf[static_cast<std::size_t>(n - 1)]) + ")");
    }
    lineOf[static_cast<std::size_t>(n - 1)] = line;
    slot.text = *bytes;
    slot.place = place;
  }
  // Only numbers that were never defined still lack a file name; they get the file as a whole, so
  // that an error about one can still be placed.
  for (auto& t : texts)
    if (t.place.file.empty()) t.place = {fileName, 0};
  return texts;
}

// Reads a PBM picture, plain (P1) or raw (P4), into one byte per pixel, row by row with 1 for set.
// The result always has 640 x 200 = 128000 entries; a shorter picture is refused.
std::vector<std::uint8_t> ParsePbm(const std::string& bytes, const std::string& fileName) {
  SourcePlace place{fileName, 1};
  std::size_t i = 0;
  // Skips white space and # comments, then returns the characters up to the next of either. At the
  // end of the data it returns an empty string, which fails the checks on the type and the size.
  auto token = [&]() {
    std::string t;
    while (i < bytes.size()) {
      char c = bytes[i];
      if (c == '#') {
        while (i < bytes.size() && bytes[i] != '\n') ++i;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else {
        break;
      }
    }
    while (i < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[i])) &&
           bytes[i] != '#')
      t += bytes[i++];
    return t;
  };
  std::string magic = token();
  if (magic != "P1" && magic != "P4")
    throw SourceError(place, "the picture is not a PBM file (P1 or P4)");
  std::string w = token(), h = token();
  // Compared as text, so only the plain spellings are taken; 0640 is refused.
  if (w != "640" || h != "200")
    throw SourceError(place, "the picture is " + w + " x " + h + "; it must be 640 x 200");
  std::vector<std::uint8_t> pixels;
  pixels.reserve(kSplashWidth * kSplashHeight);
  if (magic == "P4") {
    ++i;  // the single white-space character after the height
    // Eight pixels to a byte make 80 bytes a row and 16000 in all. Bytes after these are ignored.
    std::size_t need = kSplashWidth / 8 * kSplashHeight;
    if (bytes.size() < i + need) throw SourceError(place, "the picture data is incomplete");
    for (std::size_t k = 0; k < need; ++k) {
      auto b = static_cast<unsigned char>(bytes[i + k]);
      // The highest bit is the leftmost pixel, so 0xA0 gives 1, 0, 1 and five zeros.
      for (int bit = 7; bit >= 0; --bit)
        pixels.push_back(static_cast<std::uint8_t>((b >> bit) & 1));
    }
  } else {
    // The digits may stand with or without white space between them. Reading stops at the last
    // pixel needed, so what follows it is not looked at.
    while (pixels.size() < static_cast<std::size_t>(kSplashWidth * kSplashHeight) &&
           i < bytes.size()) {
      char c = bytes[i++];
      if (c == '0' || c == '1')
        pixels.push_back(static_cast<std::uint8_t>(c - '0'));
      else if (c == '#')
        while (i < bytes.size() && bytes[i] != '\n') ++i;
      else if (!std::isspace(static_cast<unsigned char>(c)))
        throw SourceError(place, "the picture holds a character other than 0 and 1");
    }
    if (pixels.size() < static_cast<std::size_t>(kSplashWidth * kSplashHeight))
      throw SourceError(place, "the picture data is incomplete");
  }
  return pixels;
}

// Reads the whole source tree, or throws the first SourceError it meets; no partly filled result
// is returned. File names in the result and in the errors are relative to the directory, and
// SourceError::Within can add it.
DatabaseSource ReadSourceTree(const std::string& directory) {
  fs::path dir(directory);
  DatabaseSource db;
  const std::string structureFile = "families.json";
  db.structurePlace = {structureFile, 0};
  json root =
      ParseJsonWithLines(ReadWholeFile(dir / structureFile, db.structurePlace), structureFile);
  JsonReader r{structureFile};
  if (!root.is_object())
    throw SourceError(db.structurePlace, "the structure must be a JSON object");
  r.OnlyKeys(root, {"banner", "splash", "families", "tables"}, "the structure");
  if (root.contains("banner")) {
    db.banner = r.Text(root, "banner", "the banner");
    // The size is in code page 437 bytes, since Text has already converted the banner.
    if (db.banner.size() > 1000 || db.banner.find('\x1A') != std::string::npos) {
      throw SourceError(r.At(root, "banner"),
                        "the banner is at most 1000 characters without \\x1A");
    }
  }
  // Read before the families wherever it stands in the JSON, because a family may list only tables
  // that are defined.
  if (root.contains("tables")) {
    if (!root["tables"].is_array())
      throw SourceError(r.At(root, "tables"), "tables must be a list");
    if (root["tables"].size() > kMaxTables) {
      throw SourceError(r.At(root, "tables"), "there are " + std::to_string(root["tables"].size()) +
                                                  " tables; at most 54 fit");
    }
    for (const auto& t : root["tables"]) {
      TableSource table = ReadTable(r, t);
      // Compared while the tables are still in source order, so "first" is the definition higher
      // up in the file.
      for (const auto& other : db.tables) {
        if (other.number == table.number) {
          throw SourceError(table.place, "table " + std::to_string(table.number) +
                                             " is defined twice (first at line " +
                                             std::to_string(other.place.line) + ")");
        }
      }
      db.tables.push_back(std::move(table));
    }
    // Establishes the ascending order that DatabaseSource promises; it also decides the order in
    // which the tables' CSV files are read and their errors found.
    std::sort(db.tables.begin(), db.tables.end(),
              [](const TableSource& a, const TableSource& b) { return a.number < b.number; });
  }
  if (root.contains("families")) {
    const json& fams = root["families"];
    if (!fams.is_array()) throw SourceError(r.At(root, "families"), "families must be a list");
    if (fams.size() > kMaxFamilies) {
      throw SourceError(r.At(root, "families"),
                        "there are " + std::to_string(fams.size()) + " families; at most 15 fit");
    }
    // Families keep the order of the source, because a family's number is its position, as the
    // screen checks count it. The order of the tables within a family is kept too.
    for (const auto& f : fams) {
      if (!f.is_object()) throw SourceError(r.At(root, "families"), "a family must be an object");
      r.OnlyKeys(f, {"name", "tables"}, "a family");
      FamilySource fam;
      fam.place = r.At(f);
      fam.name = r.Text(f, "name", "the family name");
      if (fam.name.size() > kMaxTextBytes)
        throw SourceError(fam.place, "the family name is longer than 255 bytes");
      if (f.contains("tables")) {
        const json& list = f["tables"];
        SourcePlace at = r.At(f, "tables");
        if (!list.is_array())
          throw SourceError(at, "a family's tables are a list of table numbers");
        if (list.size() > kMaxFamilyTables) {
          throw SourceError(
              at, "the family lists " + std::to_string(list.size()) + " tables; at most 42 fit");
        }
        for (const auto& n : list) {
          if (!n.is_number_integer()) throw SourceError(at, "a family's tables are table numbers");
          int t = n.get<int>();
          if (!db.Table(t))
            throw SourceError(
                at, "the family lists table " + std::to_string(t) + ", which is not defined");
          fam.tables.push_back(t);
        }
      }
      db.families.push_back(std::move(fam));
    }
  }
  // The order of these three calls matters: the cross references look into the sorted rows, and
  // the criteria count the values the rows hold.
  for (auto& table : db.tables) {
    ReadRows(dir, table);
    ReadCrossRefs(dir, table);
    CheckCriteria(table);
  }
  for (int kind : kAuthoredTextKinds) {
    std::string name = "texts/kind" + std::to_string(kind) + ".txt";
    // A text file may be absent. Its kind then has no entry in db.texts at all, so readers must
    // look it up with find.
    if (!fs::exists(dir / name)) continue;
    db.texts[kind] = ParseTextFile(ReadWholeFile(dir / name, {name, 0}), name);
  }
  // Without a splash member the pixel list stays empty, which is how the model says that there is
  // no picture.
  if (root.contains("splash")) {
    if (!root["splash"].is_string())
      throw SourceError(r.At(root, "splash"), "splash names a PBM file");
    std::string name = root["splash"].get<std::string>();
    db.splashPlace = {name, 0};
    db.splash = ParsePbm(ReadWholeFile(dir / name, db.splashPlace), name);
  }
  return db;
}

}  // namespace orvelt::dbbuild
