// The bill of materials: a pasted or uploaded CSV looked up line by line,
// shown as a table and given back as CSV or XLSX in the command's formats.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <functional>
#include <sstream>
#include <string>

#include "query/bom_input.h"
#include "query/bom_output.h"
#include "query/part_record.h"
#include "query/query_output.h"
#include "web/escape.h"
#include "web/page_session.h"

namespace orvelt::web {

namespace {

// The page lists this many lines; the downloads hold them all.
constexpr std::size_t kMaxShownLines = 5000;

// A file of its own in the temporary directory, removed with this object:
// the reader and the workbook writer work on files.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& suffix) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("orvelt-web-XXXXXX" + suffix)).string();
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~ScratchFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FormHtml(const std::string& pasted, const std::string& column) {
  return "<form class=\"bom\" action=\"/bom\" method=\"post\" enctype=\"multipart/form-data\">\n"
         "<p><label for=\"file\">A CSV file, as a spreadsheet or an ERP system saves it</label><br>\n"
         "<input type=\"file\" id=\"file\" name=\"file\" accept=\".csv,.txt,text/csv,text/plain\"></p>\n"
         "<p><label for=\"csv\">or the lines pasted here (a header row, or one number a line)</label><br>\n"
         "<textarea id=\"csv\" name=\"csv\" rows=\"10\" cols=\"60\" spellcheck=\"false\">" +
         EscapeHtml(pasted) +
         "</textarea></p>\n"
         "<p><label for=\"column\">Part-number column: its name or number (empty: found from the header)</label><br>\n"
         "<input type=\"text\" id=\"column\" name=\"column\" size=\"20\" maxlength=\"255\" value=\"" +
         EscapeAttribute(column) + "\"></p>\n"
         "<p><button type=\"submit\" id=\"bom-submit\">Look up every line</button></p>\n</form>\n";
}

}  // namespace

PageResponse PageSession::BomForm() {
  return HtmlPage("Bill of materials", "<h1>Bill of materials</h1>\n" + FormHtml({}, {}));
}

PageResponse PageSession::BomReport(const PageRequest& request) {
  const auto file = request.files.find("file");
  const std::string text = file != request.files.end() && !file->second.empty() ? file->second : Param(request.params, "csv");
  const std::string column = query::Trim(Param(request.params, "column"));
  const std::string format = Param(request.params, "format");
  if (format != "" && format != "csv" && format != "xlsx") return ErrorPage(400, "A report is given as csv or xlsx.");
  if (column.size() > kMaxQueryLength) return ErrorPage(400, "The column is named in at most 255 characters.");
  auto again = [&](int status, const std::string& problem) {
    return HtmlPage("Bill of materials",
                    "<h1>Bill of materials</h1>\n<p class=\"notice error\" role=\"alert\">" + EscapeHtml(problem) + "</p>\n" +
                        FormHtml(text, column),
                    {}, status);
  };
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return again(400, "Choose a file or paste the lines first.");

  ScratchFile upload(".csv");
  {
    std::ofstream out(upload.Path(), std::ios::binary | std::ios::trunc);
    out << text;
    if (upload.Path().empty() || !out) return ErrorPage(500, "The lines could not be kept for reading.");
  }
  query::BomInput input;
  if (!input.Open(upload.Path(), column)) {
    // The reader names its file; the user knows it as the upload.
    std::string problem = input.Error();
    if (problem.rfind(upload.Path(), 0) == 0) problem = "the bill of materials" + problem.substr(upload.Path().size());
    return again(400, problem);
  }

  // One pass over the lines, to the page or to a download.
  auto answer = [&](const std::function<bool(const query::BomLine&, const query::PartRecord&)>& take) {
    query::PartRecords records(db_);
    query::BomLine line;
    bool ok = true;
    while (ok && input.Next(line)) {
      query::PartRecord record;
      const std::string typed = input.PartColumn() < line.fields.size() ? line.fields[input.PartColumn()] : "";
      if (!db_.Run([&] { record = records.Build(typed); })) return false;
      ok = take(line, record);
    }
    return true;
  };

  if (!format.empty()) {
    PageResponse r;
    if (format == "csv") {
      std::ostringstream out;
      auto writer = query::MakeStreamWriter(query::BomFormat::kCsv, out, false);
      writer->Begin(input.Headers());
      if (!answer([&](const query::BomLine& l, const query::PartRecord& p) { return writer->Write(l, p); })) {
        return ErrorPage(500, db_.Error());
      }
      writer->Finish();
      r.contentType = "text/csv; charset=utf-8";
      r.body = out.str();
    } else {
      ScratchFile book(".xlsx");
      auto writer = query::MakeXlsxWriter(book.Path());
      bool written = writer->Begin(input.Headers());
      if (!answer([&](const query::BomLine& l, const query::PartRecord& p) { return written = writer->Write(l, p); })) {
        return ErrorPage(500, db_.Error());
      }
      if (!written || !writer->Finish()) return ErrorPage(500, "The workbook could not be written: " + writer->Problem());
      r.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
      r.body = ReadWhole(book.Path());
    }
    r.disposition = "attachment; filename=\"bom-report." + format + "\"";
    return r;
  }

  std::string rows;
  std::size_t shown = 0, total = 0;
  std::array<std::size_t, 6> counts{};
  const bool ran = answer([&](const query::BomLine& line, const query::PartRecord& record) {
    ++total;
    ++counts[static_cast<std::size_t>(record.match)];
    if (shown == kMaxShownLines) return true;
    ++shown;
    rows += "<tr>";
    for (const auto& field : line.fields) rows += "<td>" + EscapeHtml(field) + "</td>";
    for (std::size_t i = line.fields.size(); i < input.Headers().size(); ++i) rows += "<td></td>";
    const std::vector<std::string> cells = query::RecordCells(record);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const bool link = query::RecordColumns()[i] == "orvelt_part" && record.Found();
      rows += link ? "<td><a href=\"" + EscapeAttribute(DeviceHref(record.table, record.row,
                                                                     record.match == query::MatchKind::kReplacement ? record.query : "")) +
                         "\">" + EscapeHtml(cells[i]) + "</a></td>"
                   : "<td>" + EscapeHtml(cells[i]) + "</td>";
    }
    rows += "</tr>\n";
    return true;
  });
  if (auto failed = Failed(ran)) return *failed;

