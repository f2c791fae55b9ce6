// The bill of materials: a pasted or uploaded list answered line by line,
// shown decision first, and given back as CSV or XLSX in the command's
// formats. The upload is kept in memory under a token, so that a download
// or an answer with other choices names it instead of sending it again.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "query/bom_answer.h"
#include "query/bom_input.h"
#include "query/bom_output.h"
#include "query/part_record.h"
#include "query/query_output.h"
#include "query/whole_number.h"
#include "web/bom_uploads.h"
#include "web/escape.h"
#include "web/page_session.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

// The page lists this many lines; the downloads hold them all.
constexpr std::size_t kMaxShownLines = 5000;
constexpr int kMaxBuild = 1000000;
constexpr char kAcceptPrefix[] = "accept.";
// What messages call the form's fields.
constexpr char kColumnField[] = "Part-number column";
constexpr char kSheetField[] = "Sheet";

// The buyer's choices, from the form.
struct Choices {
  std::string column, sheet;
  // Stays 1 when the field is left empty, so that a line's need is then its plain Qty.
  int build = 1;
  std::map<int, std::string> accepted;  // by the line's number in the file
};

// Whole megabytes, rounded down: 26214400 bytes give 25 MB, and anything under 1048576 gives 0 MB.
std::string Megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// Puts the text and the choices back into their fields, escaped, so that a refused form need not
// be typed again; browsers accept no preset file, so that field starts empty. The multipart
// encoding is needed for the file's bytes to be sent.
std::string FormHtml(const std::string& pasted, const Choices& choices,
                     const std::string& fileProblem = {}) {
  return "<form class=\"bom\" action=\"/bom\" method=\"post\" enctype=\"multipart/form-data\">\n"
         "<p><label for=\"file\">A CSV file or a workbook (.xlsx, .ods), as a spreadsheet or an "
         "ERP system saves it, of at most " +
         Megabytes(kMaxBodyBytes) +
         "</label><br>\n"
         "<input type=\"file\" id=\"file\" name=\"file\" "
         "accept=\".csv,.txt,.xlsx,.ods,text/csv,text/plain\" data-max-bytes=\"" +
         std::to_string(kMaxBodyBytes) + "\" aria-describedby=\"file-problem\"" +
         (fileProblem.empty() ? "" : " aria-invalid=\"true\"") +
         ">\n<span id=\"file-problem\" class=\"field-error\" role=\"alert\">" +
         EscapeHtml(fileProblem) +
         "</span></p>\n"
         "<p><label for=\"csv\">or the lines pasted here (a header row, or one number a "
         "line)</label><br>\n"
         "<textarea id=\"csv\" name=\"csv\" rows=\"10\" cols=\"60\" spellcheck=\"false\">" +
         EscapeHtml(pasted) +
         "</textarea></p>\n"
         "<p><label for=\"column\">Part-number column: its name or number (empty: found from the "
         "header)</label><br>\n"
         "<input type=\"text\" id=\"column\" name=\"column\" size=\"20\" maxlength=\"255\" "
         "value=\"" +
         EscapeAttribute(choices.column) +
         "\"></p>\n"
         "<p><label for=\"sheet\">Sheet of a workbook: its name or number (empty: the sheet that "
         "reads best)</label><br>\n"
         "<input type=\"text\" id=\"sheet\" name=\"sheet\" size=\"20\" maxlength=\"255\" "
         "value=\"" +
         EscapeAttribute(choices.sheet) +
         "\"></p>\n"
         "<p><label for=\"build\">Boards built: each line's need is its Qty times "
         "this</label><br>\n"
         "<input type=\"number\" id=\"build\" name=\"build\" min=\"1\" max=\"" +
         std::to_string(kMaxBuild) + "\" value=\"" + std::to_string(choices.build) +
         "\"></p>\n"
         "<p><button type=\"submit\" id=\"bom-submit\">Look up every line</button></p>\n</form>\n"
         "<script src=\"/assets/bom.js\" defer></script>\n";
}

