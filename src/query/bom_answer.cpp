#include "query/bom_answer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "query/bom_input.h"
#include "query/part_record.h"

namespace orvelt::query {

namespace {

// A private scratch file, removed when done: the reader checks its input in
// a first pass and the workbook writer writes a file.
class ScratchFile {
 public:
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : P_tmpdir) + "/orvelt-serve-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ >= 0) path_ = pattern;
  }
  ~ScratchFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool Write(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reader names its file; a request's body has no name.
std::string AsBody(std::string problem, const std::string& path) {
  for (std::size_t at; (at = problem.find(path)) != std::string::npos;) problem.replace(at, path.size(), "body");
  return problem;
}

}  // namespace

void AnswerBom(QueryDatabase& db, const std::string& csv, const std::string& column, int startTable,
               BomFormat format, BomAnswer& answer) {
  ScratchFile input;
  if (!input.Write(csv)) {
    answer.problem = std::string("cannot keep the body in a scratch file: ") + std::strerror(errno);
    answer.status = 500;
    return;
  }
  BomInput bom;
  if (!bom.Open(input.Path(), column)) {
    answer.problem = AsBody(bom.Error(), input.Path());
    answer.status = 400;
    return;
  }
  ScratchFile workbook;
  std::ostringstream out;
  std::unique_ptr<BomWriter> writer = format == BomFormat::kXlsx ? MakeXlsxWriter(workbook.Path())
                                                                           : MakeStreamWriter(format, out, false);
  PartRecords records(db, startTable);
  bool written = writer->Begin(bom.Headers());
  BomLine line;
  while (written && bom.Next(line)) {
    const std::string typed = bom.PartColumn() < line.fields.size() ? line.fields[bom.PartColumn()] : "";
    PartRecord record;
    record = records.Build(typed);
    written = writer->Write(line, record);
    ++answer.lines;
  }
  written = written && writer->Finish();
  if (!written) {
    answer.problem = "cannot write the report: " + writer->Problem();
    answer.status = 500;
    return;
  }
  answer.body = format == BomFormat::kXlsx ? ReadWhole(workbook.Path()) : out.str();
}

}  // namespace orvelt::query
