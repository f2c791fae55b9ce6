#include "query/bom_output.h"

#include <xlsxwriter.h>

#include <string>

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

// Rows go to disk as they are written (constant memory).
class XlsxWriter final : public BomWriter {
 public:
  explicit XlsxWriter(const std::string& path) : x_(Xlsx()) {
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
    if (e != LXW_NO_ERROR) problem_ = x_.strerror(e);
    return e == LXW_NO_ERROR;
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