// problem stands above the form as a notice, fileProblem beside the file field, and either may be
// empty. Both are escaped on the way into the page, so callers hand in plain text.
PageResponse FormPage(int status, const std::string& problem, const std::string& pasted,
                      const Choices& choices, const std::string& fileProblem = {}) {
  std::string main =
      "<h1>Bill of materials</h1>\n<link rel=\"stylesheet\" href=\"/assets/bom.css\">\n";
  if (!problem.empty())
    main += "<p class=\"notice error\" role=\"alert\">" + EscapeHtml(problem) + "</p>\n";
  return HtmlPage("Bill of materials", main + FormHtml(pasted, choices, fileProblem), {}, status);
}

// Decisions in the order the page shows them: what needs a person first.
constexpr std::array<query::BomDecision, 4> kShownOrder = {
    query::BomDecision::kReview, query::BomDecision::kNotFound, query::BomDecision::kDropIn,
    query::BomDecision::kEmpty};

// Each decision's words and shape, so that colour is never the only cue.
struct DecisionLook {
  const char* words;
  const char* shape;
};
// The marks are written as UTF-8 bytes. A value outside the enum gives two empty strings rather
// than null pointers, which the string building in Row and BomReport could not take.
DecisionLook LookOf(query::BomDecision d) {
  switch (d) {
    case query::BomDecision::kDropIn:
      return {"Drop-in", "\xE2\x9C\x94"};  // check mark
    case query::BomDecision::kReview:
      return {"Needs review", "\xE2\x96\xB2"};  // triangle
    case query::BomDecision::kNotFound:
      return {"Not found", "\xE2\x9C\x96"};  // cross
    case query::BomDecision::kEmpty:
      return {"Empty", "\xE2\x80\x93"};  // dash
  }
  return {"", ""};
}

// The position serves BomColumnKeys, BomColumnHeadings and the cells from BomCells alike. An
// unknown key gives the size, one past the last position, so a key named in PageColumns must be in
// the list: its entries are used as indexes without a check.
std::size_t KeyIndex(const char* key) {
  const auto& keys = query::BomColumnKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  return keys.size();
}

// The answer's columns in the page's order: what a buyer decides with
// first (so that a phone shows it without scrolling far), the rest as the
// downloads have them. The decision has its own first column.
const std::vector<std::size_t>& PageColumns() {
  static const std::vector<std::size_t> kOrder = [] {
    std::vector<std::size_t> order;
    for (const char* key : {"orvelt_part", "suggestions", "review", "risk", "lifecycle", "need",
                            "unit_price", "extended"})
      order.push_back(KeyIndex(key));
    // The rest follows in its own order, without the decision and without what is already placed.
    // With keys 0 to 4, the decision at 1, and 3 and 0 named first, the result is 3, 0, 2, 4.
    for (std::size_t i = 0; i < query::BomColumnKeys().size(); ++i) {
      if (i != KeyIndex("decision") && std::find(order.begin(), order.end(), i) == order.end())
        order.push_back(i);
    }
    return order;
  }();
  return kOrder;
}

// The lines, held by decision so that the page can list them in that order.
class PageWriter final : public query::BomWriter {
 public:
  // Must come before the first Write, since Row fills short lines up to this number of headers.
  bool Begin(const query::BomInput& input) override {
    headers_ = input.Headers().size();
    return true;
  }
  bool Write(const query::BomLine& line, const query::BomLineAnswer& answer) override {
    auto& rows = rows_[static_cast<std::size_t>(answer.decision)];
    // Each decision keeps up to 5000 rows, because one decision alone may fill the page and more
    // could not be shown. The counts on the page come from the summary, not from here.
    if (rows.size() == kMaxShownLines) return true;
    std::string row;
    Row(line, answer, row);
    rows.push_back(std::move(row));
    return true;
  }
  bool Finish(const query::BomSummary&) override { return true; }

  // The rows in the page's order, at most kMaxShownLines.
  std::string Rows(std::size_t& shown) const {
    std::string html;
    shown = 0;
    // With 10 lines to review, none not found and 6000 drop-ins, of which 5000 were kept, the page
    // takes the 10 and then the first 4990 drop-ins. shown tells the caller how many it got.
    for (const query::BomDecision d : kShownOrder) {
      for (const std::string& row : rows_[static_cast<std::size_t>(d)]) {
        if (shown == kMaxShownLines) return html;
        html += row;
        ++shown;
      }
    }
    return html;
  }

