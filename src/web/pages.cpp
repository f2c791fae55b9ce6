/*
 * Maps paths to page handlers and builds the HTML of the pages that need no search: home,
 * families, information lists and sales offices, besides serving static assets. A handler gathers
 * its text inside db_.Run, passes the result to Failed, and only then wraps the gathered markup
 * with HtmlPage, so a run that breaks off halfway yields a 500 page and not a partial one. Frame
 * inserts the main part unescaped, which leaves each handler to escape the database and request
 * text it puts there. Titles travel as plain text and are escaped where they are inserted.
 */
#include "web/pages.h"

#include <string_view>

#include "query/query_output.h"
#include "query/query_records.h"
#include "query/whole_number.h"
#include "screens/sales_offices.h"
#include "tables/device_page.h"
#include "web/escape.h"
#include "web/page_session.h"
#include "web/web_assets.h"

namespace orvelt::web {

namespace {

constexpr std::string_view kAssetPrefix = "/assets/";

// The paths are registered as regular expressions, hence the escaped dots in the file names: an
// unescaped one would match any character there.
const PageRoute kPageRoutes[] = {
    {"GET", "/", [](PageSession& s, const PageRequest&) { return s.Home(); }},
    {"GET", "/families", [](PageSession& s, const PageRequest&) { return s.Families(); }},
    {"GET", "/search", [](PageSession& s, const PageRequest& r) { return s.Search(r.params); }},
    {"GET", "/device", [](PageSession& s, const PageRequest& r) { return s.Device(r.params); }},
    {"GET", "/table", [](PageSession& s, const PageRequest& r) { return s.TableView(r.params); }},
    {"GET", R"(/table\.csv)",
     [](PageSession& s, const PageRequest& r) { return s.TableView(r.params, "csv"); }},
    {"GET", R"(/table\.xlsx)",
     [](PageSession& s, const PageRequest& r) { return s.TableView(r.params, "xlsx"); }},
    {"GET", "/compare", [](PageSession& s, const PageRequest& r) { return s.Compare(r.params); }},
    {"GET", "/bom", [](PageSession& s, const PageRequest&) { return s.BomForm(); }},
    {"POST", "/bom", [](PageSession& s, const PageRequest& r) { return s.BomReport(r); }},
    {"GET", "/info",
     [](PageSession& s, const PageRequest& r) {
       // Any parameter at all selects a single list, so /info?x=1 goes to Info, finds no list
       // number and ends as a 404.
       return r.params.empty() ? s.InfoIndex() : s.Info(r.params);
     }},
    {"GET", "/offices", [](PageSession& s, const PageRequest& r) { return s.Offices(r.params); }},
    {"GET", R"(/splash\.png)", [](PageSession& s, const PageRequest&) { return s.SplashPng(); }},
};

// The information lists of the main menu: title text and lines (kind 3
// numbers), or every text of kind 6.
struct InfoList {
  // For example, {163, 349, 351, 356} is listed under text 163, headed by text 349 and filled with
  // the six texts 351 to 356.
  int menuText;
  int title;
  int first, last;  // 0, 0: all texts of kind 6
};
// The position plus one is the list number in /info?list=N, so reordering the entries changes what
// existing links open.
constexpr InfoList kInfoLists[] = {
    {158, 309, 310, 324}, {159, 159, 0, 0},     {160, 160, 361, 420},
    {163, 349, 351, 356}, {164, 164, 237, 242},
};

}  // namespace

std::span<const PageRoute> PageRoutes() { return kPageRoutes; }

PageResponse AssetResponse(const std::string& path) {
  // Comparing at position 0 tests the prefix alone and guarantees that the substr below starts
  // within the path.
  if (path.rfind(kAssetPrefix, 0) != 0) return ErrorPage(404, "There is no such file.");
  const Asset* asset = FindAsset(std::string_view(path).substr(kAssetPrefix.size()));
  if (asset == nullptr) return ErrorPage(404, "There is no such file.");
  PageResponse r;
  r.contentType = std::string(asset->contentType);
  r.body = std::string(asset->bytes);
  return r;
}

// --- shared helpers ---

std::string Shown(const CountedString& text) { return TrimSpaces(query::Displayed(text)); }

std::string Param(const Params& params, const std::string& name) {
  // A missing parameter and one given without a value look the same to the caller.
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::vector<std::string> AllParams(const Params& params, const std::string& name) {
  std::vector<std::string> values;
  const auto [from, to] = params.equal_range(name);
  for (auto it = from; it != to; ++it) values.push_back(it->second);
  return values;
}

std::optional<int> IntParam(const Params& params, const std::string& name, int low, int high) {
  const query::WholeNumber number = query::ParseWholeNumber(Param(params, name), low, high);
  if (!number) return {};
  // The value lies between two int bounds, so the cast loses nothing.
  return static_cast<int>(number.value);
}

std::string Frame(const std::string& title, const std::string& main, const std::string& query) {
  std::string page;
  // Room for the fixed markup around the main part; a longer page merely makes the string grow.
  page.reserve(main.size() + 1500);
  page +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += EscapeHtml(title);
  page +=
      " \xE2\x80\x94 Orvelt</title>\n<link rel=\"stylesheet\" href=\"/assets/page.css\">\n"
      "<script src=\"/assets/page.js\" defer></script>\n</head>\n<body>\n"
      "<a class=\"skip\" href=\"#main\">Skip to content</a>\n"
      "<header class=\"site\">\n<a class=\"brand\" href=\"/\">Orvelt</a>\n"
      "<form action=\"/search\" method=\"get\" role=\"search\">\n"
      "<label for=\"q\">Part number</label>\n"
      "<div class=\"combo\"><input type=\"search\" id=\"q\" name=\"q\" maxlength=\"255\" required "
      "autocomplete=\"off\" role=\"combobox\" aria-autocomplete=\"list\" aria-expanded=\"false\" "
      "aria-controls=\"q-suggestions\" placeholder=\"maker's or competitor's number\" value=\"";
  // The query is put back into the search box. It stands inside a quoted attribute, so it is
  // escaped for that place and not as element text.
  page += EscapeAttribute(query);
  page +=
      "\">\n<ul id=\"q-suggestions\" role=\"listbox\" aria-label=\"Numbers beginning so\" "
      "hidden></ul></div>\n<button type=\"submit\">Search</button>\n</form>\n"
      "<nav aria-label=\"Sections\"><a href=\"/families\">Families</a> <a href=\"/bom\">Bill of "
      "materials</a> "
      "<a href=\"/info\">Information</a> <a href=\"/offices\">Sales offices</a></nav>\n</header>\n"
      "<main id=\"main\" tabindex=\"-1\">\n";
  // Inserted as it is: the caller has already escaped whatever is not markup.
  page += main;
  page += "</main>\n</body>\n</html>\n";
  return page;
}

PageResponse HtmlPage(const std::string& title, const std::string& main, const std::string& query,
                      int status) {
  PageResponse r;
  r.status = status;
  r.body = Frame(title, main, query);
  return r;
}

PageResponse ErrorPage(int status, const std::string& message) {
  // The title follows from the status: 404 and 405 have their own, 500 and above share one, and
  // whatever remains, such as 400, is called a bad request.
  const std::string title = status == 404   ? "Not found"
                            : status == 405 ? "Method not allowed"
                            : status >= 500 ? "Server error"
                                            : "Bad request";
  return HtmlPage(title,
                  "<h1>" + EscapeHtml(title) + "</h1>\n<p class=\"notice error\">" +
                      EscapeHtml(message) + "</p>\n",
                  {}, status);
}

std::string DeviceHref(int table, int row, const std::string& via) {
  std::string href = "/device?table=" + std::to_string(table) + "&row=" + std::to_string(row);
  // Only via is free text and needs URL escaping; table and row are numbers. Without via the
  // parameter is left out altogether.
  if (!via.empty()) href += "&via=" + EscapeUrl(via);
  return href;
}

// Takes the result of db_.Run. An empty return means the handler may go on; otherwise the value is
// the finished error page, carrying the database's own message.
std::optional<PageResponse> PageSession::Failed(bool ran) {
  if (ran) return std::nullopt;
  return ErrorPage(500, db_.Error());
}

int PageSession::TableCount() {
  int count = 0;
  // The result of the run is not looked at: if the step does not get as far as the assignment, the
  // count stays 0.
  db_.Run([&] { count = db_.Table().TableCountInDatabase(); });
  return count;
}

// --- pages without a query ---

PageResponse PageSession::Home() {
  // No database is touched here; the browser fetches the picture with a separate request to
  // /splash.png.
  std::string main =
      "<h1>Cross reference and selection guide</h1>\n"
      "<p>Type a part number in the box above \xE2\x80\x94 the maker's own or a competitor's, or a "
      "part of one. "
      "Or start from a <a href=\"/families\">product family</a>, look up a whole "
      "<a href=\"/bom\">bill of materials</a>, read the <a href=\"/info\">information lists</a> or "
      "find a "
      "<a href=\"/offices\">sales office</a>.</p>\n"
      "<p><img class=\"splash\" src=\"/splash.png\" width=\"640\" height=\"400\" alt=\"Title "
      "picture\"></p>\n";
  return HtmlPage("Orvelt", main);
}

PageResponse PageSession::Families() {
  std::string main = "<h1>Product families</h1>\n";
  const bool ran = db_.Run([&] {
    const int count = db_.Engine().Tables().FamilyCount();
    for (int f = 1; f <= count; ++f) {
      main += "<h2>" + EscapeHtml(Shown(db_.Engine().Tables().FamilyName(f))) + "</h2>\n<ul>\n";
      db_.Table().LoadFamilyTables(f);
      // The table numbers are copied out first, so the loop below does not depend on the family's
      // list staying loaded while the single tables are asked about.
      std::vector<int> tables;
      for (int i = 1; i <= db_.Table().FamilyTableCount(); ++i)
        tables.push_back(db_.Table().FamilyTable(i));
      for (int t : tables) {
        const std::string name = query::TableName(db_, t);
        main += "<li><a href=\"/table?t=" + std::to_string(t) + "\">" + EscapeHtml(name) + "</a>";
        // RowCount takes no table number, so it is read after TableName has dealt with table t and
        // before the next one's turn. Category tables get a label in place of a device count.
        main += IsCategoryTable(t)
                    ? " <span class=\"muted\">(category page)</span>"
                    : " <span class=\"muted\">(" + std::to_string(db_.Table().RowCount()) +
                          " devices)</span>";
        main += "</li>\n";
      }
      main += "</ul>\n";
    }
  });
  if (auto failed = Failed(ran)) return *failed;
  return HtmlPage("Product families", main);
}

PageResponse PageSession::InfoIndex() {
  std::string main = "<h1>Information</h1>\n<ul>\n";
  const bool ran = db_.Run([&] {
    for (std::size_t i = 0; i < std::size(kInfoLists); ++i) {
      // Links count from 1 while the array counts from 0; Info takes the one off again.
      main += "<li><a href=\"/info?list=" + std::to_string(i + 1) + "\">" +
              EscapeHtml(Shown(db_.Table().GetText(3, kInfoLists[i].menuText))) + "</a></li>\n";
    }
  });
  if (auto failed = Failed(ran)) return *failed;
  main += "</ul>\n";
  return HtmlPage("Information", main);
}

PageResponse PageSession::Info(const Params& params) {
  // The upper bound comes from the array itself, so a number that passes is a valid index once
  // reduced by one.
  const auto index = IntParam(params, "list", 1, static_cast<int>(std::size(kInfoLists)));
  if (!index) return ErrorPage(404, "There is no such information list.");
  const InfoList& list = kInfoLists[*index - 1];
  std::string title, lines;
  const bool ran = db_.Run([&] {
    title = Shown(db_.Table().GetText(3, list.title));
    // A first of 0 marks a list without a fixed range: list=2 prints as many kind 6 texts as the
    // database holds, while list=3 prints the 60 kind 3 texts 361 to 420.
    if (list.first == 0) {
      const int count = db_.Engine().GetTexts().TextCount(6);
      for (int n = 1; n <= count; ++n)
        lines += EscapeHtml(query::Displayed(db_.Table().GetText(6, n))) + "\n";
    } else {
      for (int n = list.first; n <= list.last; ++n)
        lines += EscapeHtml(query::Displayed(db_.Table().GetText(3, n))) + "\n";
    }
  });
  if (auto failed = Failed(ran)) return *failed;
  // The title is escaped here for the heading; HtmlPage gets it plain, as Frame escapes it for the
  // title element.
  return HtmlPage(title,
                  "<h1>" + EscapeHtml(title) + "</h1>\n<pre class=\"page\">" + lines + "</pre>\n");
}

PageResponse PageSession::Offices(const Params& params) {
  const auto area = IntParam(params, "area", 1, kAreaCount);
  const auto region = IntParam(params, "region", 1, kRegionCount);
  // No parameters at all means the index. Otherwise exactly one valid choice is needed: area=0
  // alone leaves both empty and is refused, and so is a valid area together with a valid region.
  if ((!params.empty() && !area && !region) || (area && region)) {
    return ErrorPage(404, "There is no such area or region.");
  }
  std::string title, main;
  const bool ran = db_.Run([&] {
    SalesOffices offices(db_.GetUi());
    auto text = [&](int kind, int n) { return db_.Table().GetText(kind, n); };
    if (!area && !region) {
      title = Shown(text(3, 162));
      main = "<h1>" + EscapeHtml(title) + "</h1>\n<h2>" + EscapeHtml(Shown(text(3, 151))) +
             "</h2>\n<ul class=\"columns\">\n";
      for (int k = 1; k <= kAreaCount; ++k) {
        // An area has two texts: number 51 + k is the link and number k stands beside it, so area
        // 1 uses texts 52 and 1.
        main += "<li><a href=\"/offices?area=" + std::to_string(k) + "\">" +
                EscapeHtml(Shown(text(3, 51 + k))) + "</a> " + EscapeHtml(Shown(text(3, k))) +
                "</li>\n";
      }
      main += "</ul>\n<h2>Regions</h2>\n<ul>\n";
      for (int r = 1; r <= kRegionCount; ++r) {
        main += "<li><a href=\"/offices?region=" + std::to_string(r) + "\">" +
                EscapeHtml(Shown(text(3, 228 + r))) + "</a></li>\n";
      }
      main += "</ul>\n";
      // Leaves only the step, not the handler: the index is complete and goes on to the same check
      // and frame as a single list.
      return;
    }
    // An area's range runs to the next area's first line; a region's stops
    // one line short of the next region's.
    int first = 0, count = 0;
    if (area) {
      first = offices.RangeNumber(460 + *area);
      count = offices.RangeNumber(461 + *area) - first;
      title = Shown(text(3, *area));
    } else {
      first = offices.RangeNumber(510 + *region);
      count = offices.RangeNumber(511 + *region) - first - 1;
      title = Shown(text(3, 228 + *region));
    }
    std::string lines;
    // A range of exactly one line is not printed itself; the fixed texts of kSingleLineTexts take
    // its place.
    if (count == 1) {
      for (int n : kSingleLineTexts) lines += EscapeHtml(query::Displayed(text(4, n))) + "\n";
    } else {
      // A count of zero or less prints no lines and leaves the block empty.
      for (int n = first; n < first + count; ++n) {
        // The distributor rule works on the raw database text, so it comes before the conversion
        // for display and the escaping.
        lines += EscapeHtml(query::Displayed(ApplyDistributorRule(text(4, n), kDistributorPairs))) +
                 "\n";
      }
    }
    main = "<h1>" + EscapeHtml(title) +
           "</h1>\n<p class=\"noprint\"><a href=\"/offices\">All areas and regions</a></p>\n"
           "<pre class=\"page\">" +
           lines + "</pre>\n";
  });
  if (auto failed = Failed(ran)) return *failed;
  return HtmlPage(title, main);
}

}  // namespace orvelt::web
