// A selection of devices as a spreadsheet: a few lines naming what it is
// (table, criteria, database edition, count), then a heading and a line per
// device. Number fields are numbers; footnote letters stand apart in a
// Notes column, so that no number cell carries a letter. Shared by every
// front end that exports a selection. Call ExportRows inside QueryDatabase::Run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "query/bom_output.h"
#include "query/query_database.h"

namespace orvelt::query {

struct SelectionExport {
  std::vector<std::pair<std::string, std::string>> about;  // ("Criteria", "...")
  std::vector<std::string> headings;
  std::vector<std::vector<SheetCell>> rows;
};

// The rows of table in the order given; fields: the page's fields by index
// (0, the part number, always), empty for all of them.
SelectionExport ExportRows(QueryDatabase& db, int table, const std::vector<int>& rows,
                           const std::vector<bool>& fields);

// CSV (RFC 4180, UTF-8, CR LF): the about lines as "NAME,VALUE", an empty
// line, then the table. Text cells a spreadsheet would take for a formula
// are made safe (SpreadsheetSafe); numbers are written in the C locale.
std::string SelectionCsv(const SelectionExport& sheet);
// The same as an XLSX workbook's bytes; false with problem set when it could
// not be made.
bool SelectionXlsx(const SelectionExport& sheet, std::string& bytes, std::string& problem);

}  // namespace orvelt::query
