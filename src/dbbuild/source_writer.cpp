/*
 * Turns a decoded database back into readable form in two shapes that share the same JSON
 * builders: a tree of files from WriteSourceTree and a single JSON string from DumpJson. The tree
 * first gets column keys derived from headings, then table files, families.json, numbered texts
 * and the picture; it stops at the first file that fails and leaves earlier ones in place. The
 * dump keeps the keys it was given and holds rows and cross references inline.
 */
#include "dbbuild/source_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "dbbuild/cp437.h"
#include "dbbuild/csv.h"

namespace orvelt::dbbuild {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

std::string U(const std::string& cp437) { return Cp437ToSource(cp437); }

std::string TableFile(const char* folder, int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s/t%02d.csv", folder, number);
  return buf;
}

// The error code overload keeps a failed directory creation from throwing; the failure then shows
// when the stream cannot open. A failed stream stays failed, so the one test after flush covers
// opening, writing and flushing.
bool WriteText(const fs::path& path, const std::string& text, std::string* problem) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    *problem = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

// Besides having no titles, rows, notes or lists, a blank table must have exactly 3 columns and a
// part width that is absent or 0.
bool BlankTable(const TableSource& t) {
  return t.title.empty() && t.titleGrid[0].empty() && t.titleGrid[1].empty() && t.rows.empty() &&
         t.crossRefs.empty() && t.footnotes.empty() && t.display.empty() && t.criteria.empty() &&
         t.ColumnCount() == 3 && t.partChars.value_or(0) == 0;
}

const char* KindName(ColumnKind k) {
  switch (k) {
    case ColumnKind::kText:
      return "text";
    case ColumnKind::kList:
      return "list";
    case ColumnKind::kNumber:
      return "number";
    case ColumnKind::kFootnotes:
      return "footnotes";
  }
  return "text";
}

std::string KeyOf(const TableSource& t, int column) {
  const ColumnSource* c = t.Column(column);
  return c ? c->key : std::to_string(column);
}

// Keys a maintainer recognises ("vceo_v" for "Vceo (V)"), unique in their
// table, for the columns that have headings.
DatabaseSource WithKeysFromHeadings(DatabaseSource s) {
  for (auto& t : s.tables) {
    // The CSV heading starts with "part", so no new key may take that name. Keys of columns below
    // 10 are reserved before any key is made, because those columns keep theirs wherever they
    // stand in the list.
    std::set<std::string> used{"part"};
    for (const auto& c : t.columns) {
      if (c.column < 10) used.insert(c.key);
    }
    for (auto& c : t.columns) {
      if (c.column < 10) continue;
      const std::string title =
          c.heading[0].empty() ? c.heading[1] + " " + c.heading[2] : c.heading[0];
      std::string key = IdentifierFrom(title, c.column);
      // A repeated heading gets its column number: if columns 12 and 13 both give "vceo_v", the
      // second becomes "vceo_v_13". Should that be taken too, the column keeps the key it came
      // with.
      if (used.count(key)) key += "_" + std::to_string(c.column);
      if (!used.count(key)) c.key = key;
      used.insert(c.key);
    }
  }
  return s;
}

// Column 3 is the default and goes without a prefix; footnotes 1 to 26 become letters and higher
// ones stay numbers. Footnote 1 in column 3, 2 in column 12 and 27 in column 3 give "a 12:b 27".
std::string FootnoteText(const TableSource& t, const std::vector<FootnoteRef>& refs) {
  std::string s;
  for (const auto& f : refs) {
    if (!s.empty()) s += ' ';
    if (f.column != 3) s += std::to_string(f.column) + ":";
    s += f.footnote <= 26 ? std::string(1, static_cast<char>('a' + f.footnote - 1))
                          : std::to_string(f.footnote);
  }
  return s;
}

std::string CellSource(const TableSource& t, const Cell& c) {
  if (c.number) return DecimalSourceText(*c.number);
  if (!c.footnotes.empty()) return FootnoteText(t, c.footnotes);
  return U(c.text);
}

ordered_json TableJson(const TableSource& t, bool forSources) {
  ordered_json j;
  j["number"] = t.number;
  if (!t.title.empty()) j["title"] = U(t.title);
  if (!t.titleGrid[0].empty() || !t.titleGrid[1].empty())
    j["title_grid"] = {U(t.titleGrid[0]), U(t.titleGrid[1])};
  // DumpJson adds the rows themselves instead of file names. The crossrefs name has the same
  // condition as the writing of that file, so the two must change together.
  if (forSources) {
    j["rows"] = TableFile("rows", t.number);
    if (!t.crossRefs.empty()) j["crossrefs"] = TableFile("xref", t.number);
  }
  j["part_format"] = {{"chars", t.partChars.value_or(0)}};
  ordered_json columns = ordered_json::array();
  for (const auto& c : t.columns) {
    ordered_json col;
    col["column"] = c.column;
    col["key"] = c.key;
    col["kind"] = KindName(c.kind);
    if (c.column >= 10) col["heading"] = {U(c.heading[0]), U(c.heading[1]), U(c.heading[2])};
    col["format"] = {{"chars", c.chars.value_or(0)}, {"decimals", c.decimals.value_or(0)}};
    columns.push_back(col);
  }
  j["columns"] = columns;
  ordered_json display = ordered_json::array();
  for (const auto& d : t.display) {
    if (d.hidden)
      display.push_back({{"key", KeyOf(t, d.column)}, {"hidden", true}});
    else
      display.push_back(KeyOf(t, d.column));
  }
  j["display"] = display;
  ordered_json criteria = ordered_json::array();
  for (const auto& c : t.criteria)
    criteria.push_back({{"key", KeyOf(t, c.column)}, {"operator", c.op}});
  j["criteria"] = criteria;
  ordered_json notes = ordered_json::array();
  for (const auto& f : t.footnotes) notes.push_back(U(f));
  j["footnotes"] = notes;
  return j;
}

ordered_json FamiliesJson(const DatabaseSource& s) {
  ordered_json families = ordered_json::array();
  for (const auto& f : s.families) families.push_back({{"name", U(f.name)}, {"tables", f.tables}});
  return families;
}

// Words are compared as stored, before conversion. A pin or electrical word outside the known ones
// gives an empty string, which DumpJson leaves out, while a remark is its own statement: "Low
// noise" becomes "Low noise.".
std::string Statement(int kind, const std::string& w) {
  if (w.empty()) return "";
  if (kind == 1) {
    if (w == "Yes") return "Pin-to-pin compatible.";
    if (w == "No") return "Not pin-to-pin compatible.";
    if (w == "*") return "Primary pins compatible; secondary pins not.";
    return "";
  }
  if (kind == 2) {
    if (w == "I") return "Electrically identical.";
    if (w == "FE") return "Functional equivalent.";
    if (w == "E") return "Meets all competitors specs; exceeds several.";
    return "";
  }
  return w + ".";
}

}  // namespace

