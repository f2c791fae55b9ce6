// The selection guide's criteria run for a query: the devices of a table
// that pass a list of 'COLUMN OP VALUE' criteria in the guide's order (all of
// them; a pick of several values passes any of its values), and
// for each pick-one criterion how many devices each value would leave.
// Shared by `orvelt select` and the web server. Call inside QueryDatabase::Run.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/json_writer.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/record_fields.h"

namespace orvelt::query {

// Tables this small are listed whole and take no criteria.
inline constexpr int kGuideAllRows = 16;

// A criterion that cannot be applied: which (its index in the list and its
// text as given) and what is wrong with it, for each front end to word in
// its own syntax.
struct CriterionProblem {
  std::size_t index = 0;
  std::string criterion;
  std::string what;
};
// A pick-list criterion's value: one value of the list, or several joined by
// commas ("TO-92, SOT-23"), any of which passes. A value that holds a comma
// itself is still one: at each place the longest run of pieces that names a
// value is taken. Pieces come trimmed, empty ones left out; a piece that
// names no value is returned as it stands, for its problem.
inline constexpr std::size_t kMaxPickValues = 256;
std::vector<std::string> SplitPickValues(const std::string& value,
                                         const std::function<bool(std::string_view)>& isValue);

// The command line's words: "--where 'CRITERION': WHAT".
std::string CommandLineWords(const CriterionProblem& problem);

struct Selection {
  std::vector<int> rows;  // the devices listed, in the guide's order
  // Why the criteria cannot be applied (rows is then empty); noTable when
  // the table is not in the database.
  std::string problem;
  bool noTable = false;
  // When the problem is one criterion's, that criterion.
  std::optional<CriterionProblem> criterionProblem;
  // The criteria applied, as "COLUMN OP VALUE" with the column's name.
  std::vector<std::string> applied;
  // With leaveOutBad: each criterion that could not be applied.
  std::vector<CriterionProblem> leftOut;
};

// An at-most or at-least criterion on a column of numbers compares numbers
// (any such column takes both, the value typed with a unit or SI prefix);
// the others compare the guide's codes. leaveOutBad: a criterion that cannot
// be applied is left out instead of ending the selection.
Selection SelectDevices(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                        bool leaveOutBad = false);

// A device of a selection, as `select` and the API's rows list it.
struct SelectedRow {
  int table = 0;
  int row = 0;
  std::string partNumber;
  RowFieldReader* fields = nullptr;  // started on row
};
std::span<const Field<SelectedRow>> SelectedRowFields();

// The rows through their fields, written straight as JSON text, and as
// cells: a heading (each of the row's fields a column), then a line per
// row; no rows, no lines. Both build each field's text once per code, for
// long selections.
void WriteSelectedRecords(JsonOut& out, QueryDatabase& db, int table, const std::vector<int>& rows);
CellRows SelectedCells(QueryDatabase& db, int table, const std::vector<int>& rows);

// The table's criteria with, for each pick-one criterion, every value and the
// devices it leaves under the other criteria; "devices" is the count under
// all of them. An empty object with problem set when the criteria are bad.
// A column of the current table most of whose values read as numbers: the
// columns that take at-least and at-most as numbers.
bool IsNumberValuedColumn(QueryDatabase& db, int column);
// The number of each code of such a column (NaN for a code that shows none,
// index 0 "no value"); empty for a column that is not one.
std::vector<double> ColumnNumbers(QueryDatabase& db, int column);
// The current table's columns that take a minimum and a maximum, in the
// order the table page lists their ranges.
std::vector<int> NumberColumns(QueryDatabase& db);
// A criteria operator's class as typed: "<=", ">=", "=" or "!=".
std::string CriterionSymbol(int op);
inline constexpr int kPickOperator = 7;

// "numbers": the columns of numbers, each with its unit and range.
nlohmann::json FacetRecords(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                            std::string& problem, bool& noTable, bool leaveOutBad = false,
                            std::optional<CriterionProblem>* criterionProblem = nullptr);

}  // namespace orvelt::query