  std::string main = "<h1>Bill of materials</h1>\n";
  for (const auto& warning : input.Warnings()) main += "<p class=\"notice\">" + EscapeHtml(warning) + "</p>\n";
  auto count = [&](query::MatchKind kind) { return std::to_string(counts[static_cast<std::size_t>(kind)]); };
  main += "<p id=\"bom-summary\">" + std::to_string(total) + " lines read: " + count(query::MatchKind::kMaker) + " maker, " +
          count(query::MatchKind::kReplacement) + " replacement, " + count(query::MatchKind::kSuggested) + " suggested, " +
          count(query::MatchKind::kNotFound) + " not found, " + count(query::MatchKind::kNoReplacement) + " no replacement, " +
          count(query::MatchKind::kEmpty) + " empty.</p>\n";
  if (shown < total) {
    main += "<p class=\"notice\">The first " + std::to_string(shown) + " lines are shown; the downloads hold all " +
            std::to_string(total) + ".</p>\n";
  }
  // The downloads send the same lines again: the server keeps nothing.
  main += "<form class=\"actions\" action=\"/bom\" method=\"post\" enctype=\"multipart/form-data\">\n"
          "<textarea name=\"csv\" hidden>" + EscapeHtml(text) + "</textarea>\n"
          "<input type=\"hidden\" name=\"column\" value=\"" + EscapeAttribute(column) + "\">\n"
          "<button type=\"submit\" name=\"format\" value=\"csv\" id=\"download-csv\">Download CSV</button>\n"
          "<button type=\"submit\" name=\"format\" value=\"xlsx\" id=\"download-xlsx\">Download XLSX</button>\n"
          "<a href=\"/bom\">Another list</a>\n</form>\n";
  main += "<div class=\"scroll\"><table class=\"grid\" id=\"report\">\n<thead><tr>";
  for (const auto& h : input.Headers()) main += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
  for (const auto& h : query::RecordColumns()) main += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
  main += "</tr></thead>\n<tbody>\n" + rows + "</tbody></table></div>\n";
  return HtmlPage("Bill of materials", main);
}

}  // namespace orvelt::web
