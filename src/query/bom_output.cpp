#include "query/bom_output.h"

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "query/query_output.h"
#include "query/query_records.h"
#include "dbbuild/csv.h"
#include "platform/loaded_library.h"

namespace orvelt::query {

namespace {

std::vector<std::string> HeaderRow(const std::vector<std::string>& headers) {
  std::vector<std::string> row = headers;
  for (const auto& column : RecordColumns()) row.push_back(column);
  return row;
}

std::vector<std::string> LineRow(const BomLine& line, const PartRecord& record) {
  std::vector<std::string> row = line.fields;
  for (auto& cell : RecordCells(record)) row.push_back(std::move(cell));
  return row;
}

class CsvWriter final : public BomWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}
  bool Begin(const std::vector<std::string>& headers) override { return Put(headers, RecordColumns()); }
  bool Write(const BomLine& line, const PartRecord& record) override {
    RecordCells(record, cells_);
    return Put(line.fields, cells_);
  }
  bool Finish() override { return static_cast<bool>(out_.flush()); }

 private:
  // A line at a time, in buffers kept from line to line.
  bool Put(const std::vector<std::string>& input, const std::vector<std::string>& answer) {
    line_.clear();
    bool first = true;
    for (const auto* part : {&input, &answer}) {
      for (const std::string& field : *part) {
        if (!first) line_ += ',';
        first = false;
        dbbuild::AppendCsvField(line_, field);
      }
    }
    line_ += "\r\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    return static_cast<bool>(out_);
  }
  std::ostream& out_;
  std::string line_;
  std::vector<std::string> cells_;
};

// Each element: the line number, the input's cells by header, the record.
class JsonWriter final : public BomWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out), array_(out) {}
  bool Begin(const std::vector<std::string>& headers) override {
    // Names that stand twice, or not at all, get their column's number.
    for (std::size_t i = 0; i < headers.size(); ++i) {
      std::string name = headers[i].empty() ? "column " + std::to_string(i + 1) : headers[i];
      for (std::size_t j = 0; j < i; ++j) {
        if (names_[j] == name) name += " (column " + std::to_string(i + 1) + ")";
      }
      names_.push_back(name);
    }
    return static_cast<bool>(out_);
  }
  bool Write(const BomLine& line, const PartRecord& record) override {
    nlohmann::ordered_json j;
    j["line"] = line.line;
    nlohmann::ordered_json input = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < names_.size() && i < line.fields.size(); ++i) input[names_[i]] = line.fields[i];
    j["input"] = input;
    const nlohmann::json fields = ToJson(record);
    for (const auto& column : RecordColumns()) j[column] = fields[column];
    j["typed"] = record.typed;
    j["query"] = record.query;
    return array_.Add(j);
  }
  bool Finish() override { return array_.Finish() && out_.flush(); }

 private:
  std::ostream& out_;
  JsonArrayWriter array_;
  std::vector<std::string> names_;
};