 private:
  void Row(const query::BomLine& line, const query::BomLineAnswer& a, std::string& row) {
    static const std::size_t kPart = KeyIndex("orvelt_part");
    static const std::size_t kSuggestions = KeyIndex("suggestions");
    const query::PartRecord& record = a.record;
    const std::string decision(query::DecisionName(a.decision));
    const DecisionLook look = LookOf(a.decision);
    const std::string number = std::to_string(line.line);
    row += "<tr data-decision=\"" + decision + "\" id=\"line-" + number + "\"" +
           (a.accepted.empty() ? "" : " class=\"accepted\"") + "><td class=\"decision\">" +
           "<span class=\"badge\"><span aria-hidden=\"true\">" + look.shape + "</span> " +
           look.words + "</span></td><td>" + number + "</td>";
    for (const auto& field : line.fields) row += "<td>" + EscapeHtml(field) + "</td>";
    // A line shorter than the header gets empty cells, or the answer's columns would slide to the
    // left: 5 headers and 3 fields add 2.
    for (std::size_t i = line.fields.size(); i < headers_; ++i) row += "<td></td>";
    query::BomCells(a, cells_);
    for (const std::size_t i : PageColumns()) {
      // Only a found record has a device page to link to; without one the part falls through to
      // the plain cell below. DeviceHref gets the query only for a replacement, otherwise an empty
      // string.
      if (i == kPart && record.Found()) {
        row += "<td class=\"part\"><a href=\"" +
               EscapeAttribute(
                   DeviceHref(record.table, record.row,
                              record.match == query::MatchKind::kReplacement ? record.query : "")) +
               "\">" + EscapeHtml(cells_[i]) + "</a>" +
               (a.accepted.empty() ? "" : " <span class=\"muted\">(suggestion accepted)</span>") +
               "</td>";
      } else if (i == kSuggestions) {
        Suggestions(line.line, a, row);
      } else {
        row += "<td>" + EscapeHtml(cells_[i]) + "</td>";
      }
    }
    row += "</tr>\n";
  }

  // Each suggestion is a choice for the downloads: one click takes it.
  void Suggestions(int line, const query::BomLineAnswer& a, std::string& row) const {
    // Once a suggestion is accepted, the choices come from a.offered, so that the buyer can still
    // take another one or none.
    const std::vector<query::Suggestion>& offered =
        a.accepted.empty() ? a.record.suggestions : a.offered;
    if (offered.empty()) {
      row += "<td></td>";
      return;
    }
    const std::string name = kAcceptPrefix + std::to_string(line);
    row += "<td class=\"suggestions\"><fieldset class=\"accept\"><legend class=\"sr\">Line " +
           std::to_string(line) + ": take a suggestion into the downloads</legend>";
    // ReadChoices skips an empty value, so this choice leaves the line without an entry.
    row += "<label><input type=\"radio\" form=\"bom-answer\" name=\"" + name + "\" value=\"\"" +
           (a.accepted.empty() ? " checked" : "") + "> none</label>";
    for (std::size_t i = 0; i < offered.size(); ++i) {
      const query::Suggestion& s = offered[i];
      // What the suggestion leads to: its replacement if it has one. The value sent is s.number
      // all the same, and the arrow to the device is shown only when the two differ.
      const std::string device = s.replacement.empty() ? s.number : s.replacement;
      std::string facts;
      // There may be fewer facts than suggestions; those past the end get no brackets. A package
      // of SOT-23 without a price is shown as "SOT-23, -".
      if (i < a.suggestionFacts.size()) {
        const auto& [package, price] = a.suggestionFacts[i];
        facts = (package.empty() ? "-" : package) + ", " + (price.empty() ? "-" : price);
      }
      row += "<label><input type=\"radio\" form=\"bom-answer\" name=\"" + name + "\" value=\"" +
             EscapeAttribute(s.number) + "\" data-part=\"" + EscapeAttribute(device) + "\"" +
             (a.accepted == s.number ? " checked" : "") + "> Use " + EscapeHtml(s.number) +
             (device != s.number ? " \xE2\x86\x92 " + EscapeHtml(device) : std::string()) +
             (facts.empty() ? std::string() : " (" + EscapeHtml(facts) + ")") +
             " <span class=\"muted\">" + EscapeHtml(s.reason) + "</span></label>";
    }
    row += "</fieldset></td>";
  }