bool WriteSourceTree(const DatabaseSource& source, const std::string& directory,
                     std::string* problem) {
  const DatabaseSource s = WithKeysFromHeadings(source);
  fs::path dir(directory);
  ordered_json root;
  if (!s.banner.empty()) root["banner"] = U(s.banner);
  if (!s.splash.empty()) root["splash"] = "splash.pbm";
  root["families"] = FamiliesJson(s);
  ordered_json tables = ordered_json::array();
  // The last table's number is taken as the highest, so the list must be in ascending order. That
  // table is written even when blank, which keeps the highest number in the tree.
  int highest = s.tables.empty() ? 0 : s.tables.back().number;
  for (const auto& t : s.tables) {
    bool listed = false;
    for (const auto& f : s.families)
      for (int n : f.tables) listed = listed || n == t.number;
    if (BlankTable(t) && !listed && t.number != highest) continue;
    tables.push_back(TableJson(t, true));

    std::vector<std::string> heading{"part"};
    for (const auto& c : t.columns) heading.push_back(c.key);
    std::string rows = CsvLine(heading, "\n");
    for (const auto& r : t.rows) {
      std::vector<std::string> fields{U(r.part)};
      for (const auto& c : t.columns) {
        // A cell the row lacks still gets an empty field; without it later values would slide
        // under the wrong heading.
        auto it = r.cells.find(c.column);
        fields.push_back(it != r.cells.end() ? CellSource(t, it->second) : std::string());
      }
      rows += CsvLine(fields, "\n");
    }
    if (!WriteText(dir / TableFile("rows", t.number), rows, problem)) return false;
    if (!t.crossRefs.empty()) {
      std::string x =
          CsvLine({"competitor", "replacement", "link", "pin", "electrical", "remark"}, "\n");
      for (const auto& e : t.crossRefs) {
        x += CsvLine({U(e.competitor), U(e.replacement), std::to_string(e.link), U(e.pin),
                      U(e.electrical), U(e.remark)},
                     "\n");
      }
      if (!WriteText(dir / TableFile("xref", t.number), x, problem)) return false;
    }
  }
  root["tables"] = tables;
  if (!WriteText(dir / "families.json", root.dump(2) + "\n", problem)) return false;

  for (const auto& [kind, texts] : s.texts) {
    std::string out = "# Texts of kind " + std::to_string(kind) + ": NUMBER|TEXT\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Numbers come from the position, so skipping empty texts leaves gaps but shifts nothing.
      // The last one is written even when empty, to keep the length: "A", "", "C", "" gives 1|A,
      // 3|C and 4|.
      if (texts[i].text.empty() && i + 1 != texts.size()) continue;
      out += std::to_string(i + 1) + "|" + U(texts[i].text) + "\n";
    }
    if (!WriteText(dir / ("texts/kind" + std::to_string(kind) + ".txt"), out, problem))
      return false;
  }
  if (!s.splash.empty()) {
    // The header is fixed at 640 by 200, so the picture must hold 128000 pixels, one element each.
    // The first of eight pixels goes into the highest bit: 1,0,0,0,0,0,0,1 gives 0x81. As 640
    // divides by 8, rows need no padding bits.
    std::string pbm = "P4\n640 200\n";
    for (std::size_t i = 0; i < s.splash.size(); i += 8) {
      unsigned char b = 0;
      for (std::size_t k = 0; k < 8; ++k)
        if (i + k < s.splash.size() && s.splash[i + k])
          b = static_cast<unsigned char>(b | (0x80 >> k));
      pbm += static_cast<char>(b);
    }
    if (!WriteText(dir / "splash.pbm", pbm, problem)) return false;
  }
  return true;
}

