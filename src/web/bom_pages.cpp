// The bill of materials: a pasted or uploaded CSV looked up line by line,
// shown as a table and given back as CSV or XLSX in the command's formats.
#include <cstring>
#include <functional>
#include <string>

#include "query/bom_answer.h"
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

// The uploaded bytes travel with the download buttons as base64, so that a
// workbook or Windows-1252 text comes back byte for byte.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned n = (a << 16) | (b << 8) | c;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

// False on anything but base64.
bool FromBase64(const std::string& text, std::string& out) {
  out.clear();
  unsigned n = 0;
  int bits = 0;
  for (char ch : text) {
    if (ch == '=' || ch == '\r' || ch == '\n') continue;
    const char* at = std::strchr(kBase64, ch);
    if (at == nullptr || ch == '\0') return false;
    n = (n << 6) | static_cast<unsigned>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((n >> bits) & 0xFF);
    }
  }
  return true;
}

std::string FormHtml(const std::string& pasted, const std::string& column) {
  return "<form class=\"bom\" action=\"/bom\" method=\"post\" enctype=\"multipart/form-data\">\n"
         "<p><label for=\"file\">A CSV file or a workbook (.xlsx, .ods), as a spreadsheet or an "
         "ERP system saves it</label><br>\n"
         "<input type=\"file\" id=\"file\" name=\"file\" "
         "accept=\".csv,.txt,.xlsx,.ods,text/csv,text/plain\"></p>\n"
         "<p><label for=\"csv\">or the lines pasted here (a header row, or one number a "
         "line)</label><br>\n"
         "<textarea id=\"csv\" name=\"csv\" rows=\"10\" cols=\"60\" spellcheck=\"false\">" +
         EscapeHtml(pasted) +
         "</textarea></p>\n"
         "<p><label for=\"column\">Part-number column: its name or number (empty: found from the "
         "header)</label><br>\n"
         "<input type=\"text\" id=\"column\" name=\"column\" size=\"20\" maxlength=\"255\" "
         "value=\"" +
         EscapeAttribute(column) +
         "\"></p>\n"
         "<p><button type=\"submit\" id=\"bom-submit\">Look up every line</button></p>\n</form>\n";
}

}  // namespace

PageResponse PageSession::BomForm() {
  return HtmlPage("Bill of materials", "<h1>Bill of materials</h1>\n" + FormHtml({}, {}));
}