  std::size_t headers_ = 0;
  std::vector<std::string> cells_;
  // Indexed by the decision's enum value, which must therefore stay within 0 to 3; a new decision
  // needs room here and a place in kShownOrder.
  std::array<std::vector<std::string>, 4> rows_;
};

// The choices of the form; a problem names the field.
bool ReadChoices(const PageRequest& request, Choices& choices, std::string& problem) {
  choices.column = query::Trim(Param(request.params, "column"));
  choices.sheet = query::Trim(Param(request.params, "sheet"));
  if (choices.column.size() > kMaxQueryLength) {
    problem = "The Part-number column is named in at most 255 characters.";
    return false;
  }
  if (choices.sheet.size() > kMaxQueryLength) {
    problem = "The Sheet is named in at most 255 characters.";
    return false;
  }
  const std::string build = query::Trim(Param(request.params, "build"));
  if (!build.empty()) {
    const query::WholeNumber n = query::ParseWholeNumber(build, 1, kMaxBuild);
    if (!n) {
      problem = "Boards built is a whole number from 1 to " + std::to_string(kMaxBuild) + ".";
      return false;
    }
    choices.build = static_cast<int>(n.value);
  }
  for (const auto& [name, value] : request.params) {
    if (name.rfind(kAcceptPrefix, 0) != 0 || value.empty()) continue;
    // std::size counts the closing zero, so the prefix is 8 - 1 = 7 characters long and accept.12
    // leaves 12. The upper bound of 1 << 30 keeps the cast to int below in range.
    const query::WholeNumber line =
        query::ParseWholeNumber(name.substr(std::size(kAcceptPrefix) - 1), 1, 1 << 30);
    // A name without a proper line number is passed over, not refused. The cap bounds the map at
    // 5000 lines, as many as one page can show.
    if (!line || choices.accepted.size() == kMaxShownLines) continue;
    choices.accepted[static_cast<int>(line.value)] = value;
  }
  return true;
}

query::BomReadOptions ReadOptions(const Choices& choices) {
  query::BomReadOptions read;
  read.column = choices.column;
  read.sheet = choices.sheet;
  read.columnField = kColumnField;
  read.sheetField = kSheetField;
  read.maxLines = query::kMaxBomLinesPerRequest;
  return read;
}

query::BomAnswerOptions AnswerOptions(const Choices& choices) {
  query::BomAnswerOptions options;
  options.maxRankedMisses = query::kMaxRankedMissesPerRequest;
  options.build = choices.build;
  // Keyed by the file's line numbers, so these fit only the list they were chosen from.
  options.accepted = choices.accepted;
  return options;
}

}  // namespace

PageResponse BomTooLargePage(std::size_t limitBytes) {
  Choices none;
  return FormPage(413, {}, {}, none,
                  "The chosen file is larger than the " + Megabytes(limitBytes) +
                      " this field takes. Save the bill of materials alone (one sheet, or as "
                      "CSV) and choose it again.");
}

PageResponse PageSession::BomForm() { return FormPage(200, {}, {}, Choices{}); }

