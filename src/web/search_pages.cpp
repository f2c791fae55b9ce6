// The search box, the device page and the side-by-side comparison.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "query/device_relations.h"
#include "query/part_record.h"
#include "query/query_answers.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "screens/part_number_search.h"
#include "tables/device_page.h"
#include "web/escape.h"
#include "web/page_session.h"

namespace orvelt::web {

namespace {

// Matches are shown a page at a time: a one-letter text matches every device.
constexpr int kPageMatches = 100;
// The most a request may ask for through its limit parameter; Search answers a larger one with an
// error instead of cutting it down.
constexpr int kMaxPageMatches = 1000;
// The error text in Compare names this figure in words of its own, so the two must change
// together.
constexpr std::size_t kMaxCompared = 6;
constexpr std::size_t kSimilarDevices = 5;

// Copied out of the query records as plain values, so that Search can build its lists after the
// database run has ended.
struct PartMatch {
  int table, row;
  std::string number, tableName;
};
// A row of 0 marks a competitor's number with no replacement listed, so there is no device to link
// to.
struct CrossMatch {
  int table, row;
  std::string competitor, replacement, tableName;
  std::vector<std::string> compatibility;
};

std::string Paragraphs(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "<p>" + EscapeHtml(line) + "</p>\n";
  return out;
}

}  // namespace

// Renders one row as an article and hands the page title back through title. Both callers run it
// inside db_.Run with the device's table already selected, because the row number means nothing
// without that selection. A non-empty via is the competitor's number that led here; the callers
// pass it only once a lookup has confirmed it.
std::string PageSession::DeviceMain(int row, const CountedString& via, std::string& title) {
  const query::DevicePageRecord page = query::BuildDevicePage(db_, row, via);
  title = page.category ? page.tableName : page.partNumber;
  std::string main = "<article class=\"device\">\n<h1>" + EscapeHtml(title) + "</h1>\n";
  main += "<p class=\"muted\">" + std::string(page.category ? "Category page of " : "") +
          "<a href=\"/table?t=" + std::to_string(page.table) + "\">" + EscapeHtml(page.tableName) +
          "</a></p>\n";
  // A category row is preformatted text under its table's name. It returns early, so it has no
  // fields, notes or relations. The lines are escaped one by one and keep their breaks inside the
  // pre element.
  if (page.category) {
    std::string text;
    for (const auto& line : page.categoryPage) text += EscapeHtml(line) + "\n";
    main += "<pre class=\"page\">" + text + "</pre>\n";
    return main + "</article>\n";
  }
  main += "<dl class=\"fields\">\n";
  for (const auto& [label, value] : page.fields) {
    main += "<dt>" + EscapeHtml(label) + "</dt><dd>" + EscapeHtml(value) + "</dd>\n";
  }
  main += "</dl>\n";
  // The key pairs each letter with its note. The raw footnote lines are used only when there is no
  // key, so the notes do not appear twice.
  const std::vector<std::pair<std::string, std::string>> key = query::FootnoteKey(db_, row);
  if (!key.empty()) {
    // The letters the values end with, each with its note.
    main +=
        "<section class=\"key\" aria-labelledby=\"key-title\"><h2 id=\"key-title\">Notes</h2>"
        "<dl>";
    for (const auto& [letter, text] : key)
      main += "<dt>" + EscapeHtml(letter) + "</dt><dd>" + EscapeHtml(text) + "</dd>";
    main += "</dl></section>\n";
  } else if (!page.footnoteLines.empty()) {
    main += "<div class=\"footnotes\">\n" + Paragraphs(page.footnoteLines) + "</div>\n";
  }
  // Compatibility is a statement about a pair of numbers, so its lines are shown only together
  // with the number being replaced.
  if (!page.replaces.empty()) {
    main += "<p class=\"replaces\">" +
            EscapeHtml(std::string(kSimilarReplacement) + " " + page.replaces) + "</p>\n";
    main += "<div class=\"compat\">\n" + Paragraphs(page.compatibilityLines) + "</div>\n";
  }
  main += DeviceRelations(page.table, row, page.partNumber);
  main += "</article>\n";
  return main;
}

// Builds up to three independent sections: numbers replaced, similar devices, and a filter link
// for devices that meet or exceed this one. A section whose query finds nothing is left out, so
// the result may be empty. The queries read the row from the currently selected table; the table
// argument serves only the links and must name that same table.
std::string PageSession::DeviceRelations(int table, int row, const std::string& number) {
  const std::vector<query::ReplacedNumber> replaced = query::ReplacedNumbers(db_, row);
  const std::vector<query::SimilarDevice> similar =
      query::SimilarDevices(db_, row, kSimilarDevices);
  const std::vector<query::MeetsBound> bounds = query::MeetsOrExceeds(db_, row);
  std::string out;
  if (!replaced.empty()) {
    out +=
        "<section class=\"relations\" aria-labelledby=\"replaces-title\"><h2 "
        "id=\"replaces-title\">Competitors' numbers it replaces</h2>\n<p class=\"muted\">" +
        std::to_string(replaced.size()) + (replaced.size() == 1 ? " number" : " numbers") +
        " from this table's cross references. The database does not say which maker each "
        "number is from: these are industry numbers, made by several.</p>\n"
        "<div class=\"scroll\"><table class=\"grid\" id=\"replaced\" "
        "aria-labelledby=\"replaces-title\">\n<thead><tr><th scope=\"col\">Competitor's "
        "number</th><th scope=\"col\">Compatibility of the pair</th></tr></thead>\n<tbody>\n";
    for (const query::ReplacedNumber& n : replaced) {
      std::string statements;
      for (const auto& line : n.compatibility.lines)
        statements += (statements.empty() ? "" : " ") + line;
      // The competitor's number goes into the link along with the row, so that the page it opens
      // can say which number the device replaces.
      out += "<tr><td><a href=\"" + EscapeAttribute(DeviceHref(table, row, n.competitor)) + "\">" +
             EscapeHtml(n.competitor) + "</a></td><td>" + EscapeHtml(statements) + "</td></tr>\n";
    }
    out += "</tbody></table></div></section>\n";
  }
  if (!similar.empty()) {
    std::string criteria;
    for (int i = 1; i <= db_.Table().CriteriaCount(); ++i) {
      const std::string name = query::ColumnName(db_, db_.Table().CriteriaColumn(i));
      if (criteria.find(name) == std::string::npos)
        criteria += (criteria.empty() ? "" : ", ") + name;
    }
    out +=
        "<section class=\"relations\" aria-labelledby=\"similar-title\"><h2 "
        "id=\"similar-title\">Similar devices</h2>\n<p class=\"muted\">Nearest in this table "
        "on its criteria (" +
        EscapeHtml(criteria) +
        "): a different value of a list counts 1, numbers count the decades between them, at "
        "most 1 each.</p>\n<ol class=\"similar\" id=\"similar\">";
    for (const query::SimilarDevice& s : similar) {
      char distance[32];
      std::snprintf(distance, sizeof distance, "%.2f", s.distance);
      out += "<li><a href=\"" + EscapeAttribute(DeviceHref(table, s.row)) + "\">" +
             EscapeHtml(s.partNumber) + "</a> <span class=\"muted\">distance " + distance +
             "</span></li>";
    }
    out += "</ol></section>\n";
  }
  if (!bounds.empty()) {
    // The link and the visible list grow in the same loop, so the filters and the words describe
    // the same bounds. A bound of at least 60 on column 4 adds "&min4=60" and the line "at least
    // 60"; a bound both ways sets min and max to the same value and reads "is".
    std::string href = "/table?t=" + std::to_string(table), list;
    bool assumed = false;
    for (const query::MeetsBound& b : bounds) {
      const std::string id = std::to_string(b.column);
      if (b.atLeast) href += "&min" + id + "=" + EscapeUrl(b.value);
      if (b.atMost) href += "&max" + id + "=" + EscapeUrl(b.value);
      const std::string words = b.atLeast && b.atMost ? " is "
                                : b.atLeast           ? " at least "
                                                      : " at most ";
      list += "<li>" + EscapeHtml(b.name + words + b.value);
      // One assumed bound is enough to bring in the explanation of the asterisk below the list; it
      // is written once however many bounds carry the mark.
      if (b.why == "assumed") {
        list += "<sup>*</sup>";
        assumed = true;
      } else if (b.why == "nominal") {
        list += " <span class=\"muted\">(a nominal value)</span>";
      } else if (b.why == "rating") {
        list += " <span class=\"muted\">(a rating: more is better)</span>";
      }
      list += "</li>";
    }
    out +=
        "<section class=\"relations\" aria-labelledby=\"meets-title\"><h2 "
        "id=\"meets-title\">Meets or exceeds</h2>\n<p><a id=\"meets-link\" href=\"" +
        EscapeAttribute(href) + "\">Devices of this table that meet or exceed " +
        EscapeHtml(number) + "</a>: this device's own values as the table's filters.</p>\n<ul>" +
        list + "</ul>\n<p class=\"muted\" id=\"meets-key\">";
    if (assumed)
      out +=
          "<sup>*</sup> The database does not say which way is better for this column: at least "
          "is assumed. ";
    out +=
        "Other columns in the way the table's own criteria ask for them. The price is left "
        "out.</p></section>\n";
  }
  return out;
}

// Answers a device's own address, made of table, row and an optional competitor's number in via.
// The table is checked first, but the row can be checked only inside the run, since its upper
// limit is the row count of the selected table. The flag known carries that result out.
PageResponse PageSession::Device(const Params& params) {
  const int tables = TableCount();
  const auto table = IntParam(params, "table", 1, tables);
  const std::string via = query::Upper(TrimSpaces(Param(params, "via")));
  if (!table || via.size() > kMaxQueryLength) return ErrorPage(404, "There is no such device.");
  std::string title, main;
  bool known = false;
  const bool ran = db_.Run([&] {
    db_.Table().SelectTable(*table);
    const auto row = IntParam(params, "row", 1, db_.Table().RowCount());
    if (!row) return;
    known = true;
    // The competitor's side is shown only when that number really leads
    // here, so an address cannot put a false statement on the page.
    CountedString replaces;
    if (!via.empty()) {
      const CountedString text = query::ToCp437(via);
      // The lookup can leave a different table selected, so a matching row number alone proves
      // nothing: row 12 of another table would pass. The table has to match too, and the hit must
      // have come through a cross reference, not a maker's own number.
      const int found = db_.Lookup().FindPartNumber(text);
      if (found == *row && db_.Table().Table() == *table && db_.Lookup().MatchedByCrossRef())
        replaces = text;
      // Sets the flag to the verdict just reached, so that a cross reference leading to some other
      // device does not count for this page.
      db_.Lookup().SetMatchedByCrossRef(!replaces.empty());
      // Goes back to the requested table after the lookup; DeviceMain would otherwise read this
      // row number in whatever table the lookup ended on.
      db_.Table().SelectTable(*table);
    }
    main = DeviceMain(*row, replaces, title);
  });
  // Comes before the test of known, because a run that broke off may also leave known false, and a
  // database failure would then be reported as a missing device.
  if (auto failed = Failed(ran)) return *failed;
  if (!known) return ErrorPage(404, "There is no such device.");
  return HtmlPage(title, main);
}

// A search ends in one of four ways: an exact number shows its device page at once, a single
// partial match redirects to that device, several are listed a page at a time, and none goes to
// NotFound. The database work happens in one run; the lists are rendered afterwards from copies.
PageResponse PageSession::Search(const Params& params) {
  const std::string typed = Param(params, "q");
  // The length is measured before trimming, so surrounding spaces count towards the limit.
  if (typed.size() > kMaxQueryLength) {
    return ErrorPage(
        400, "A part number has at most " + std::to_string(kMaxQueryLength) + " characters.");
  }
  const std::string number = query::Upper(TrimSpaces(typed));
  // A blank search is no error; it sends the browser back to the start page.
  if (number.empty()) {
    PageResponse r;
    r.status = 303;
    r.location = "/";
    return r;
  }
  // A missing or empty parameter takes the default, while one that is given but out of range
  // leaves the optional empty and is refused below. A mistyped offset therefore does not silently
  // show the first page.
  const auto offset = Param(params, "offset").empty() ? std::optional<int>(0)
                                                      : IntParam(params, "offset", 0, INT32_MAX);
  const auto limit = Param(params, "limit").empty() ? std::optional<int>(kPageMatches)
                                                    : IntParam(params, "limit", 1, kMaxPageMatches);
  if (!offset || !limit) {
    return ErrorPage(400, "A page of matches starts at a whole number and holds 1 to " +
                              std::to_string(kMaxPageMatches) + ".");
  }
  const query::MatchWindow window{static_cast<std::size_t>(*offset),
                                  static_cast<std::size_t>(*limit)};
  const CountedString text = query::ToCp437(number);
  std::string title, main;
  std::vector<PartMatch> parts;
  std::vector<CrossMatch> crosses;
  std::vector<std::string> notes;
  // Totals over the whole database, where parts and crosses hold only the rows of the requested
  // window. The code below needs both to tell an empty search from a page past the end.
  std::size_t partCount = 0, crossCount = 0;
  bool exact = false;
  const bool ran = db_.Run([&] {
    // Gives the lookup a fixed starting point, so that a table selected for an earlier page has no
    // bearing on it.
    db_.Table().SelectTable(1);
    const int row = db_.Lookup().FindPartNumber(text);
    if (row != 0) {
      exact = true;
      // Has to follow the lookup directly and stay inside the run, because DeviceMain reads the
      // row from the table the lookup has selected. The typed text is passed on only when it
      // matched as a competitor's number.
      main = DeviceMain(row, db_.Lookup().MatchedByCrossRef() ? text : CountedString(), title);
      return;
    }
    // The same lists as the search and xref commands give, a page of each.
    for (const auto& j : query::SearchRecords(db_, text, 0, window, partCount))
      parts.push_back({j["table"], j["row"], j["partNumber"], j["tableName"]});
    for (const auto& j : query::XrefRecords(db_, text, 0, notes, window, crossCount)) {
      crosses.push_back({j["table"], j["row"], j["competitor"], j["replacement"], j["tableName"],
                         j["compatibility"]});
    }
  });
  if (auto failed = Failed(ran)) return *failed;
  if (exact) return HtmlPage(title, main, number);

  // One device answers: its page, through the competitor's number when
  // that is how it was found.
  if (partCount + crossCount == 1 && parts.size() + crosses.size() == 1 &&
      (crosses.empty() || crosses[0].row != 0)) {
    // Both the total and the rows in hand must be one. With a single match and an offset of 1 the
    // total is 1 but no row was fetched, so there is nothing to redirect to. A lone competitor's
    // number without a replacement is listed instead, as it has no device page.
    PageResponse r;
    r.status = 303;
    r.location = parts.empty() ? DeviceHref(crosses[0].table, crosses[0].row, crosses[0].competitor)
                               : DeviceHref(parts[0].table, parts[0].row);
    return r;
  }

  main = "<h1>Matches for " + EscapeHtml(number) + "</h1>\n";
  for (const auto& note : notes) main += "<p class=\"notice\">" + EscapeHtml(note) + "</p>\n";
  // Tests the totals, not the fetched rows: an offset beyond the last match is still a successful
  // search and gets its own notice further down.
  if (partCount == 0 && crossCount == 0) return NotFound(number, main);
  // Where this page stands in a list longer than one page.
  auto shown = [&](std::size_t rows, std::size_t count) -> std::string {
    // Says nothing when the whole list fits. With an offset of 100 and 37 rows left of 137, it
    // reads "101 to 137 of 137."
    if (rows == count) return "";
    return "<p class=\"muted\">" + std::to_string(window.offset + 1) + " to " +
           std::to_string(window.offset + rows) + " of " + std::to_string(count) + ".</p>\n";
  };
  // One offset serves both lists, so the shorter one may run out first: with 250 part numbers and
  // 30 competitors' numbers, the second page shows only the part numbers.
  if (!parts.empty()) {
    main += "<h2 id=\"parts\">Maker's part numbers containing " + EscapeHtml(number) + "</h2>\n";
    main += shown(parts.size(), partCount);
    main +=
        "<div class=\"scroll\"><table class=\"grid\" aria-labelledby=\"parts\">\n<thead><tr><th "
        "scope=\"col\">Part number</th>"
        "<th scope=\"col\">Table</th></tr></thead>\n<tbody>\n";
    for (const auto& p : parts) {
      main += "<tr><td><a href=\"" + EscapeAttribute(DeviceHref(p.table, p.row)) + "\">" +
              EscapeHtml(p.number) + "</a></td><td><a href=\"/table?t=" + std::to_string(p.table) +
              "\">" + EscapeHtml(p.tableName) + "</a></td></tr>\n";
    }
    main += "</tbody></table></div>\n";
  }
  if (!crosses.empty()) {
    main += "<h2 id=\"crosses\">Competitors' numbers containing " + EscapeHtml(number) + "</h2>\n";
    main += shown(crosses.size(), crossCount);
    main +=
        "<div class=\"scroll\"><table class=\"grid\" aria-labelledby=\"crosses\">\n<thead><tr><th "
        "scope=\"col\">Competitor's number</th>"
        "<th scope=\"col\">Replacement</th><th scope=\"col\">Compatibility</th><th "
        "scope=\"col\">Table</th></tr></thead>\n<tbody>\n";
    for (const auto& c : crosses) {
      std::string statements;
      for (const auto& line : c.compatibility) statements += (statements.empty() ? "" : " ") + line;
      main += "<tr><td>" + EscapeHtml(c.competitor) + "</td><td>";
      // Without a replacement there is no row to open, so the cell holds plain words instead of a
      // link.
      main += c.row != 0
                  ? "<a href=\"" + EscapeAttribute(DeviceHref(c.table, c.row, c.competitor)) +
                        "\">" + EscapeHtml(c.replacement) + "</a>"
                  : std::string("<span class=\"muted\">no replacement</span>");
      main += "</td><td>" + EscapeHtml(statements) + "</td><td>" + EscapeHtml(c.tableName) +
              "</td></tr>\n";
    }
    main += "</tbody></table></div>\n";
  }
  // Both lists page together; the links go on while either has more.
  const std::size_t longest = std::max(partCount, crossCount);
  // Leaves out values that equal the defaults, so the first page at the usual size keeps the short
  // address "/search?q=...". A limit the reader chose is carried from page to page.
  auto page = [&](std::size_t from) {
    return "/search?q=" + EscapeUrl(number) +
           (from != 0 ? "&offset=" + std::to_string(from) : std::string()) +
           (*limit != kPageMatches ? "&limit=" + std::to_string(*limit) : std::string());
  };
  if (parts.empty() && crosses.empty()) {
    main += "<p class=\"notice\">No matches this far on; <a href=\"" + EscapeAttribute(page(0)) +
            "\">the first page</a>.</p>\n";
  } else if (window.offset > 0 || window.offset + window.limit < longest) {
    main += "<nav class=\"pages\" aria-label=\"Pages of matches\">";
    if (window.offset > 0) {
      // These are unsigned numbers, so subtracting a limit of 100 from an offset of 50 would wrap
      // to a huge value. Such a step back lands on the first page instead.
      main +=
          "<a rel=\"prev\" id=\"previous-page\" href=\"" +
          EscapeAttribute(page(window.offset > window.limit ? window.offset - window.limit : 0)) +
          "\">Previous page</a> ";
    }
    if (window.offset + window.limit < longest) {
      main += "<a rel=\"next\" id=\"next-page\" href=\"" +
              EscapeAttribute(page(window.offset + window.limit)) + "\">Next page</a>";
    }
    main += "</nav>\n";
  }
  return HtmlPage("Matches for " + number, main, number);
}

// Finishes the page that Search began: main arrives with the heading and notes, and is extended
// here. It needs a database run of its own, since the one in Search has ended. The answer keeps
// status 404 even when close matches are offered.
PageResponse PageSession::NotFound(const std::string& number, std::string main) {
  query::PartRecord record;
  const bool ran = db_.Run([&] { record = db_.Records(1).Build(number); });
  if (auto failed = Failed(ran)) return *failed;
  main += "<p class=\"notice\" id=\"not-found\">" + EscapeHtml(number + kNotFoundSuffix);
  if (record.match == query::MatchKind::kNoReplacement)
    main += " It is a competitor's number for which no replacement is listed.";
  main += "</p>\n";
  if (!record.suggestions.empty()) {
    main +=
        "<h2 id=\"closest\">Closest matches</h2>\n<div class=\"scroll\"><table class=\"grid\" "
        "aria-labelledby=\"closest\">\n"
        "<thead><tr><th scope=\"col\">Number</th><th scope=\"col\">Replacement</th><th "
        "scope=\"col\">Why</th></tr></thead>\n<tbody>\n";
    for (const auto& s : record.suggestions) {
      // Escaped twice, in this order: first as part of an address, so that characters such as & or
      // # stay inside the search text, then for the HTML attribute around it. Both numbers lead
      // back into Search.
      main += "<tr><td><a href=\"/search?q=" + EscapeAttribute(EscapeUrl(s.number)) + "\">" +
              EscapeHtml(s.number) +
              "</a></td><td><a href=\"/search?q=" + EscapeAttribute(EscapeUrl(s.replacement)) +
              "\">" + EscapeHtml(s.replacement) + "</a></td><td>" + EscapeHtml(s.reason) +
              "</td></tr>\n";
    }
    main += "</tbody></table></div>\n";
  } else {
    main += "<p>No number in the database comes close.</p>\n";
  }
  return HtmlPage(number + kNotFoundSuffix, main, number, 404);
}

// Shows 2 to 6 devices, each sent as a repeated d field, in the order they were picked. One bad
// pick refuses the whole comparison, so no table appears with a device silently missing. Picking
// the same device twice is accepted and gives two equal columns.
PageResponse PageSession::Compare(const Params& params) {
  const std::vector<std::string> picked = AllParams(params, "d");
  if (picked.size() < 2 || picked.size() > kMaxCompared) {
    return ErrorPage(400, "Tick 2 to 6 devices to compare them.");
  }
  const int tables = TableCount();
  struct Column {
    int table, row;
    std::string number;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  std::vector<Column> columns;
  bool valid = true;
  const bool ran = db_.Run([&] {
    for (const auto& d : picked) {
      // "TABLE-ROW", both whole numbers in range.
      const std::size_t dash = d.find('-');
      // "3-17" becomes t = 3 and r = 17, wrapped as parameters so that IntParam applies the same
      // range checks as for a page address. Without a dash, r is left empty.
      Params one{{"t", d.substr(0, dash)},
                 {"r", dash == std::string::npos ? "" : d.substr(dash + 1)}};
      const auto t = IntParam(one, "t", 1, tables);
      if (!t) {
        valid = false;
        return;
      }
      // The row count, part number and fields below are read from the selected table, so this has
      // to come before them for each pick.
      db_.Table().SelectTable(*t);
      const auto r = IntParam(one, "r", 1, db_.Table().RowCount());
      if (!r || IsCategoryTable(*t)) {
        valid = false;
        return;
      }
      // The values are copied out now, since the next pick may select another table.
      columns.push_back({*t, *r, query::PartNumber(db_, *r), query::RowFields(db_, *r)});
    }
  });
  if (auto failed = Failed(ran)) return *failed;
  if (!valid) return ErrorPage(400, "A ticked device is not in the database.");

  // Fields in the order of the first device, then any the others add.
  std::vector<std::string> labels;
  for (const auto& c : columns) {
    for (const auto& f : c.fields) {
      if (std::find(labels.begin(), labels.end(), f.first) == labels.end())
        labels.push_back(f.first);
    }
  }
  // A field the device lacks yields empty text, so a missing field and a blank one count as equal.
  auto value = [](const Column& c, const std::string& label) -> std::string {
    for (const auto& f : c.fields) {
      if (f.first == label) return f.second;
    }
    return {};
  };
  // Rows whose values are all equal may be left out: a link, so that it
  // works without a script and stays in the address.
  const bool hideEqual = Param(params, "equal") == "hide";
  // Rebuilt from the checked numbers, not from the raw request, and it ends in "&":
  // "/compare?d=3-17&d=3-20&". The link below either appends "equal=hide" or cuts that last
  // character off.
  std::string self = "/compare?";
  for (const auto& c : columns)
    self += "d=" + std::to_string(c.table) + "-" + std::to_string(c.row) + "&";
  // Counted ahead of the table because the link above it states the number. Comparing with the
  // first device is enough: values that all equal it also equal one another.
  std::size_t equalRows = 0;
  for (const auto& label : labels) {
    bool same = true;
    for (const auto& c : columns) same = same && value(c, label) == value(columns[0], label);
    equalRows += same ? 1 : 0;
  }
  std::string main = "<h1>Comparison of " + std::to_string(columns.size()) +
                     " devices</h1>\n"
                     "<p class=\"muted\">Fields whose values differ are marked.</p>\n";
  main +=
      "<p class=\"actions\"><a id=\"equal-rows\" href=\"" +
      EscapeAttribute(hideEqual ? self.substr(0, self.size() - 1) : self + "equal=hide") + "\">" +
      (hideEqual ? "Show all " + std::to_string(labels.size()) + " fields"
                 : "Hide the " + std::to_string(equalRows) + " fields whose values are all equal") +
      "</a>" +
      (hideEqual ? " <span class=\"muted\">" + std::to_string(equalRows) +
                       " fields alike in every device are hidden.</span>"
                 : std::string()) +
      "</p>\n";
  main +=
      "<div class=\"scroll\"><table class=\"grid compare\">\n<thead><tr><th "
      "scope=\"col\">Field</th>";
  for (const auto& c : columns) {
    main += "<th scope=\"col\"><a href=\"" + EscapeAttribute(DeviceHref(c.table, c.row)) + "\">" +
            EscapeHtml(c.number) + "</a></th>";
  }
  main += "</tr></thead>\n<tbody>\n";
  for (const auto& label : labels) {
    bool differs = false;
    for (const auto& c : columns) differs = differs || value(c, label) != value(columns[0], label);
    if (hideEqual && !differs) continue;
    // The difference is marked by class for the eye, by a data attribute on the row, and in words
    // for screen readers, so it does not rest on colour alone.
    const std::string mark = differs ? " class=\"differs\"" : "";
    main += "<tr" + std::string(differs ? " data-differs=\"1\"" : "") + "><th scope=\"row\"" +
            mark + ">" + EscapeHtml(label) +
            (differs ? " <span class=\"sr\">(differs)</span>" : "") + "</th>";
    for (const auto& c : columns)
      main += "<td" + mark + ">" + EscapeHtml(value(c, label)) + "</td>";
    main += "</tr>\n";
  }
  main += "</tbody></table></div>\n";
  return HtmlPage("Comparison", main);
}

}  // namespace orvelt::web
