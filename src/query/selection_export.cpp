/*
 * Lays selected devices out as a grid of number and text cells, then turns that grid into CSV text
 * or workbook bytes. ExportRows fills the headings and rows and leaves the about lines to its
 * caller; both writers put those lines first. Headings and cells are built in separate loops that
 * must agree on the column order: part number, notes, then the other fields shown.
 */
#include "query/selection_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dbbuild/csv.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "query/typed_records.h"

namespace orvelt::query {

namespace {

// The shortest text that reads back as the same number.
std::string NumberText(double v) {
  // Seventeen digits always bring a double back, so the loop ends with a true text. 1234567 fails
  // at six digits (1.23457e+06) and passes at seven.
  char buffer[32];
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    if (std::strtod(buffer, nullptr) == v) break;
  }
  return buffer;
}

SheetCell Text(std::string text) { return {false, 0, std::move(text)}; }

}  // namespace

SelectionExport ExportRows(QueryDatabase& db, int table, const std::vector<int>& rows,
                           const std::vector<bool>& fields) {
  SelectionExport sheet;
  // Comes first because the schema and the reader take no table and work on the current one.
  db.Table().SelectTable(table);
  const std::vector<TypedField> schema = FieldSchema(db);
  RowFieldReader reader(db);
  reader.Prefetch(rows);
  auto shown = [&](std::size_t i) {
    // A list shorter than the schema hides the rest: {true, false, true} on five fields shows the
    // fields 0 and 2.
    return i == 0 || fields.empty() || (i < fields.size() && fields[i]);
  };
  for (std::size_t i = 0; i < schema.size(); ++i) {
    if (!shown(i)) continue;
    sheet.headings.push_back(reader.Labels()[i]);
    if (i == 0) sheet.headings.emplace_back("Notes");
  }
  std::vector<std::string> marks;
  for (int row : rows) {
    reader.StartRow(row);
    std::vector<SheetCell> cells;
    std::string notes;
    // Hidden fields are read too, since their footnote marks still belong in the notes; that is
    // why the shown test comes after the marks. The part number's letters stand bare and others
    // follow their label, as in "A; Vceo (V): B".
    for (std::size_t i = 0; i < schema.size(); ++i) {
      const std::string letters = Displayed(db.Cells().FootnoteMarks(reader.Columns()[i]));
      const nlohmann::json v = TypedValue(schema[i], reader.Value(i), letters, marks);
      if (!marks.empty()) {
        std::string joined;
        for (const std::string& m : marks) joined += m;
        notes += (notes.empty() ? "" : "; ") + (i == 0 ? joined : schema[i].label + ": " + joined);
      }
      if (!shown(i)) continue;
      if (v.is_number())
        cells.push_back({true, v.get<double>(), NumberText(v.get<double>())});
      else
        cells.push_back(Text(v.is_string() ? v.get<std::string>() : std::string()));
      if (i == 0) cells.push_back(Text({}));  // the notes, once all are read
    }
    // Fills the place kept behind the part number; only a table without fields has no such cell.
    if (cells.size() > 1) cells[1] = Text(notes);
    sheet.rows.push_back(std::move(cells));
  }
  return sheet;
}

std::string SelectionCsv(const SelectionExport& sheet) {
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += ',';
      out += dbbuild::CsvQuote(cells[i]);
    }
    out += "\r\n";
  };
  for (const auto& [name, value] : sheet.about)
    line({SpreadsheetSafe(name), SpreadsheetSafe(value)});
  out += "\r\n";
  std::vector<std::string> cells;
  for (const std::string& h : sheet.headings) cells.push_back(SpreadsheetSafe(h));
  line(cells);
  for (const auto& row : sheet.rows) {
    cells.clear();
    // A number's text skips SpreadsheetSafe, so -55 goes out unchanged.
    for (const SheetCell& c : row) cells.push_back(c.number ? c.text : SpreadsheetSafe(c.text));
    line(cells);
  }
  return out;
}

bool SelectionXlsx(const SelectionExport& sheet, std::string& bytes, std::string& problem) {
  std::vector<std::vector<SheetCell>> rows;
  // At most 15 digits pass as a count, which a double holds exactly and stod can take without
  // throwing.
  for (const auto& [name, value] : sheet.about) {
    // A count is a number too.
    const bool count = !value.empty() && value.size() < 16 &&
                       value.find_first_not_of("0123456789") == std::string::npos;
    rows.push_back({Text(name), count ? SheetCell{true, std::stod(value), value} : Text(value)});
  }
  std::vector<SheetCell> heading;
  for (const std::string& h : sheet.headings) heading.push_back(Text(h));
  rows.push_back(std::move(heading));
  // Counted before the devices are added, so the about lines and the heading are the bold ones.
  const std::size_t boldRows = rows.size();
  rows.insert(rows.end(), sheet.rows.begin(), sheet.rows.end());
  // The library writes a file: a private one, removed when read.
  const char* dir = std::getenv("TMPDIR");
  std::string path =
      std::string(dir != nullptr && *dir != '\0' ? dir : P_tmpdir) + "/orvelt-export-XXXXXX";
  // mkstemp writes the name it chose over the X's in path, which the later steps then use.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    problem = std::string("cannot make a scratch file for the workbook: ") + std::strerror(errno);
    return false;
  }
  close(fd);
  problem = WritePlainWorkbook(path, "Devices", rows, boldRows);
  if (problem.empty()) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that did not open is neither good nor at its end.
    if (!in.good() && !in.eof()) problem = "cannot read the workbook back";
  }
  // Reached whether the workbook was written or not, so neither case leaves the scratch file
  // behind.
  unlink(path.c_str());
  return problem.empty();
}

}  // namespace orvelt::query