PageResponse PageSession::BomReport(const PageRequest& request) {
  const auto file = request.files.find("file");
  std::string text = file != request.files.end() && !file->second.empty()
                         ? file->second
                         : Param(request.params, "csv");
  const bool uploaded = file != request.files.end() && !file->second.empty();
  const std::string kept = Param(request.params, "upload");
  if (!uploaded && !kept.empty() && !FromBase64(kept, text))
    return ErrorPage(400, "The kept upload is damaged.");
  const std::string column = query::Trim(Param(request.params, "column"));
  const std::string sheet = query::Trim(Param(request.params, "sheet"));
  const std::string format = Param(request.params, "format");
  if (format != "" && format != "csv" && format != "xlsx")
    return ErrorPage(400, "A report is given as csv or xlsx.");
  if (column.size() > kMaxQueryLength)
    return ErrorPage(400, "The column is named in at most 255 characters.");
  if (sheet.size() > kMaxQueryLength)
    return ErrorPage(400, "The sheet is named in at most 255 characters.");
  // Only pasted text goes back into the box: an upload is never pasted there.
  const bool pasted = !uploaded && kept.empty();
  auto again = [&](int status, const std::string& problem) {
    return HtmlPage("Bill of materials",
                    "<h1>Bill of materials</h1>\n<p class=\"notice error\" role=\"alert\">" +
                        EscapeHtml(problem) + "</p>\n" +
                        FormHtml(pasted ? text : std::string(), column),
                    {}, status);
  };
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return again(400, "Choose a file or paste the lines first.");

  query::BomReadOptions read;
  read.column = column;
  read.sheet = sheet;
  query::BomAnswerOptions options;
  if (!format.empty()) {
    query::BomHttpAnswer answer;
    const bool ran = db_.Run([&] {
      query::AnswerBomBytes(db_, text, "the bill of materials", read, options,
                            format == "csv" ? query::BomFormat::kCsv : query::BomFormat::kXlsx,
                            false, answer);
    });
    if (auto failed = Failed(ran)) return *failed;
    if (!answer.problem.empty()) {
      if (answer.status == 400) return again(400, answer.problem);
      return ErrorPage(500, "The report could not be made: " + answer.problem);
    }
    PageResponse r;
    r.contentType = format == "csv"
                        ? "text/csv; charset=utf-8"
                        : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.body = std::move(answer.body);
    r.disposition = "attachment; filename=\"bom-report." + format + "\"";
    return r;
  }

  // The page: the same answer, into a table.
  class PageWriter final : public query::BomWriter {
   public:
    PageWriter() = default;
    bool Begin(const query::BomInput& input) override {
      headers_ = input.Headers().size();
      return true;
    }
    bool Write(const query::BomLine& line, const query::BomLineAnswer& answer) override {
      if (shown_ == kMaxShownLines) return true;
      ++shown_;
      const query::PartRecord& record = answer.record;
      rows_ += "<tr data-decision=\"" + std::string(query::DecisionName(answer.decision)) + "\">";
      for (const auto& field : line.fields) rows_ += "<td>" + EscapeHtml(field) + "</td>";
      for (std::size_t i = line.fields.size(); i < headers_; ++i) rows_ += "<td></td>";
      query::BomCells(answer, cells_);
      for (std::size_t i = 0; i < cells_.size(); ++i) {
        const bool link = query::BomColumnKeys()[i] == "orvelt_part" && record.Found();
        rows_ +=
            link ? "<td><a href=\"" +
                       EscapeAttribute(DeviceHref(
                           record.table, record.row,
                           record.match == query::MatchKind::kReplacement ? record.query : "")) +
                       "\">" + EscapeHtml(cells_[i]) + "</a></td>"
                 : "<td>" + EscapeHtml(cells_[i]) + "</td>";
      }
      rows_ += "</tr>\n";
      return true;
    }
    bool Finish(const query::BomSummary&) override { return true; }
    std::string rows_;
    std::size_t shown_ = 0;

   private:
    std::size_t headers_ = 0;
    std::vector<std::string> cells_;
  };

  PageWriter writer;
  query::BomSummary summary;
  query::BomInput input;
  std::string problem;
  bool refused = false;
  const bool ran = db_.Run([&] {
    const query::BomRun run = [](const std::function<void()>& work) {
      work();
      return true;
    };
    query::PartRecords scorer(db_);
    read.exact = query::ExactTest(scorer, run);
    if (!input.OpenBytes(text, "the bill of materials", read)) {
      refused = true;
      return;
    }
    query::AnswerBom(db_, input, options, writer, summary, run, problem);
  });
  if (auto failed = Failed(ran)) return *failed;
  if (refused) return again(400, input.Error());
  if (!problem.empty()) return ErrorPage(500, "The report could not be made: " + problem);

  std::string main = "<h1>Bill of materials</h1>\n";
  for (const auto& warning : input.Warnings())
    main += "<p class=\"notice\">" + EscapeHtml(warning) + "</p>\n";
  main += "<p id=\"bom-summary\">" + EscapeHtml(summary.MatchLine()) + ".</p>\n";
  main += "<dl class=\"bom-facts\">";
  for (const auto& [label, value] : summary.Facts()) {
    main += "<dt>" + EscapeHtml(label) + "</dt><dd>" + EscapeHtml(value) + "</dd>";
  }
  main += "</dl>\n";
  if (writer.shown_ < summary.lines) {
    main += "<p class=\"notice\">The first " + std::to_string(writer.shown_) +
            " lines are shown; the downloads hold all " + std::to_string(summary.lines) + ".</p>\n";
  }
  // The downloads send the upload again, as base64, so that it comes back
  // whole: the server keeps nothing.
  main +=
      "<form class=\"actions\" action=\"/bom\" method=\"post\" enctype=\"multipart/form-data\">\n"
      "<input type=\"hidden\" name=\"upload\" value=\"" +
      ToBase64(text) +
      "\">\n"
      "<input type=\"hidden\" name=\"column\" value=\"" +
      EscapeAttribute(column) +
      "\">\n"
      "<input type=\"hidden\" name=\"sheet\" value=\"" +
      EscapeAttribute(sheet) +
      "\">\n"
      "<button type=\"submit\" name=\"format\" value=\"csv\" id=\"download-csv\">Download "
      "CSV</button>\n"
      "<button type=\"submit\" name=\"format\" value=\"xlsx\" id=\"download-xlsx\">Download "
      "XLSX</button>\n"
      "<a href=\"/bom\">Another list</a>\n</form>\n";
  main += "<div class=\"scroll\"><table class=\"grid\" id=\"report\">\n<thead><tr>";
  for (const auto& h : input.Headers()) main += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
  for (const auto& h : query::BomColumnKeys())
    main += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
  main += "</tr></thead>\n<tbody>\n" + writer.rows_ + "</tbody></table></div>\n";
  return HtmlPage("Bill of materials", main);
}

}  // namespace orvelt::web
