// The table view: every device of a table, narrowed by the table's criteria
// as the selection guide applies them, sortable, paged, with a scatter plot
// of two numeric columns. The address holds the whole state.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "query/query_output.h"
#include "query/query_records.h"
#include "query/query_selection.h"
#include "query/selection_export.h"
#include "query/whole_number.h"
#include "tables/category_screen.h"
#include "tables/device_page.h"
#include "web/escape.h"
#include "web/page_session.h"
#include "web/scatter_plot.h"

namespace orvelt::web {

namespace {

constexpr int kRowsPerPage = 50;
// Compare takes six; a few more may wait in the basket.
constexpr std::size_t kMaxBasket = 12;

// "TABLE-ROW" with the table in 1..tables and the row from 1; else {0, 0}.
std::pair<int, int> DeviceId(const std::string& d, int tables) {
  // Splits at the first dash, and both halves must parse: "3-12" gives {3, 12}, while "3--1"
  // leaves "-1", which is out of range, and gives {0, 0}. Whether the table has such a row is left
  // to the caller.
  const std::size_t dash = d.find('-');
  if (dash == std::string::npos) return {0, 0};
  const query::WholeNumber t = query::ParseWholeNumber(d.substr(0, dash), 1, tables);
  const query::WholeNumber r = query::ParseWholeNumber(d.substr(dash + 1), 1, INT_MAX);
  if (!t || !r) return {0, 0};
  return {t.value, r.value};
}

// A filled filter field, shown as a chip that removes it.
struct Chip {
  // The value is kept beside the field because a pick list can have several chips under one field;
  // the two together name the address parameter that a chip's link drops.
  std::string field, value, words;
};

// The part number is at index 0 of fields, and its text there still carries the footnote letters;
// part and marks are the split form that the page prints.
struct DeviceRow {
  int row = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // as the device page shows them
  std::string part;                                         // the part number without its marks
  std::string marks;                                        // the part number's footnote letters
};

std::string OperatorWords(const std::string& op) {
  if (op == "<=") return "at most";
  if (op == ">=") return "at least";
  if (op == "!=") return "other than";
  return "equal to";
}

// "Vceo (V) >= 80" as the page says it.
std::string AppliedWords(const std::string& applied) {
  // The operators are looked for with their spaces, so " = " does not match inside " >= ". For
  // "Vceo (V) >= 80" the operator without its spaces is ">=", and the result reads "Vceo (V) at
  // least 80". A text with none of them comes back unchanged.
  for (const char* op : {" >= ", " <= ", " != ", " = "}) {
    const std::size_t at = applied.find(op);
    if (at == std::string::npos) continue;
    const std::string o = std::string(op).substr(1, std::string(op).size() - 2);
    return applied.substr(0, at) + " " + (o == "=" ? "is" : OperatorWords(o)) + " " +
           applied.substr(at + std::string(op).size());
  }
  return applied;
}

// A word for a POSIX shell: in single quotes, each ' closed, escaped and
// reopened.
std::string ShellWord(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A number as short as it reads: 0.35, 80, 1e-06.
std::string CellText(double v) {
  char buffer[32];
  // %g gives at most six significant digits and drops trailing zeros; its longest results are far
  // shorter than the 32 bytes.
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Numbers before texts, numbers by value, texts as written.
bool CellBefore(const std::string& a, const std::string& b) {
  // "9" comes before "80" because both are numbers, and "80" before a text because just one is.
  // Equal cells give false both ways, as std::stable_sort requires of its comparison.
  const auto na = CellNumber(a), nb = CellNumber(b);
  if (na && nb) return *na < *nb;
  if (na || nb) return na.has_value();
  return a < b;
}

// The state of the view as address parameters, in a fixed order.
using State = std::vector<std::pair<std::string, std::string>>;

std::string Href(const State& state, const std::string& path = "/table") {
  std::string href = path;
  char sep = '?';
  for (const auto& [name, value] : state) {
    // Empty values are left out, and callers rely on this: With(state, "dir", "") is how a
    // parameter is taken out of a link.
    if (value.empty()) continue;
    href += sep + EscapeUrl(name) + "=" + EscapeUrl(value);
    sep = '&';
  }
  return href;
}

// Works on a copy, so the view's own state stays as it was. Every pair of that name gets the
// value, which suits parameters that occur once, such as sort, dir and page, but not repeated ones
// such as d or col.
State With(State state, const std::string& name, const std::string& value) {
  bool set = false;
  for (auto& [n, v] : state) {
    if (n == name) {
      v = value;
      set = true;
    }
  }
  if (!set) state.emplace_back(name, value);
  return state;
}

}  // namespace

// Works in three stages. One db_.Run copies what the view needs out of the engine: facets,
// selected rows, footnotes and basket. Then the columns, the order and the chart are settled from
// those copies, and state grows along with them, so that the links built later can repeat the
// view. Last, a non-empty format ends in a file and an empty one in the page. A category table
// leaves early, as plain text.
PageResponse PageSession::TableView(const Params& params, const std::string& format) {
  const int tables = TableCount();
  const auto table = IntParam(params, "t", 1, tables);
  if (!table) return ErrorPage(404, "There is no such table.");
  const int t = *table;

  std::string title, main, problem;
  nlohmann::json facets;
  std::vector<DeviceRow> devices;
  State state{{"t", std::to_string(t)}};
  // wheres and whereFields run in parallel: entry i of one is the criterion, entry i of the other
  // the form field it came from. Pushing to one without the other would put an error beside the
  // wrong field.
  std::vector<std::string> wheres, whereFields, applied;
  std::map<std::string, std::string> fieldProblems;
  std::vector<Chip> chips;
  std::vector<std::pair<std::string, std::string>> key;  // footnote letter, text
  // The compare basket: devices ticked on other pages and tables, kept in
  // the address so that paging and filtering keep them without a script.
  std::vector<std::pair<std::string, std::string>> basket;  // "TABLE-ROW", part number
  const std::vector<std::string> picked = AllParams(params, "d");
  const bool ran = db_.Run([&] {
    title = query::TableName(db_, t);
    if (IsCategoryTable(t)) {
      const auto [count, start] = db_.Category().CategoryRange();
      std::string text;
      for (int i = 0; i < count; ++i)
        text +=
            EscapeHtml(query::Displayed(db_.Table().GetText(kCategoryTextKind, start + i))) + "\n";
      main = "<h1>" + EscapeHtml(title) + "</h1>\n<pre class=\"page\">" + text + "</pre>\n";
      // Ends the lambda, not TableView; the text now in main is what tells the code after Run that
      // this was a category table.
      return;
    }
    // The table's criteria and its columns of numbers; a filled field is one
    // criterion. Picks and words in the list's order, then every number
    // column's minimum and maximum. A field that cannot be read is left out
    // and said beside it; the others stay applied.
    std::string none;
    bool noTable = false;
    db_.Table().SelectTable(t);
    // SelectTable has to come first, since RowCount is that of the selected table. A table of no
    // more than kGuideAllRows rows is listed whole: offered stays an empty object, so the criteria
    // block and the filter fields are skipped.
    const bool whole = db_.Table().RowCount() <= query::kGuideAllRows;
    const nlohmann::json offered =
        whole ? nlohmann::json::object() : query::FacetRecords(db_, t, {}, none, noTable);
    if (offered.contains("criteria")) {
      // A filled field is recorded in four places at once: the address, the criterion, its field
      // and its chip. An empty or over-long value is recorded in none, so it neither filters nor
      // travels in links.
      auto add = [&](const std::string& field, const std::string& column, const std::string& op,
                     const std::string& value) {
        if (value.empty() || value.size() > kMaxQueryLength) return;
        state.emplace_back(field, value);
        wheres.push_back(column + " " + op + " " + value);
        whereFields.push_back(field);
        chips.push_back({field, value, column + " " + OperatorWords(op) + " " + value});
      };
      // An old address names a number criterion by its place in the list.
      std::map<std::string, std::string> legacy;
      for (const auto& c : offered["criteria"]) {
        const std::string name = "c" + std::to_string(c["criterion"].get<int>());
        const std::string value = query::Trim(Param(params, name));
        const std::string op = c["op"].get<std::string>();
        const std::string column = c["column"].get<std::string>();
        bool number = false;
        for (const auto& n : offered["numbers"]) number = number || n["column"] == column;
        if (number && (op == ">=" || op == "<=")) {
          // The old form is kept under bound plus column and picked up in the loop over the
          // numbers. A ">=" criterion c3=80 on "Vceo (V)" stores legacy["minVceo (V)"] = "80",
          // which becomes that column's min field, so the page's own links come out in the newer
          // form.
          legacy[(op == ">=" ? "min" : "max") + column] = value;
          continue;
        }
        if (!c.contains("values")) {
          add(name, column, op, value);
          continue;
        }
        // Ticked values of a pick list: any of them passes.
        std::string picks;
        // For a column called Type, c2=NPN&c2=PNP makes two state entries and two chips but one
        // criterion, "Type = NPN, PNP". Repeated values are dropped, so none shows as two chips.
        for (const std::string& one : AllParams(params, name)) {
          const std::string v = query::Trim(one);
          if (v.empty() || v.size() > kMaxQueryLength) continue;
          if (std::find(state.begin(), state.end(), std::pair{name, v}) != state.end()) continue;
          state.emplace_back(name, v);
          picks += (picks.empty() ? "" : ", ") + v;
          chips.push_back({name, v, column + ": " + v});
        }
        if (!picks.empty()) {
          // One criterion for the whole list keeps wheres and whereFields in step, and a problem
          // found with it is shown against the field as a whole.
          wheres.push_back(column + " = " + picks);
          whereFields.push_back(name);
        }
      }
      for (const auto& n : offered["numbers"]) {
        const std::string column = n["column"].get<std::string>();
        const std::string id = std::to_string(n["number"].get<int>());
        for (const char* bound : {"min", "max"}) {
          std::string value = query::Trim(Param(params, bound + id));
          // The newer address wins; the older one fills in when it is empty. A column with no
          // legacy entry yields an empty text here, which add ignores.
          if (value.empty()) value = legacy[bound + column];
          add(bound + id, column, std::string(bound) == "min" ? ">=" : "<=", value);
        }
      }
    }
    // offered was asked for without criteria; this asks again with the filled ones, so that the
    // counts beside the values take them into account. If that reports a problem, the first facets
    // are used and the selection below gets no criteria, so the devices are listed unfiltered
    // under the error notice.
    facets = whole ? offered : query::FacetRecords(db_, t, wheres, problem, noTable, true);
    if (!problem.empty()) facets = offered;
    const query::Selection selection =
        query::SelectDevices(db_, t, problem.empty() ? wheres : std::vector<std::string>{}, true);
    applied = selection.applied;
    // Beside its field: what is wrong with the value.
    for (const query::CriterionProblem& bad : selection.leftOut)
      fieldProblems[whereFields[bad.index]] = bad.what;
    // The reader is given no table number and so depends on the selected table, which therefore
    // has to be t before it is made.
    db_.Table().SelectTable(t);
    query::RowFieldReader reader(db_);
    reader.Prefetch(selection.rows);
    std::set<char> used;
    for (int row : selection.rows) {
      reader.StartRow(row);
      DeviceRow d{row, {}, {}, {}};
      for (std::size_t i = 0; i < reader.Labels().size(); ++i) {
        const std::string& value = reader.Value(i);
        // The letters of every column go into used, hidden columns included, so that the key can
        // explain them; the part number's alone are split off from the text.
        const std::string marks = query::Displayed(db_.Cells().FootnoteMarks(reader.Columns()[i]));
        for (char m : marks) used.insert(m);
        if (i == 0) {
          // The letters end the part number's text, after a space.
          d.part = value;
          // "2N3055 ab" with marks "ab" gives part "2N3055" and marks "ab". The text has to be
          // longer than the marks and end with them; otherwise it is kept whole and marks stays
          // empty.
          if (!marks.empty() && value.size() > marks.size() &&
              value.compare(value.size() - marks.size(), marks.size(), marks) == 0) {
            d.part = query::Trim(value.substr(0, value.size() - marks.size()));
            d.marks = marks;
          }
        }
        d.fields.emplace_back(reader.Labels()[i], value);
      }
      devices.push_back(std::move(d));
    }
    // The key of the letters the listed devices carry.
    const int footnotes = std::min<int>(db_.Table().FootnoteCount(), 24);
    for (int i = 1; i <= footnotes; ++i) {
      const char letter = static_cast<char>('a' + i - 1);
      if (used.count(letter) == 0) continue;
      const std::string text = query::Trim(query::Displayed(db_.Table().HeadingText(0, i)));
      if (!text.empty()) key.emplace_back(std::string(1, letter), text);
    }
    for (const std::string& d : picked) {
      if (basket.size() == kMaxBasket) break;
      const auto [bt, br] = DeviceId(d, tables);
      if (bt == 0 || IsCategoryTable(bt)) continue;
      // The id is rebuilt from the parsed numbers, so it holds digits and one dash. That is why it
      // is later written into the page without escaping, and why it can be compared with the ids
      // of the rows.
      const std::string id = std::to_string(bt) + "-" + std::to_string(br);
      if (std::any_of(basket.begin(), basket.end(), [&](const auto& b) { return b.first == id; }))
        continue;
      db_.Table().SelectTable(bt);
      if (br > db_.Table().RowCount()) continue;
      basket.emplace_back(id, query::PartNumber(db_, br));
    }
    // The loop above can leave another device's table selected, so t is selected again.
    db_.Table().SelectTable(t);
  });
  if (auto failed = Failed(ran)) return *failed;
  if (!main.empty()) {
    if (!format.empty()) return ErrorPage(404, "A category page has no devices to export.");
    return HtmlPage(title, main);
  }

  const std::vector<std::string> labels = [&] {
    std::vector<std::string> l;
    // The labels come from the first device, so when none passes there are no columns at all:
    // columnCount is 0, the header row has just its Compare cell, and the column chooser is left
    // out.
    if (!devices.empty()) {
      for (const auto& f : devices[0].fields) l.push_back(f.first);
    }
    return l;
  }();
  const int columnCount = static_cast<int>(labels.size());
  // The columns shown: every one, unless the chooser sent its list (the part
  // number is always shown).
  std::vector<bool> shownColumn(static_cast<std::size_t>(columnCount), true);
  // Unticked boxes send nothing, so a missing col alone would not tell "all hidden" from "chooser
  // not used"; cols=1 tells them apart. With four columns and col=2, chosen is true, false, true,
  // false.
  if (Param(params, "cols") == "1") {
    std::vector<bool> chosen(shownColumn.size(), false);
    if (!chosen.empty()) chosen[0] = true;
    for (const std::string& c : AllParams(params, "col")) {
      // The upper bound is kept at 1 or more so that the range is not empty; with fewer than two
      // columns the second test then refuses the value before it is used as an index.
      const query::WholeNumber n = query::ParseWholeNumber(c, 1, std::max(1, columnCount - 1));
      if (n && n.value < columnCount) chosen[static_cast<std::size_t>(n.value)] = true;
    }
    // Every column ticked is the same as no choice, so it is not stored and the address stays
    // short.
    if (std::find(chosen.begin(), chosen.end(), false) != chosen.end()) {
      shownColumn = chosen;
      state.emplace_back("cols", "1");
      for (int c = 1; c < columnCount; ++c)
        if (shownColumn[static_cast<std::size_t>(c)]) state.emplace_back("col", std::to_string(c));
    }
  }
  // Looked up over the whole list, not the page, so the Notes column does not come and go while
  // paging.
  const bool anyMarks = std::any_of(devices.begin(), devices.end(),
                                    [](const DeviceRow& d) { return !d.marks.empty(); });
  const auto sort = IntParam(params, "sort", 0, std::max(0, columnCount - 1));
  const bool descending = Param(params, "dir") == "desc";
  if (sort && columnCount > 0) {
    state.emplace_back("sort", std::to_string(*sort));
    if (descending) state.emplace_back("dir", "desc");
    // Descending swaps the arguments instead of negating the result: negation would put equal
    // cells before each other both ways and break the strict order the sort needs. Ties keep the
    // selection's order in both directions, and descending puts texts ahead of numbers.
    std::stable_sort(devices.begin(), devices.end(), [&](const DeviceRow& a, const DeviceRow& b) {
      const std::string& va = a.fields[static_cast<std::size_t>(*sort)].second;
      const std::string& vb = b.fields[static_cast<std::size_t>(*sort)].second;
      return descending ? CellBefore(vb, va) : CellBefore(va, vb);
    });
  }

  // Columns most of whose cells are numbers can be plotted.
  std::vector<int> numeric;
  for (int c = 0; c < columnCount; ++c) {
    std::size_t numbers = 0;
    for (const auto& d : devices)
      numbers += CellNumber(d.fields[static_cast<std::size_t>(c)].second) ? 1 : 0;
    // Half the devices is enough: 2 numbers in 4 rows qualify, 2 in 5 do not. The count is over
    // the filtered list, so a column may stop being plottable as the filters change.
    if (numbers > 0 && numbers * 2 >= devices.size()) numeric.push_back(c);
  }
  auto plotParam = [&](const std::string& name) -> std::optional<int> {
    const auto v = IntParam(params, name, 0, std::max(0, columnCount - 1));
    // A column that cannot be plotted under the present filters gives nothing, and so drops out of
    // the address as well.
    if (v && std::find(numeric.begin(), numeric.end(), *v) != numeric.end()) return v;
    return std::nullopt;
  };
  const auto chartX = plotParam("x"), chartY = plotParam("y");
  if (chartX) state.emplace_back("x", std::to_string(*chartX));
  if (chartY) state.emplace_back("y", std::to_string(*chartY));
  // Each axis's scale: automatic unless the address asks for one.
  auto scaleParam = [&](const std::string& name) {
    const std::string v = Param(params, name);
    if (v == "log" || v == "linear") state.emplace_back(name, v);
    return v == "log" ? AxisScale::kLog : v == "linear" ? AxisScale::kLinear : AxisScale::kAuto;
  };
  const AxisScale scaleX = scaleParam("xscale"), scaleY = scaleParam("yscale");
  // This is the last addition to state. page and print are never put in it, so a link that does
  // not set them leads to the first page of the ordinary view.
  for (const auto& b : basket) state.emplace_back("d", b.first);

  const int total = static_cast<int>(devices.size());
  std::string criteriaWords;
  for (const std::string& a : applied)
    criteriaWords += (criteriaWords.empty() ? "" : "; ") + AppliedWords(a);

  // Every matching row as a spreadsheet, in the page's order and columns.
  if (!format.empty()) {
    std::vector<int> rows;
    for (const DeviceRow& d : devices) rows.push_back(d.row);
    query::SelectionExport sheet;
    const bool exported = db_.Run([&] {
      sheet = query::ExportRows(db_, t, rows, shownColumn);
      sheet.about = {{"Table", std::to_string(t) + " " + title},
                     {"Criteria", applied.empty() ? "none (every device)" : criteriaWords},
                     {"Database", db_.Banner()},
                     {"Devices", std::to_string(total)}};
      if (sort)
        sheet.about.emplace_back("Sorted by", labels[static_cast<std::size_t>(*sort)] +
                                                  (descending ? " (descending)" : ""));
      // Fields that were left out are named with the reason, so that a reader of the file does not
      // take the rows as filtered by them.
      for (const Chip& chip : chips) {
        const auto bad = fieldProblems.find(chip.field);
        if (bad != fieldProblems.end())
          sheet.about.emplace_back("Not applied", chip.words + ": " + bad->second);
      }
    });
    if (auto failed = Failed(exported)) return *failed;
    PageResponse r;
    const std::string name = "orvelt-table-" + std::to_string(t) + "." + format;
    r.disposition = "attachment; filename=\"" + name + "\"";
    if (format == "csv") {
      r.contentType = "text/csv; charset=utf-8";
      r.body = query::SelectionCsv(sheet);
      return r;
    }
    // Any format but csv is made as a workbook. A failure returns a fresh error page, so whatever
    // SelectionXlsx had put in r.body is not sent.
    std::string why;
    if (!query::SelectionXlsx(sheet, r.body, why))
      return ErrorPage(500, "The workbook could not be made: " + why);
    r.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return r;
  }

  // The print view lists every row on one page.
  const bool printAll = Param(params, "print") == "1";
  // At least 1 even with no rows, since the next line divides by it. That line rounds up: 120 rows
  // at 50 a page give (120 + 49) / 50 = 3 pages, and 0 rows still give 1.
  const int perPage = printAll ? std::max(total, 1) : kRowsPerPage;
  const int pages = std::max(1, (total + perPage - 1) / perPage);
  // A page past the end (the filters narrowed the list since the link was
  // made) is the last page.
  const int page = std::min(IntParam(params, "page", 1, INT_MAX).value_or(1), pages);

  main = "<h1>" + EscapeHtml(title) + "</h1>\n";
  // --- filters ---
  const std::size_t filtersApplied = applied.size();
  main +=
      "<details id=\"filter-panel\" class=\"filter-panel\" open><summary>Filters" +
      (filtersApplied == 0 ? std::string() : " (" + std::to_string(filtersApplied) + " applied)") +
      "</summary>\n";
  // Submitting a GET form replaces the query of its address, so the table, the sort and the basket
  // have to go along as hidden fields. The page number is not among them, so applying filters
  // starts at the first page again.
  main +=
      "<form class=\"filters\" id=\"filters\" action=\"/table\" method=\"get\" "
      "aria-label=\"Filters\">\n"
      "<input type=\"hidden\" name=\"t\" value=\"" +
      std::to_string(t) + "\">\n";
  if (sort) {
    main += "<input type=\"hidden\" name=\"sort\" value=\"" + std::to_string(*sort) + "\">\n";
    if (descending) main += "<input type=\"hidden\" name=\"dir\" value=\"desc\">\n";
  }
  for (const auto& b : basket)
    main += "<input type=\"hidden\" name=\"d\" value=\"" + b.first + "\">\n";
  bool anyCriterion = false;
  // A field's error stands beside it and is read with it.
  auto fieldError = [&](const std::string& name) -> std::pair<std::string, std::string> {
    const auto it = fieldProblems.find(name);
    if (it == fieldProblems.end()) return {};
    return {" aria-invalid=\"true\" aria-describedby=\"" + name + "-error\"",
            "<span class=\"field-error\" id=\"" + name + "-error\">" + EscapeHtml(it->second) +
                "</span>"};
  };
  if (facets.contains("criteria")) {
    for (const auto& c : facets["criteria"]) {
      const std::string name = "c" + std::to_string(c["criterion"].get<int>());
      const std::string column = c["column"].get<std::string>();
      const std::string op = c["op"].get<std::string>();
      bool number = false;
      for (const auto& n : facets["numbers"]) number = number || n["column"] == column;
      // Has to be the same test as in the loop that read the parameters; otherwise a criterion
      // would be offered under a name that is treated as an old address, or not offered at all.
      if (number && (op == ">=" || op == "<=")) continue;  // a range below
      anyCriterion = true;
      const std::string current = query::Trim(Param(params, name));
      const auto [invalid, error] = fieldError(name);
      if (c.contains("values")) {
        // One box per value, with what ticking it would list under the other
        // filters; a ticked value stays enabled to be unticked.
        std::vector<std::string> ticked;
        // Compared in upper case on both sides, so c2=npn in an address ticks the box for "NPN".
        for (const auto& [k, v] : state)
          if (k == name) ticked.push_back(query::Upper(v));
        main += "<fieldset class=\"filter picks\" id=\"" + name + "\"><legend>" +
                EscapeHtml(column) + "</legend>" + error + "<div class=\"pick-values\">";
        int k = 0;
        for (const auto& v : c["values"]) {
          const std::string text = v["value"].get<std::string>();
          const int count = v["devices"].get<int>();
          const bool on =
              std::find(ticked.begin(), ticked.end(), query::Upper(text)) != ticked.end();
          const std::string id = name + "-" + std::to_string(++k);
          main += "<label for=\"" + id + "\"" + (count == 0 && !on ? " class=\"none\"" : "") +
                  "><input type=\"checkbox\" id=\"" + id + "\" name=\"" + name + "\" value=\"" +
                  EscapeAttribute(text) + "\"" + (on ? " checked" : "") + invalid + "> " +
                  EscapeHtml(text) + " <span class=\"count\">(" + std::to_string(count) +
                  ")</span></label>";
        }
        main += "</div></fieldset>\n";
        continue;
      }
      main += "<div class=\"filter\"><label for=\"" + name + "\">" + EscapeHtml(column) + " " +
              EscapeHtml(OperatorWords(op)) + "</label>\n";
      main += "<input type=\"text\" id=\"" + name + "\" name=\"" + name +
              "\" size=\"8\" maxlength=\"255\" value=\"" + EscapeAttribute(current) + "\"" +
              invalid + ">";
      main += error + "</div>\n";
    }
  }
  if (facets.contains("numbers")) {
    for (const auto& n : facets["numbers"]) {
      anyCriterion = true;
      const std::string column = n["column"].get<std::string>();
      const std::string id = std::to_string(n["number"].get<int>());
      main += "<fieldset class=\"filter range\"><legend>" + EscapeHtml(column) + "</legend>";
      for (const auto& [bound, words] :
           {std::pair{"min", "at least"}, std::pair{"max", "at most"}}) {
        const std::string name = bound + id;
        std::string current;
        // Read from state, since a value that came under the old criterion name is there as min or
        // max but not in the parameters. The name occurs at most once, so the overwriting loop
        // simply finds it.
        for (const auto& [k, v] : state) current = k == name ? v : current;
        const auto [invalid, error] = fieldError(name);
        const double hint = n[bound].get<double>();
        main += "<span class=\"bound\"><label for=\"" + name + "\">" + words +
                "</label> <input type=\"text\" inputmode=\"decimal\" id=\"" + name + "\" name=\"" +
                name + "\" size=\"7\" maxlength=\"255\" placeholder=\"" +
                EscapeAttribute(query::Trim(CellText(hint))) + "\" value=\"" +
                EscapeAttribute(current) + "\"" + invalid + ">" + error + "</span>";
      }
      main += "</fieldset>\n";
    }
  }
  if (anyCriterion) {
    main += "<div class=\"filter\"><button type=\"submit\">Apply</button></div>\n";
  } else {
    main += "<p class=\"muted\">This table is listed whole; it takes no criteria.</p>\n";
  }
  // The column chooser: part of the form, so its state is in the address.
  if (columnCount > 1) {
    main +=
        "<fieldset class=\"filter columns\" id=\"columns\"><legend>Columns shown</legend>"
        "<input type=\"hidden\" name=\"cols\" value=\"1\"><div class=\"pick-values\">";
    // Starts at 1: the part number is always shown and so has no box.
    for (int c = 1; c < columnCount; ++c) {
      const std::string id = "col-" + std::to_string(c);
      main += "<label for=\"" + id + "\"><input type=\"checkbox\" id=\"" + id +
              "\" name=\"col\" value=\"" + std::to_string(c) + "\"" +
              (shownColumn[static_cast<std::size_t>(c)] ? " checked" : "") + "> " +
              EscapeHtml(labels[static_cast<std::size_t>(c)]) + "</label>";
    }
    main += "</div></fieldset>\n";
  }
  main += "</form>\n</details>\n";
  if (!problem.empty())
    main += "<p class=\"notice error\" role=\"alert\">" + EscapeHtml(problem) + "</p>\n";

  // The count says what was applied, and what was not.
  main += "<div id=\"results\">\n";
  // Each filled field as a chip that removes it, and one link that clears
  // them all; sort and chart stay.
  if (!chips.empty()) {
    // Builds a link from state without the pairs that drop picks out. It leads to the first page,
    // since the list changes length when a filter goes.
    auto without = [&](const std::function<bool(const std::string&, const std::string&)>& drop) {
      State kept;
      for (const auto& [k, v] : state)
        if (!drop(k, v) && k != "page") kept.emplace_back(k, v);
      return Href(kept);
    };
    main += "<ul class=\"chips\" aria-label=\"Filters applied\">";
    for (const Chip& chip : chips) {
      const bool bad = fieldProblems.count(chip.field) != 0;
      main +=
          "<li><a class=\"chip" + std::string(bad ? " bad" : "") + "\" href=\"" +
          EscapeAttribute(without([&](const std::string& k, const std::string& v) {
            // Both must agree: with c2=NPN and c2=PNP, the link of the NPN chip drops the first
            // and keeps the second.
            return k == chip.field && v == chip.value;
          })) +
          "\">" + EscapeHtml(chip.words) + (bad ? " (not applied)" : "") +
          " <span aria-hidden=\"true\">\xC3\x97</span><span class=\"sr\"> (remove)</span></a></li>";
    }
    main += "<li><a class=\"clear-all\" href=\"" +
            EscapeAttribute(without([&](const std::string& k, const std::string&) {
              // Goes by field, so all ticked values of a list are dropped, while the chosen
              // columns and the ticked devices stay.
              for (const Chip& chip : chips)
                if (chip.field == k) return true;
              return false;
            })) +
            "\">Clear all</a></li></ul>\n";
  }
  main += "<p id=\"device-count\" aria-live=\"polite\"><strong>" + std::to_string(total) +
          "</strong> " + (total == 1 ? "device" : "devices") +
          (applied.empty() ? "" : " pass the criteria (" + EscapeHtml(criteriaWords) + ")") + ".";
  if (!fieldProblems.empty()) {
    main += " <span class=\"field-error\">" + std::to_string(fieldProblems.size()) +
            (fieldProblems.size() == 1 ? " filter is" : " filters are") +
            " not applied: see beside " + (fieldProblems.size() == 1 ? "it" : "them") + ".</span>";
  }
  main += "</p>\n";
  // --- chart: above the rows, where it is seen ---
  std::string chart;
  if (numeric.size() >= 2) {
    chart +=
        "<section class=\"chart\" aria-labelledby=\"chart-title\">\n<h2 id=\"chart-title\">Scatter "
        "plot</h2>\n"
        "<div class=\"actions\">";
    // These lists stand outside the filter form and join it by their form attribute, so Plot
    // submits the filters too, and Apply keeps the chart.
    for (const auto& [name, axis, current] :
         {std::tuple{"x", "Across", chartX}, std::tuple{"y", "Up", chartY}}) {
      chart += std::string("<label for=\"chart-") + name + "\">" + axis +
               "</label> <select form=\"filters\" id=\"chart-" + name + "\" name=\"" + name +
               "\"><option value=\"\">choose a column</option>";
      for (int c : numeric) {
        chart += "<option value=\"" + std::to_string(c) + "\"" +
                 (current && *current == c ? " selected" : "") + ">" +
                 EscapeHtml(labels[static_cast<std::size_t>(c)]) + "</option>";
      }
      chart += "</select> ";
    }
    for (const auto& [name, axis, current] :
         {std::tuple{"xscale", "Across", scaleX}, std::tuple{"yscale", "Up", scaleY}}) {
      chart += std::string("<label for=\"chart-") + name + "\">" + axis +
               " scale</label> <select form=\"filters\" id=\"chart-" + name + "\" name=\"" + name +
               "\">";
      for (const auto& [value, words, scale] :
           {std::tuple{"", "automatic", AxisScale::kAuto},
            std::tuple{"linear", "linear", AxisScale::kLinear},
            std::tuple{"log", "logarithmic", AxisScale::kLog}}) {
        chart += std::string("<option value=\"") + value + "\"" +
                 (current == scale ? " selected" : "") + ">" + words + "</option>";
      }
      chart += "</select> ";
    }
    chart += "<button type=\"submit\" form=\"filters\">Plot</button></div>\n";
    if (chartX && chartY) {
      std::vector<double> xs, ys;
      std::vector<std::pair<double, double>> values(devices.size());
      std::vector<bool> plotted(devices.size(), false);
      for (std::size_t i = 0; i < devices.size(); ++i) {
        const auto vx = CellNumber(devices[i].fields[static_cast<std::size_t>(*chartX)].second);
        const auto vy = CellNumber(devices[i].fields[static_cast<std::size_t>(*chartY)].second);
        // A device needs a number in both columns. xs and ys are filled together, so the axes are
        // chosen from exactly the values that are plotted, and plotted marks the devices the
        // second loop may use.
        if (!vx || !vy) continue;
        plotted[i] = true;
        values[i] = {*vx, *vy};
        xs.push_back(*vx);
        ys.push_back(*vy);
      }
      PlotAxis ax = ChooseAxis(labels[static_cast<std::size_t>(*chartX)], xs, scaleX);
      PlotAxis ay = ChooseAxis(labels[static_cast<std::size_t>(*chartY)], ys, scaleY);
      // A box dragged across the plot fills the ranges of the axes' columns.
      if (facets.contains("numbers")) {
        // minField and maxField name the inputs of the filter form, such as min2 and max2 for
        // number 2. An axis whose label matches no number column keeps them empty; when both axes
        // do, the caption leaves out the hint about dragging.
        for (PlotAxis* a : {&ax, &ay}) {
          for (const auto& n : facets["numbers"]) {
            if (n["column"].get<std::string>() != a->name) continue;
            const std::string id = std::to_string(n["number"].get<int>());
            a->minField = "min" + id;
            a->maxField = "max" + id;
          }
        }
      }
      std::vector<PlotPoint> points;
      for (std::size_t i = 0; i < devices.size(); ++i) {
        if (!plotted[i]) continue;
        const DeviceRow& d = devices[i];
        points.push_back({values[i].first, values[i].second,
                          d.part + ": " + d.fields[static_cast<std::size_t>(*chartX)].second +
                              ", " + d.fields[static_cast<std::size_t>(*chartY)].second,
                          DeviceHref(t, d.row)});
      }
      const bool drag = !ax.minField.empty() || !ay.minField.empty();
      std::string refused;
      for (const PlotAxis* a : {&ax, &ay}) {
        if (a->logRefused)
          refused += " " + EscapeHtml(a->name) +
                     " is drawn linear: a log scale needs every value above zero.";
      }
      chart +=
          "<figure class=\"chart\" aria-labelledby=\"chart-caption\">" +
          ScatterSvg(ax, ay, points) + "<figcaption id=\"chart-caption\">" +
          EscapeHtml(ay.name + (ay.log ? " (log)" : "") + " against " + ax.name +
                     (ax.log ? " (log)" : "")) +
          ": " + std::to_string(points.size()) + " of " + std::to_string(total) +
          " devices plotted." + refused +
          (points.empty() ? std::string()
                          : " The list below names each point: arrow keys move through it, "
                            "Enter opens the device.") +
          (drag ? " Drag a box across the plot to set the ranges of its columns." : std::string()) +
          "</figcaption>" + (points.empty() ? std::string() : PointList("Plotted devices")) +
          "</figure>\n";
    }
    chart += "</section>\n";
  }
  main += chart;
  // --- compare and rows ---
  // The basket's devices on this page are ticked in the rows; the others
  // stand in the form. "Keep ticked" puts the ticks in the address (the
  // script keeps them as they are made).
  std::set<std::string> onPage;
  // For 120 rows at 50 a page, page 3 runs from 100 to 119; min stops it at the end of the list.
  // The ids have the same form as those in the basket.
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
    onPage.insert(std::to_string(t) + "-" +
                  std::to_string(devices[static_cast<std::size_t>(i)].row));
  main +=
      "<form id=\"compare\" class=\"compare actions\" action=\"/compare\" method=\"get\">"
      "<button type=\"submit\">Compare ticked devices</button> <span id=\"compare-status\" "
      "class=\"muted\" "
      "aria-live=\"polite\"></span> <button type=\"submit\" id=\"keep-ticked\" "
      "formaction=\"/table\">Keep ticked devices while paging</button> <button type=\"button\" "
      "id=\"untick-all\" hidden>Untick all</button>";
  // "Keep ticked" sends this form to /table, so the state has to go along. d is left out because
  // the ticked boxes send it themselves, and page because it is written once below.
  for (const auto& [name, value] : state) {
    if (name == "d" || name == "page" || value.empty()) continue;
    main += "<input type=\"hidden\" name=\"" + EscapeAttribute(name) + "\" value=\"" +
            EscapeAttribute(value) + "\">";
  }
  main += "<input type=\"hidden\" name=\"page\" value=\"" + std::to_string(page) + "\">";
  std::string elsewhere;
  for (const auto& [id, part] : basket) {
    // A device on this page has its box in its row; a second one here would send the id twice and
    // keep the device in the basket after its row was unticked.
    if (onPage.count(id) != 0) continue;
    elsewhere += "<label for=\"basket-" + id + "\"><input type=\"checkbox\" id=\"basket-" + id +
                 "\" name=\"d\" value=\"" + id + "\" checked> " + EscapeHtml(part) + "</label> ";
  }
  main += "<span id=\"basket\" class=\"basket\">" +
          (elsewhere.empty() ? std::string()
                             : "<span class=\"muted\">Also ticked:</span> " + elsewhere) +
          "</span></form>\n";
  main +=
      "<div class=\"scroll\"><table class=\"grid\" id=\"devices\">\n<thead><tr><th scope=\"col\" "
      "class=\"pick\"><span class=\"muted\">Compare</span></th>";
  for (int c = 0; c < columnCount; ++c) {
    if (!shownColumn[static_cast<std::size_t>(c)]) continue;
    const bool sorted = sort && *sort == c;
    // The first click on a column sorts it ascending, a click on the column already ascending
    // turns it descending, and the next turns it back. An empty dir is dropped by Href. As state
    // has no page, a new order starts at the first page.
    const State next =
        With(With(state, "sort", std::to_string(c)), "dir", sorted && !descending ? "desc" : "");
    main +=
        "<th scope=\"col\"" +
        std::string(sorted ? descending ? " aria-sort=\"descending\"" : " aria-sort=\"ascending\""
                           : "") +
        "><a href=\"" + EscapeAttribute(Href(next)) + "\">" +
        EscapeHtml(labels[static_cast<std::size_t>(c)]) +
        (sorted ? descending ? " \xE2\x96\xBC" : " \xE2\x96\xB2" : "") + "</a></th>";
    // Must stay in step with the extra cell written after the part number in each row, or the
    // later cells shift under the wrong headings.
    if (c == 0 && anyMarks) main += "<th scope=\"col\" class=\"marks\">Notes</th>";
  }
  main += "</tr></thead>\n<tbody>\n";
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) {
    const DeviceRow& d = devices[static_cast<std::size_t>(i)];
    const std::string id = std::to_string(t) + "-" + std::to_string(d.row);
    const bool inBasket =
        std::any_of(basket.begin(), basket.end(), [&](const auto& b) { return b.first == id; });
    // The table stands outside the compare form, so each box names that form to be sent with it.
    main += "<tr><td class=\"pick\"><input type=\"checkbox\" form=\"compare\" name=\"d\" value=\"" +
            id + "\" aria-label=\"Compare " + EscapeAttribute(d.fields.empty() ? id : d.part) +
            "\" data-part=\"" + EscapeAttribute(d.part) + "\"" + (inBasket ? " checked" : "") +
            "></td>";
    for (std::size_t c = 0; c < d.fields.size(); ++c) {
      if (!shownColumn[c]) continue;
      if (c == 0) {
        // The link uses the device's row in the table, not its place i in the list, which changes
        // with sorting and filtering.
        main += "<td class=\"part\"><a href=\"" + EscapeAttribute(DeviceHref(t, d.row)) + "\">" +
                EscapeHtml(d.part) + "</a></td>";
        if (anyMarks) main += "<td class=\"marks\">" + EscapeHtml(d.marks) + "</td>";
      } else {
        main += "<td>" + EscapeHtml(d.fields[c].second) + "</td>";
      }
    }
    main += "</tr>\n";
  }
  main += "</tbody></table></div>\n";
  if (!key.empty()) {
    main +=
        "<section class=\"key\" aria-labelledby=\"key-title\"><h2 id=\"key-title\">Notes</h2><dl>";
    for (const auto& [letter, text] : key)
      main += "<dt>" + EscapeHtml(letter) + "</dt><dd>" + EscapeHtml(text) + "</dd>";
    main += "</dl></section>\n";
  }
  if (pages > 1) {
    main += "<nav class=\"pager\" aria-label=\"Pages\">";
    if (page > 1)
      main += "<a rel=\"prev\" href=\"" +
              EscapeAttribute(Href(With(state, "page", std::to_string(page - 1)))) +
              "\">Previous</a>";
    main += "<span>Page " + std::to_string(page) + " of " + std::to_string(pages) + "</span>";
    if (page < pages)
      main += "<a rel=\"next\" href=\"" +
              EscapeAttribute(Href(With(state, "page", std::to_string(page + 1)))) + "\">Next</a>";
    main += "</nav>\n";
  }

  // Below the rows, so that the first rows stay on the first screen.
  // Downloads and the print view take the whole selection, not this page.
  if (total > 0) {
    // The same state under another path gives the file the page's filters, order and columns; Href
    // skips the empty page.
    const State whole = With(state, "page", "");
    main += "<p class=\"actions exports\"><a href=\"" + EscapeAttribute(Href(whole, "/table.csv")) +
            "\" download>CSV</a> <a href=\"" + EscapeAttribute(Href(whole, "/table.xlsx")) +
            "\" download>XLSX</a> <span class=\"muted\">of all " + std::to_string(total) +
            (total == 1 ? " device" : " devices") + "</span>";
    if (printAll)
      main += " <button type=\"button\" id=\"print\">Print</button>";
    else
      main += " <a href=\"" + EscapeAttribute(Href(With(whole, "print", "1"))) +
              "\">Print view of all rows</a>";
    main += "</p>\n";
  }
  // The same selection from a shell and from a program: the applied
  // criteria alone, in the page's order, which gives the page's rows.
  {
    std::string command = "orvelt select --table " + std::to_string(t);
    std::string api = "/api/v1/tables/" + std::to_string(t) + "/rows";
    char sep = '?';
    for (const std::string& a : applied) {
      // The quoting matters because criteria hold spaces and signs such as "<" and ">", which a
      // shell would take for redirections. HTML escaping comes later, once over the finished
      // command, so the browser shows the shell's form unchanged.
      command += " --where " + ShellWord(a);
      api += sep + std::string("where=") + EscapeUrl(a);
      sep = '&';
    }
    main +=
        "<details class=\"share\"><summary>This selection as a command or an API call</summary>"
        "<p><code id=\"as-command\">" +
        EscapeHtml(command) +
        "</code> <button type=\"button\" data-copy=\"as-command\">Copy as command</button></p>"
        "<p><code id=\"as-api\" data-path=\"" +
        EscapeAttribute(api) + "\">" + EscapeHtml(api) +
        "</code> <button type=\"button\" data-copy=\"as-api\">Copy as API call</button></p>";
    if (sort)
      main += "<p class=\"muted\">Both list the devices in the guide's order, not by " +
              EscapeHtml(labels[static_cast<std::size_t>(*sort)]) + ".</p>";
    main += "<p id=\"copy-status\" class=\"muted\" aria-live=\"polite\"></p></details>\n";
  }
  main += "</div>\n";
  return HtmlPage(title, main);
}

}  // namespace orvelt::web