std::string DumpJson(const DecodedDatabase& db) {
  const DatabaseSource& s = db.source;
  ordered_json root;
  root["families"] = FamiliesJson(s);
  ordered_json tables = ordered_json::array();
  std::size_t devices = 0, crossRefs = 0;
  for (const auto& t : s.tables) {
    ordered_json j = TableJson(t, false);
    ordered_json rows = ordered_json::array();
    for (const auto& r : t.rows) {
      ordered_json row;
      row["part"] = U(r.part);
      ordered_json cells = ordered_json::object();
      for (const auto& [column, cell] : r.cells) {
        // Same precedence as CellSource, but a text loses its outer spaces. The 9 only has to be
        // above 0, which is what makes DecimalShownText include the fraction.
        std::string shown = cell.number               ? DecimalShownText(*cell.number, 9)
                            : !cell.footnotes.empty() ? FootnoteText(t, cell.footnotes)
                                                      : U(TrimSpaces(cell.text));
        // Decimal values already carry their zero, so this concerns texts: ".5" is shown as "0.5".
        if (!shown.empty() && shown[0] == '.') shown = "0" + shown;
        cells[KeyOf(t, column)] = shown;
      }
      row["cells"] = cells;
      rows.push_back(row);
    }
    devices += t.rows.size();
    j["rows"] = rows;
    ordered_json xrefs = ordered_json::array();
    for (const auto& x : t.crossRefs) {
      ordered_json e;
      e["competitor"] = U(x.competitor);
      e["replacement"] = U(x.replacement);
      e["link"] = x.link;
      e["pin"] = U(x.pin);
      e["electrical"] = U(x.electrical);
      e["remark"] = U(x.remark);
      ordered_json statements = ordered_json::array();
      for (int k = 1; k <= 3; ++k) {
        // Conversion waits until the sentence is built, because a remark's own bytes are part of
        // it. "Yes" with "FE" and no remark gives two statements.
        std::string st = Statement(k, k == 1 ? x.pin : k == 2 ? x.electrical : x.remark);
        if (!st.empty()) statements.push_back(U(st));
      }
      e["statements"] = statements;
      xrefs.push_back(e);
    }
    crossRefs += t.crossRefs.size();
    j["crossrefs"] = xrefs;
    tables.push_back(j);
  }
  root["tables"] = tables;
  ordered_json texts = ordered_json::object();
  for (const auto& [kind, list] : s.texts) {
    ordered_json k = ordered_json::object();
    // Empty texts are left out even at the end, so unlike the source tree this does not show how
    // long the list is.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i].text.empty()) k[std::to_string(i + 1)] = U(list[i].text);
    texts[std::to_string(kind)] = k;
  }
  root["texts"] = texts;
  ordered_json words = ordered_json::array();
  for (const auto& w : db.words) words.push_back(U(w));
  root["words"] = words;
  root["summary"] = {
      {"tables", s.tables.size()}, {"devices", devices}, {"cross_references", crossRefs}};
  return root.dump(2) + "\n";
}

}  // namespace orvelt::dbbuild
