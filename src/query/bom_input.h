// A bill of materials as spreadsheets, EDA tools and ERP systems save it:
// CSV (comma, semicolon, tab or bar; quoted fields; a byte-order mark; CR
// LF; UTF-8, Windows-1252 or UTF-16 text), an .xlsx or .ods workbook, or a
// plain list of numbers, one a line.
//
// The header row is found among the first lines (a title block above it is
// skipped), and the part-number column is chosen by what its values are
// (how many the index answers exactly) as well as by its name. The input is
// read through once to check it, so that a bad line stops the command before
// anything is written; standard input and workbooks are kept in a temporary
// file for that, never in memory.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvelt::query {

inline constexpr std::size_t kMaxBomLines = 500000;  // lines answered
inline constexpr std::size_t kMaxBomField = 255;     // characters
inline constexpr int kHeaderSearchLines = 30;

struct BomLine {
  int line = 0;  // where the record starts in the file (a workbook's row), from 1
  std::vector<std::string> fields;  // in UTF-8
};

struct BomReadOptions {
  std::string column;  // --column: a header's name or a number from 1; "" to choose
  std::string sheet;   // --sheet: a sheet's name or number from 1; "" for the best
  // Whether the index answers a number exactly: scores the columns. Empty:
  // the column is chosen by its name alone.
  std::function<bool(const std::string&)> exact;
  // How messages name the column and sheet given: empty for the command's
  // --column and --sheet, else the asker's own ("Part-number column",
  // "parameter 'column'"). columnHint: how to name the column, when the
  // file's names do not; empty for the command's or the form field's words.
  std::string columnField, sheetField, columnHint;
  // Lines answered at most; more is refused (TooManyLines()).
  std::size_t maxLines = kMaxBomLines;
};

struct BomSkipped {
  int line = 0;
  std::string why;  // "above the header", "blank", "a total"
};

// Column roles found by the header's names; npos where there is none.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
struct BomColumns {
  std::size_t part = 0;                // the chosen part-number column
  std::vector<std::size_t> fallbacks;  // other part-number columns, tried in order
  std::size_t quantity = kNoColumn;
  std::size_t designators = kNoColumn;
  std::size_t fit = kNoColumn;  // DNP / populate / fitted
  bool fitMeansFitted =
      false;  // "Fitted"/"Populate": No means not placed; "DNP": Yes means not placed
  std::size_t package = kNoColumn;
  std::size_t price = kNoColumn;
};

class BomInput {
 public:
  BomInput();
  ~BomInput();
  BomInput(const BomInput&) = delete;
  BomInput& operator=(const BomInput&) = delete;

  // path: a file, or "-" / "" for standard input. False with Error()
  // naming the file and line.
  bool Open(const std::string& path, const BomReadOptions& options);
  bool Open(const std::string& path, const std::string& column);
  // The bytes of a file sent over HTTP; name stands for it in messages.
  bool OpenBytes(const std::string& bytes, const std::string& name, const BomReadOptions& options);
  const std::string& Error() const { return error_; }
  // Whether Open refused the input for having more than maxLines lines.
  bool TooManyLines() const { return tooManyLines_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The header's names; a plain list gets one, "part_number".
  const std::vector<std::string>& Headers() const { return headers_; }
  bool PlainList() const { return plainList_; }
  std::size_t PartColumn() const { return columns_.part; }
  const BomColumns& Columns() const { return columns_; }
  // Lines that will be answered.
  std::size_t LineCount() const { return records_; }
  const std::string& Name() const { return name_; }

  // Where the lines were found and why the column: for the summary.
  const std::string& Sheet() const { return sheet_; }  // "" for CSV
  const std::string& Kind() const { return kind_; }    // "csv", "xlsx", "ods", "list"
  int HeaderLine() const { return headerLine_; }       // 0 for a plain list
  const std::string& ColumnReason() const { return columnReason_; }
  const std::vector<BomSkipped>& Skipped() const { return skipped_; }  // the first ones
  std::size_t SkippedCount() const { return skippedCount_; }
  // The CSV dialect, for an answer that opens as the input did.
  char Delimiter() const { return delimiter_ == 0 ? ',' : delimiter_; }
  bool ByteOrderMark() const { return byteOrderMark_; }
  bool DecimalComma() const { return decimalComma_; }

  // The next line to answer, in order (title, blank and total lines are
  // passed over); false at the end.
  bool Next(BomLine& line);

 private:
  class Scanner;
  struct Probe;
  bool Start(std::FILE* file, bool own, const BomReadOptions& options);
  bool OpenWorkbook(std::string bytes, const BomReadOptions& options);
  bool Check(const BomReadOptions& options);
  bool Fail(int line, const std::string& problem);
  bool FindHeader(const std::vector<BomLine>& first, const std::string& column);
  bool FindColumn(const std::string& column, const std::vector<BomLine>& sample,
                  const BomReadOptions& options);
  void FindRoles();
  // Why a line after the header is not answered; nullptr when it is.
  const char* SkipReason(const BomLine& line) const;
  void Rewind();
  void ResetState();

  std::string name_;
  std::string error_;
  std::vector<std::string> warnings_;
  std::FILE* file_ = nullptr;
  bool ownFile_ = false;
  bool utf8_ = true;
  char delimiter_ = 0;  // 0: one field a line
  bool plainList_ = false;
  bool byteOrderMark_ = false;
  bool decimalComma_ = false;
  std::size_t padTo_ = 0;  // a workbook's rows are padded to its widest
  std::vector<std::string> headers_;
  BomColumns columns_;
  std::size_t records_ = 0;
  bool tooManyLines_ = false;
  int headerLine_ = 0;
  std::string sheet_;
  std::string kind_ = "csv";
  std::string columnReason_;
  std::size_t exactHits_ = 0;  // of the chosen column, in the sample
  std::vector<BomSkipped> skipped_;
  std::size_t skippedCount_ = 0;
  std::unique_ptr<Scanner> scanner_;
};

// Whether a header names a part-number column: 2 for the plain names (part
// number, P/N, MPN, manufacturer part number, and their German, French,
// Spanish, Italian and Japanese forms, also numbered: "MPN2"), 1 for the
// ones that often mean something else (item, type, part, device), else 0.
int PartHeaderStrength(const std::string& header);

// "Q1,Q2,R3-R6" -> 6; 0 when the text lists none.
std::size_t DesignatorCount(const std::string& text);

// A cell holding alternates ("2N2222 / PN2222", "A, B") as its numbers in
// order; one number stays itself.
std::vector<std::string> Alternates(const std::string& cell);

}  // namespace orvelt::query
