// The answered bill of materials in its four forms: CSV, JSON, an aligned
// table for a terminal, and an XLSX workbook. Each writes a line as it is
// answered; only the aligned table, which must know its widths, holds them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "query/bom_input.h"
#include "query/part_record.h"

namespace orvelt::query {

enum class BomFormat { kCsv, kJson, kText, kXlsx };

class BomWriter {
 public:
  virtual ~BomWriter() = default;
  // False once something could not be written; Problem() then says why.
  virtual bool Begin(const std::vector<std::string>& headers) = 0;
  virtual bool Write(const BomLine& line, const PartRecord& record) = 0;
  virtual bool Finish() = 0;
  const std::string& Problem() const { return problem_; }

 protected:
  std::string problem_;
};

// CSV, JSON and text go to out; XLSX to the file at path.
std::unique_ptr<BomWriter> MakeStreamWriter(BomFormat format, std::ostream& out, bool terminal);
std::unique_ptr<BomWriter> MakeXlsxWriter(const std::string& path);

}  // namespace orvelt::query
