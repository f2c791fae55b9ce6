// Output forms shared by the query and export commands: displayed texts,
// aligned text tables, CSV, and whether colour may be used.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_string.h"
#include "text/text_rules.h"

namespace orvelt::query {

// A text as the screen shows it, in UTF-8: colour codes take no cell, "~"
// is a space, "^" ends the text; no trailing spaces.
std::string Displayed(const CountedString& text);
// TrimSpaces under the query layer's older name.
inline std::string Trim(std::string_view text) { return TrimSpaces(text); }
std::string Upper(const std::string& text);
// Code page 437 bytes of a UTF-8 text typed by the user ('?' for what the
// character set lacks).
CountedString ToCp437(const std::string& text);

enum class OutputFormat { kText, kJson, kCsv };

// Rows of text cells in one buffer, so that a long list costs no string per
// cell. Cells are added row by row; EndRow closes a row.
class CellRows {
 public:
  void Add(std::string_view cell) {
    text_.append(cell);
    ends_.push_back(text_.size());
  }
  void EndRow() { rowEnds_.push_back(ends_.size()); }
  // Room for this many rows and cells and bytes of text, so that a long
  // list is not copied as it grows.
  void Reserve(std::size_t rows, std::size_t cells, std::size_t bytes) {
    rowEnds_.reserve(rows);
    ends_.reserve(cells);
    text_.reserve(bytes);
  }
  std::size_t RowCount() const { return rowEnds_.size(); }
  // Cells of row r are First(r) to Last(r), exclusive.
  std::size_t First(std::size_t r) const { return r == 0 ? 0 : rowEnds_[r - 1]; }
  std::size_t Last(std::size_t r) const { return rowEnds_[r]; }
  std::string_view Cell(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> rowEnds_;
};

// Columns padded to their widest cell, two spaces apart; the first row is
// the heading, underlined with dashes when bold is not available.
void WriteAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                  bool terminal);
void WriteAligned(std::ostream& out, const CellRows& rows, bool terminal);
// CSV with CR LF line ends, through the compiler's writer, so that the
// compiler reads every list back as it was.
void WriteCsv(std::ostream& out, const std::vector<std::vector<std::string>>& rows);
void WriteCsv(std::ostream& out, const CellRows& rows);

// Colour and bold only on a terminal, and never when NO_COLOR is set.
bool UseColour(int fd);
// NO_COLOR set and not empty: the user wants no colours anywhere.
bool NoColourAsked();

// True when fd is a pipe whose reader has gone (`orvelt search X | head`):
// the output was not wanted any more, which is no failure.
bool ReaderGone(int fd);
// Standard output takes nothing more: a write to it failed, or its reader
// has gone. A command that reads on stops here; the command line then
// tells a reader gone (quiet) from a failed write (an error).
bool OutputGone();

}  // namespace orvelt::query
