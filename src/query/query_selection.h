// The selection guide's criteria run for a query: the devices of a table
// that pass a list of 'COLUMN OP VALUE' criteria in the guide's order, and
// for each pick-one criterion how many devices each value would leave.
// Shared by `orvelt select` and the web server. Call inside QueryDatabase::Run.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "query/json_writer.h"
#include "query/query_database.h"
#include "query/query_output.h"

namespace orvelt::query {

// Tables this small are listed whole and take no criteria.
inline constexpr int kGuideAllRows = 16;

struct Selection {
  std::vector<int> rows;  // the devices listed, in the guide's order
  // Why the criteria cannot be applied (rows is then empty); noTable when
  // the table is not in the database.
  std::string problem;
  bool noTable = false;
};

Selection SelectDevices(QueryDatabase& db, int table, const std::vector<std::string>& wheres);

// The rows as `select --json` lists them (table, row, partNumber, fields),
// written straight as JSON text, and as cells: a heading of field labels,
// then a line per row; no rows, no lines. Both build each field's text once
// per code, for long selections.
void WriteSelectedRecords(JsonOut& out, QueryDatabase& db, int table, const std::vector<int>& rows);
CellRows SelectedCells(QueryDatabase& db, int table, const std::vector<int>& rows);

// The table's criteria with, for each pick-one criterion, every value and the
// devices it leaves under the other criteria; "devices" is the count under
// all of them. An empty object with problem set when the criteria are bad.
nlohmann::json FacetRecords(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                            std::string& problem, bool& noTable);

}  // namespace orvelt::query
