// A bill of materials as spreadsheets and ERP systems save it: CSV with a
// header row (comma, semicolon or tab, quoted fields, a byte-order mark,
// CR LF, Windows-1252 text), or a plain list of numbers, one a line.
// The input is read through once to check it, so that a bad line stops the
// command before anything is written; standard input is kept in a temporary
// file for that, never in memory.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvelt::query {

inline constexpr std::size_t kMaxBomLines = 500000;
inline constexpr std::size_t kMaxBomField = 255;  // characters

struct BomLine {
  int line = 0;  // where the record starts in the file, from 1
  std::vector<std::string> fields;  // in UTF-8
};

class BomInput {
 public:
  BomInput();
  ~BomInput();
  BomInput(const BomInput&) = delete;
  BomInput& operator=(const BomInput&) = delete;

  // path: a file, or "-" / "" for standard input. column: --column (a
  // header's name or a number from 1), empty to find the part-number
  // column by its header. False with Error() naming the file and line.
  bool Open(const std::string& path, const std::string& column);
  const std::string& Error() const { return error_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The header's names; a plain list gets one, "part_number".
  const std::vector<std::string>& Headers() const { return headers_; }
  bool PlainList() const { return plainList_; }
  std::size_t PartColumn() const { return partColumn_; }
  std::size_t LineCount() const { return records_; }
  const std::string& Name() const { return name_; }

  // The next line after the header, in order; false at the end.
  bool Next(BomLine& line);

 private:
  class Scanner;
  bool Check(const std::string& column);
  bool Fail(int line, const std::string& problem);
  bool FindColumn(const std::string& column);

  std::string name_;
  std::string error_;
  std::vector<std::string> warnings_;
  std::FILE* file_ = nullptr;
  bool ownFile_ = false;
  bool utf8_ = true;
  char delimiter_ = 0;  // 0: one field a line
  bool plainList_ = false;
  std::vector<std::string> headers_;
  std::size_t partColumn_ = 0;
  std::size_t records_ = 0;
  std::unique_ptr<Scanner> scanner_;
};

// Whether a header names a part-number column: 2 for the plain names (part
// number, P/N, MPN, manufacturer part number, mfr part ...), 1 for the ones
// that often mean something else (item, type, part, device), else 0.
int PartHeaderStrength(const std::string& header);

}  // namespace orvelt::query
