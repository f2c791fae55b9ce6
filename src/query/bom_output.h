// The answered bill of materials in its four forms: CSV, JSON, an aligned
// table for a terminal, and an XLSX workbook. Each writes a line as it is
// answered; the aligned table holds its first lines only, to set its widths.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "query/bom_answer.h"
#include "query/bom_input.h"
#include "query/part_record.h"

namespace orvelt::query {

enum class BomFormat { kCsv, kJson, kText, kXlsx };

class BomWriter {
 public:
  virtual ~BomWriter() = default;
  // False once something could not be written; Problem() then says why.
  virtual bool Begin(const BomInput& input) = 0;
  virtual bool Write(const BomLine& line, const BomLineAnswer& answer) = 0;
  virtual bool Finish(const BomSummary& summary) = 0;
  const std::string& Problem() const { return problem_; }

 protected:
  std::string problem_;
};

// The columns after the input's own: the record's (RecordColumns), then
// the decision's.
const std::vector<std::string>& BomColumnKeys();
// The same in plain words, for the workbook and the page.
const std::vector<std::string>& BomColumnHeadings();
// A line's cells for them; numbers in the C locale ("1.14").
void BomCells(const BomLineAnswer& answer, std::vector<std::string>& cells);

// A text cell a spreadsheet would take for a formula (= + - @, tab, CR at
// its start) gets a ' in front; a plain number such as -12 stays itself.
std::string SpreadsheetSafe(const std::string& cell);

struct BomCsvDialect {
  char delimiter = ',';
  bool decimalComma = false;
  bool byteOrderMark = false;
  bool spreadsheetSafe = true;  // see SpreadsheetSafe
};
// The input's dialect, for an answer that opens as the input did.
BomCsvDialect DialectOf(const BomInput& input);

// CSV, JSON and text go to out; XLSX to the file at path. withSummary:
// JSON as {"lines": [...], "summary": {...}} instead of the array alone.
std::unique_ptr<BomWriter> MakeCsvWriter(std::ostream& out, const BomCsvDialect& dialect);
std::unique_ptr<BomWriter> MakeStreamWriter(BomFormat format, std::ostream& out, bool terminal,
                                            bool withSummary = false);
std::unique_ptr<BomWriter> MakeXlsxWriter(const std::string& path);

nlohmann::json SummaryJson(const BomSummary& summary);

// A plain workbook of one sheet, for other tables than a BOM's: each cell a
// number or a text, the first boldRows rows bold, the last bold row frozen
// and filtered as the heading. Written to path with the same library and
// read back as the BOM's workbook is; the problem, or empty.
struct SheetCell {
  bool number = false;
  double value = 0;
  std::string text;
};
std::string WritePlainWorkbook(const std::string& path, const std::string& sheetName,
                               const std::vector<std::vector<SheetCell>>& rows,
                               std::size_t boldRows);

}  // namespace orvelt::query