// Checks the fields, the format and the list before it turns to the database. A csv or xlsx answer
// comes whole from AnswerBomBytes and ends there; the page reads the list through its own BomInput
// and PageWriter, as it also needs the headers, warnings and totals.
PageResponse PageSession::BomReport(const PageRequest& request) {
  Choices choices;
  std::string problem;
  const auto file = request.files.find("file");
  const bool uploaded = file != request.files.end() && !file->second.empty();
  const std::string token = Param(request.params, "token");
  // Only pasted text goes back into the box: an upload is never pasted there.
  const std::string pasted = uploaded ? std::string() : Param(request.params, "csv");
  if (!ReadChoices(request, choices, problem)) return FormPage(400, problem, pasted, choices);
  std::string format = Param(request.params, "format");
  if (format == "page") format.clear();
  if (format != "" && format != "csv" && format != "xlsx")
    return FormPage(400, "A report is given as csv or xlsx.", pasted, choices);

  // The list: uploaded or pasted now, or kept from before under its token.
  std::shared_ptr<const BomUpload> kept;
  std::string keptToken;
  // A new file or pasted lines win over a token sent along with them; pasted white space counts as
  // nothing.
  if (!uploaded && pasted.find_first_not_of(" \t\r\n") == std::string::npos && !token.empty()) {
    kept = uploads_ != nullptr ? uploads_->Find(token) : nullptr;
    if (kept == nullptr) {
      return FormPage(
          410,
          "That list is no longer kept on the server (a list is kept for " +
              std::to_string(uploads_ != nullptr ? uploads_->Bounds().age.count() / 60 : 0) +
              " minutes, and only the newest ones). Choose the file again.",
          {}, choices);
    }
    // The same token goes back into the answer form. Using it does not renew the list's age, which
    // counts from when it was first kept.
    keptToken = token;
    // The answer form has no fields for these two; without the stored ones the list could be read
    // by another column or sheet than before.
    choices.column = kept->column;
    choices.sheet = kept->sheet;
  }
  // A reference, so that a large list is not copied. kept shares ownership of the stored bytes and
  // keeps them valid even if the store drops the list meanwhile.
  const std::string& text = kept ? kept->bytes : uploaded ? file->second : pasted;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return FormPage(400, "Choose a file or paste the lines first.", pasted, choices);

  const query::BomReadOptions read = ReadOptions(choices);
  const query::BomAnswerOptions options = AnswerOptions(choices);
  if (!format.empty()) {
    query::BomHttpAnswer answer;
    const bool ran = db_.Run([&] {
      query::AnswerBomBytes(db_, text, "the bill of materials", read, options,
                            format == "csv" ? query::BomFormat::kCsv : query::BomFormat::kXlsx,
                            false, answer);
    });
    if (auto failed = Failed(ran)) return *failed;
    if (!answer.problem.empty()) {
      // These two are answered with the form, so that the buyer can correct the list or the
      // choices; other problems give a plain error page without the details.
      if (answer.status == 400 || answer.status == 413)
        return FormPage(answer.status, answer.problem, pasted, choices);
      return ErrorPage(500, "The report could not be made.");
    }
    PageResponse r;
    r.contentType = format == "csv"
                        ? "text/csv; charset=utf-8"
                        : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.body = std::move(answer.body);
    r.disposition = "attachment; filename=\"bom-report." + format + "\"";
    return r;
  }

  // These stand outside the step because the page is built from them after it has ended.
  PageWriter writer;
  query::BomSummary summary;
  query::BomInput input;
  bool refused = false;
  const bool ran = db_.Run([&] {
    // The work already runs inside db_.Run, so run calls it directly instead of starting another
    // step.
    const query::BomRun run = [](const std::function<void()>& work) {
      work();
      return true;
    };
    query::PartRecords scorer(db_);
    query::BomReadOptions scored = read;
    scored.exact = query::ExactTest(scorer, run);
    if (!input.OpenBytes(text, "the bill of materials", scored)) {
      refused = true;
      return;
    }
    // problem is still empty here, since ReadChoices sets it only when it returns false; any text
    // in it afterwards comes from AnswerBom.
    query::AnswerBom(db_, input, options, writer, summary, run, problem);
  });
  // Asked in this order, because refused and problem tell something only if the step ran to its
  // end.
  if (auto failed = Failed(ran)) return *failed;
  if (refused) return FormPage(input.TooManyLines() ? 413 : 400, input.Error(), pasted, choices);
  if (!problem.empty()) return ErrorPage(500, "The report could not be made.");
  // Only a list that was read and answered is kept, and one that came by token is not kept twice.
  // The column and sheet go with it, so that the next request reads it alike.
  if (keptToken.empty() && uploads_ != nullptr)
    keptToken = uploads_->Keep({text, choices.column, choices.sheet});

  std::string main =
      "<h1>Bill of materials</h1>\n<link rel=\"stylesheet\" href=\"/assets/bom.css\">\n";
  for (const auto& warning : input.Warnings())
    main += "<p class=\"notice\">" + EscapeHtml(warning) + "</p>\n";
  main += "<p id=\"bom-summary\">" + EscapeHtml(summary.MatchLine()) + ".</p>\n";

  // The totals, and the choices that change them.
  main += "<section aria-labelledby=\"totals\"><h2 id=\"totals\">Totals</h2>\n";
  main += "<dl class=\"fields bom-facts\">";
  for (const auto& [label, value] : summary.Facts())
    main += "<dt>" + EscapeHtml(label) + "</dt><dd>" + EscapeHtml(value) + "</dd>";
  char pieces[48];
  // Writes 1200 as 1200, without decimals; 48 bytes hold the longest text this format can give.
  std::snprintf(pieces, sizeof pieces, "%.15g", summary.pieces);
  main += "<dt>Pieces to order</dt><dd id=\"bom-pieces\">" + std::string(pieces) + "</dd>";
  main += "</dl></section>\n";

  // Empty when there is no store or when Keep gave no token. The answer is still shown in full,
  // but a later request could not name the list.
  if (keptToken.empty()) {
    main +=
        "<p class=\"notice error\">The server keeps no more lists just now, so this one cannot be "
        "downloaded; try again in a few minutes.</p>\n";
  }
  main +=
      "<form id=\"bom-answer\" class=\"actions\" action=\"/bom\" method=\"post\">\n"
      "<input type=\"hidden\" name=\"token\" value=\"" +
      EscapeAttribute(keptToken) +
      "\">\n"
      "<label for=\"build\">Boards built</label>\n"
      "<input type=\"number\" id=\"build\" name=\"build\" min=\"1\" max=\"" +
      std::to_string(kMaxBuild) + "\" value=\"" + std::to_string(choices.build) +
      "\">\n"
      "<button type=\"submit\" name=\"format\" value=\"page\" id=\"answer-again\">Answer "
      "again</button>\n"
      "<button type=\"submit\" name=\"format\" value=\"csv\" id=\"download-csv\">Download "
      "CSV</button>\n"
      "<button type=\"submit\" name=\"format\" value=\"xlsx\" id=\"download-xlsx\">Download "
      "XLSX</button>\n"
      "<a href=\"/bom\">Another list</a>\n</form>\n"
      "<p class=\"muted\" id=\"accept-status\" role=\"status\">A suggestion you take below is "
      "used in place of the line's answer in the downloads and when answered again.</p>\n";

  // What to show: every line, or one decision.
  main += "<fieldset class=\"bom-filter\" id=\"bom-filter\"><legend>Show</legend>\n";
  main +=
      "<label><input type=\"radio\" name=\"show\" id=\"show-all\" value=\"all\" checked> All "
      "lines (" +
      std::to_string(summary.lines) + ")</label>\n";
  for (const query::BomDecision d : kShownOrder) {
    const std::string name(query::DecisionName(d));
    const DecisionLook look = LookOf(d);
    main += "<label class=\"" + name + "\"><input type=\"radio\" name=\"show\" id=\"show-" + name +
            "\" value=\"" + name + "\"> <span aria-hidden=\"true\">" + look.shape + "</span> " +
            look.words + " (" + std::to_string(summary.decisions[static_cast<std::size_t>(d)]) +
            ")</label>\n";
  }
  main += "</fieldset>\n";

  std::size_t shown = 0;
  // Made before the table, since the notice above it needs the number shown.
  const std::string rows = writer.Rows(shown);
  if (shown < summary.lines) {
    main += "<p class=\"notice\">The first " + std::to_string(shown) +
            " lines are shown, those needing review first; the downloads hold all " +
            std::to_string(summary.lines) + ".</p>\n";
  }
  main += "<div class=\"scroll bom-scroll\"><table class=\"grid bom\" id=\"report\">\n<thead><tr>";
  // The headings must follow the order of Row's cells: decision, line number, the file's own
  // fields, then PageColumns.
  main += "<th scope=\"col\">Decision</th><th scope=\"col\">Line</th>";
  for (const auto& h : input.Headers()) main += "<th scope=\"col\">" + EscapeHtml(h) + "</th>";
  const auto& keys = query::BomColumnKeys();
  const auto& headings = query::BomColumnHeadings();
  for (const std::size_t i : PageColumns()) {
    main += "<th scope=\"col\" data-key=\"" + EscapeAttribute(keys[i]) + "\">" +
            EscapeHtml(headings[i]) + "</th>";
  }
  // rows is HTML already, escaped cell by cell in Row, and must not be escaped again.
  main += "</tr></thead>\n<tbody>\n" + rows + "</tbody></table></div>\n";
  main += "<script src=\"/assets/bom.js\" defer></script>\n";
  return HtmlPage("Bill of materials", main);
}

}  // namespace orvelt::web