class TextWriter final : public BomWriter {
 public:
  TextWriter(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  bool Begin(const std::vector<std::string>& headers) override {
    rows_.push_back(HeaderRow(headers));
    return true;
  }
  bool Write(const BomLine& line, const PartRecord& record) override {
    rows_.push_back(LineRow(line, record));
    return true;
  }
  bool Finish() override {
    WriteAligned(out_, rows_, terminal_);
    return static_cast<bool>(out_.flush());
  }

 private:
  std::ostream& out_;
  bool terminal_;
  std::vector<std::vector<std::string>> rows_;
};

// The workbook library (and the compression and crypto libraries it brings)
// is loaded only when a workbook is asked for, so that it costs nothing at
// the start of every other command. Its header gives the types.
struct XlsxLibrary {
  decltype(&workbook_new_opt) newWorkbook = nullptr;
  decltype(&workbook_add_worksheet) addWorksheet = nullptr;
  decltype(&workbook_add_format) addFormat = nullptr;
  decltype(&format_set_bold) setBold = nullptr;
  decltype(&workbook_close) close = nullptr;
  decltype(&worksheet_write_number) writeNumber = nullptr;
  decltype(&worksheet_write_string) writeString = nullptr;
  decltype(&lxw_strerror) strerror = nullptr;
  std::string problem;
};

const XlsxLibrary& Xlsx() {
  static const XlsxLibrary library =
      LoadFunctions<XlsxLibrary>("libxlsxwriter.so.4", "workbook library", [](LoadedLibrary& l, XlsxLibrary& f) {
        l.Find(f.newWorkbook, "workbook_new_opt");
        l.Find(f.addWorksheet, "workbook_add_worksheet");
        l.Find(f.addFormat, "workbook_add_format");
        l.Find(f.setBold, "format_set_bold");
        l.Find(f.close, "workbook_close");
        l.Find(f.writeNumber, "worksheet_write_number");
        l.Find(f.writeString, "worksheet_write_string");
        l.Find(f.strerror, "lxw_strerror");
      });
  return library;
}

// The zip reader the workbook library brings with it: a finished workbook is
// read back, because the library does not check the writes of the
// temporary files it keeps its sheets in (a full disk, ulimit -f) and
// would zip a sheet cut short as if it were whole.
struct UnzipLibrary {
  decltype(&unzOpen) open = nullptr;
  decltype(&unzClose) close = nullptr;
  decltype(&unzGoToFirstFile) first = nullptr;
  decltype(&unzGoToNextFile) next = nullptr;
  decltype(&unzGetCurrentFileInfo) info = nullptr;
  decltype(&unzOpenCurrentFile) openEntry = nullptr;
  decltype(&unzReadCurrentFile) read = nullptr;
  decltype(&unzCloseCurrentFile) closeEntry = nullptr;
  std::string problem;
};

const UnzipLibrary& Unzip() {
  static const UnzipLibrary library =
      LoadFunctions<UnzipLibrary>("libminizip.so.1", "zip library", [](LoadedLibrary& l, UnzipLibrary& f) {
        l.Find(f.open, "unzOpen");
        l.Find(f.close, "unzClose");
        l.Find(f.first, "unzGoToFirstFile");
        l.Find(f.next, "unzGoToNextFile");
        l.Find(f.info, "unzGetCurrentFileInfo");
        l.Find(f.openEntry, "unzOpenCurrentFile");
        l.Find(f.read, "unzReadCurrentFile");
        l.Find(f.closeEntry, "unzCloseCurrentFile");
      });
  return library;
}

constexpr const char* kSheetEntry = "xl/worksheets/sheet1.xml";

// Every entry of the workbook reads whole with its checksum, and the sheet
// holds `rows` rows and its end; else what is wrong.
std::string WorkbookProblem(const std::string& path, std::size_t rows) {
  const UnzipLibrary& z = Unzip();
  if (!z.problem.empty()) return z.problem;
  unzFile zip = z.open(path.c_str());
  if (zip == nullptr) return "the workbook written cannot be read back";
  std::string problem;
  bool sawSheet = false;
  std::vector<char> buffer(1 << 16);
  for (int at = z.first(zip); at == UNZ_OK && problem.empty(); at = z.next(zip)) {
    char name[256] = {};
    unz_file_info info{};
    if (z.info(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK || z.openEntry(zip) != UNZ_OK) {
      problem = "the workbook written is damaged";
      break;
    }
    const bool sheet = std::string_view(name) == kSheetEntry;
    std::string end;
    sawSheet = sawSheet || sheet;
    std::size_t rowsSeen = 0;
    // The last bytes read: a "<row " across two reads, and the sheet's end.
    std::string tail;
    int got = 0;
    while ((got = z.read(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
      if (!sheet) continue;
      // tail is shorter than "<row ", so no match lies in it alone.
      const std::string joined = tail + std::string(buffer.data(), static_cast<std::size_t>(got));
      for (std::size_t p = joined.find("<row "); p != std::string::npos; p = joined.find("<row ", p + 5)) ++rowsSeen;
      tail = joined.substr(joined.size() > 4 ? joined.size() - 4 : 0);
      end.append(buffer.data(), static_cast<std::size_t>(got));
      if (end.size() > 64) end.erase(0, end.size() - 64);
    }
    if (z.closeEntry(zip) != UNZ_OK || got < 0) problem = "the workbook written is damaged";
    else if (sheet && (rowsSeen != rows || end.find("</worksheet>") == std::string::npos)) {
      problem = "the sheet was cut short (" + std::to_string(rowsSeen) + " of " + std::to_string(rows) +
                " rows): is the temporary directory full, or a file size limit reached?";
    }
  }
  z.close(zip);
  if (problem.empty() && !sawSheet) problem = "the workbook written has no sheet";
  return problem;
}

// Rows go to disk as they are written (constant memory).
class XlsxWriter final : public BomWriter {
 public:
  explicit XlsxWriter(const std::string& path) : x_(Xlsx()), path_(path) {
    if (!x_.problem.empty()) {
      problem_ = x_.problem;
      return;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    workbook_ = x_.newWorkbook(path.c_str(), &options);
    if (workbook_ == nullptr) {
      problem_ = "cannot make the workbook";
      return;
    }
    sheet_ = x_.addWorksheet(workbook_, "BOM");
    bold_ = x_.addFormat(workbook_);
    x_.setBold(bold_);
  }
  ~XlsxWriter() override {
    if (workbook_ != nullptr) x_.close(workbook_);
  }
  bool Begin(const std::vector<std::string>& headers) override {
    tableColumn_ = headers.size() + 2;  // match, orvelt_part, then table
    return Put(HeaderRow(headers), bold_);
  }
  bool Write(const BomLine& line, const PartRecord& record) override { return Put(LineRow(line, record), nullptr); }
  bool Finish() override {
    if (workbook_ == nullptr) return false;
    const lxw_error e = x_.close(workbook_);
    workbook_ = nullptr;
    if (e != LXW_NO_ERROR) {
      problem_ = x_.strerror(e);
      return false;
    }
    problem_ = WorkbookProblem(path_, row_);
    return problem_.empty();
  }

 private:
  bool Put(const std::vector<std::string>& row, lxw_format* format) {
    if (sheet_ == nullptr) return false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      const auto col = static_cast<lxw_col_t>(c);
      // The table number is a number a buyer can sort and filter by.
      const lxw_error e = c == tableColumn_ && row_ > 0
                              ? x_.writeNumber(sheet_, row_, col, std::stod(row[c]), format)
                              : x_.writeString(sheet_, row_, col, row[c].c_str(), format);
      if (e != LXW_NO_ERROR) {
        problem_ = x_.strerror(e);
        return false;
      }
    }
    ++row_;
    return true;
  }

  const XlsxLibrary& x_;
  std::string path_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_row_t row_ = 0;
  std::size_t tableColumn_ = 0;
};

}  // namespace

std::unique_ptr<BomWriter> MakeStreamWriter(BomFormat format, std::ostream& out, bool terminal) {
  switch (format) {
    case BomFormat::kJson: return std::make_unique<JsonWriter>(out);
    case BomFormat::kText: return std::make_unique<TextWriter>(out, terminal);
    default: return std::make_unique<CsvWriter>(out);
  }
}

std::unique_ptr<BomWriter> MakeXlsxWriter(const std::string& path) { return std::make_unique<XlsxWriter>(path); }

}  // namespace orvelt::query
