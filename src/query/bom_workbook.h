// Spreadsheet workbooks as a bill of materials comes in: Office Open XML
// (.xlsx) and OpenDocument (.ods). A sheet is turned into the CSV text the
// reader already knows (comma, quoted, CR LF, UTF-8), one line per sheet
// row, so that line numbers are the spreadsheet's row numbers.
//
// Workbooks come from strangers (an upload): the archive's entry count, each
// entry's inflated size and the total inflated are capped, XML declaring a
// document type (the door to entity expansion) is refused, shared strings
// are capped in count and size, and sheets are parsed a slice of rows at a
// time so that memory stays bounded whatever the sheet's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvelt::query {

inline constexpr std::size_t kMaxWorkbookBytes = 64u << 20;  // the file itself
inline constexpr std::size_t kMaxWorkbookEntries = 10000;
inline constexpr std::size_t kMaxWorkbookEntryBytes = 256u << 20;  // one entry inflated
inline constexpr std::size_t kMaxWorkbookInflated = 512u << 20;    // every entry read, together
inline constexpr std::size_t kMaxSharedStrings = 2000000;
inline constexpr std::size_t kMaxSharedStringBytes = 64u << 20;
inline constexpr std::size_t kMaxWorkbookColumns = 256;

// Whether bytes begin like a zip archive.
bool LooksLikeZip(const unsigned char* bytes, std::size_t size);

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // bytes: the whole file. False with Problem() saying why (not a
  // workbook, a limit reached, damaged).
  bool Open(std::string bytes);
  const std::string& Problem() const { return problem_; }
  // "xlsx" or "ods".
  const std::string& Kind() const { return kind_; }
  const std::vector<std::string>& SheetNames() const { return sheets_; }

  // Sheet i (from 0) as CSV into out. width: the widest row's cells.
  // Warnings: what was left out (cells beyond the last column read).
  bool SheetToCsv(std::size_t i, std::FILE* out, std::size_t& width,
                  std::vector<std::string>& warnings);

 private:
  class Archive;
  bool OpenXlsx();
  bool OpenOds();
  bool XlsxSheet(std::size_t i, std::FILE* out, std::size_t& width,
                 std::vector<std::string>& warnings);
  bool OdsSheet(std::size_t i, std::FILE* out, std::size_t& width,
                std::vector<std::string>& warnings);
  bool Fail(const std::string& problem);

  std::string bytes_;
  std::unique_ptr<Archive> archive_;
  std::string problem_;
  std::string kind_;
  std::vector<std::string> sheets_;
  std::vector<std::string> sheetEntries_;  // xlsx: each sheet's part
  // xlsx: the shared strings, end to end, and where each ends (a string
  // apiece would cost 32 bytes more for each of up to 2,000,000).
  std::string sharedText_;
  std::vector<std::uint32_t> sharedEnds_;
  std::string odsContent_;  // ods: content.xml
};

}  // namespace orvelt::query
