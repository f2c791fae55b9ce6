// The JSON API: the query commands' --json answers over HTTP.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "query/bom_answer.h"
#include "query/bom_output.h"
#include "query/device_relations.h"
#include "query/number_index.h"
#include "query/quantity.h"
#include "query/query_answers.h"
#include "query/query_output.h"
#include "query/query_selection.h"
#include "query/typed_records.h"
#include "query/whole_number.h"
#include "web/escape.h"
#include "web/openapi.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

// A required text parameter; false with a 400 set when it is missing.
bool TextParameter(const Call& call, const char* name, std::string& value) {
  // Presence is all that is tested: "q=" passes with an empty value, so a caller that needs real
  // text checks it afterwards.
  if (!call.request.has_param(name)) {
    SetError(call.response, 400, std::string("missing parameter '") + name + "'");
    return false;
  }
  value = call.request.get_param_value(name);
  return true;
}

// An optional table number (0 when absent); false with a 400 set when it is
// no number.
bool TableParameter(const Call& call, int& table) {
  // Zero can stand for an absent table because the parser accepts numbers from 1; an explicit
  // table=0 is refused with a 400.
  table = 0;
  if (!call.request.has_param("table")) return true;
  const std::string text = call.request.get_param_value("table");
  const query::WholeNumber number = query::ParseWholeNumber(text, 1, query::kMaxTableNumber);
  if (!number) {
    SetError(call.response, 400,
             "parameter 'table' " + query::WholeNumberProblem(text, "a table number"));
    return false;
  }
  table = static_cast<int>(number.value);
  return true;
}

// The rows from offset on, at most limit of them; none past the end.
std::vector<int> PageOf(const std::vector<int>& rows, std::size_t offset, std::size_t limit) {
  // Clamping the offset first keeps the subtraction from wrapping, and offset and limit are never
  // added, so a limit of SIZE_MAX cannot overflow. With 25 rows, offset 20 and limit 10 give first
  // 20 and count 5; offset 40 gives first 25 and count 0.
  const std::size_t first = std::min(offset, rows.size());
  const std::size_t count = std::min(limit, rows.size() - first);
  const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
  return std::vector<int>(begin, begin + static_cast<std::ptrdiff_t>(count));
}

// An optional count (fallback when absent); false with a 400 set when it is
// no whole number.
bool CountParameter(const Call& call, const char* name, std::size_t fallback, std::size_t& count) {
  count = fallback;
  if (!call.request.has_param(name)) return true;
  const std::string text = call.request.get_param_value(name);
  // INT32_MAX caps a value the client gives, so adding a limit to an offset later stays inside
  // size_t. The fallback is not held to this cap, which lets the rows routes pass SIZE_MAX for "no
  // limit".
  const query::WholeNumber number = query::ParseWholeNumber(text, 0, INT32_MAX);
  if (!number) {
    SetError(call.response, 400,
             std::string("parameter '") + name + "' " +
                 query::WholeNumberProblem(text, "a whole number"));
    return false;
  }
  count = static_cast<std::size_t>(number.value);
  return true;
}

// A search answers a page at a time: memory and time follow the page, not
// the matches (a one-letter text matches every device).
constexpr std::size_t kMaxSearchLimit = 1000;
// The unversioned route kept its answers whole up to the maximum.
constexpr std::size_t kSearchLimitUnversioned = kMaxSearchLimit;
// A client of /api/v1/search that names no limit gets at most 100 matches and follows the next
// address for more.
constexpr std::size_t kSearchLimitV1 = 100;

// offset (default 0) and limit (1 to kMaxSearchLimit, default fallback);
// false with a 400 set.
bool WindowParameters(const Call& call, std::size_t fallback, query::MatchWindow& window) {
  if (!CountParameter(call, "offset", 0, window.offset)) return false;
  window.limit = fallback;
  // The limit is parsed here and not by CountParameter, which accepts 0: with a limit of 0,
  // NextPage would name the same offset again and a client following it would never finish.
  if (!call.request.has_param("limit")) return true;
  const std::string text = call.request.get_param_value("limit");
  const query::WholeNumber number = query::ParseWholeNumber(text, 1, kMaxSearchLimit);
  if (!number) {
    SetError(
        call.response, 400,
        "parameter 'limit' " + query::WholeNumberProblem(
                                   text, "a number from 1 to " + std::to_string(kMaxSearchLimit)));
    return false;
  }
  window.limit = static_cast<std::size_t>(number.value);
  return true;
}

// The address of the page after window, or "" when window holds the last
// match; the headers X-Total-Count and Link rel="next" say both.
std::string NextPage(const Call& call, const std::string& q, int table,
                     const query::MatchWindow& window, std::size_t total) {
  // Set before the early return, so the last page and a page past the end carry the total as well.
  call.response.set_header("X-Total-Count", std::to_string(total));
  // The first test guards the unsigned subtraction, which would wrap for an offset past the total.
  // With total 250 and limit 100, offset 100 leaves 150 and leads on to offset 200; there 50
  // remain, which fit the page, and the result is "".
  if (window.offset >= total || total - window.offset <= window.limit) return "";
  // The path comes from the request, so the same code serves both API versions. The text of q is
  // escaped because it may hold & or =, and table is left out when it is 0 because TableParameter
  // would refuse that value.
  const std::string next = call.request.path + "?q=" + EscapeUrl(q) +
                           (table != 0 ? "&table=" + std::to_string(table) : "") +
                           "&offset=" + std::to_string(window.offset + window.limit) +
                           "&limit=" + std::to_string(window.limit);
  call.response.set_header("Link", "<" + next + ">; rel=\"next\"");
  return next;
}

// 404 when the database has no such table.
bool TableExists(WebServer& server, const Call& call, int table) {
  std::string problem;
  // A false Run ends the check without a 404, since nothing was learnt about the table. After a
  // successful run an empty problem means that the table exists.
  if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
        problem = query::NoSuchTable(db, table);
      })) {
    return false;
  }
  if (problem.empty()) return true;
  SetError(call.response, 404, problem);
  return false;
}

// A table parameter, when given, must name a table of the database.
bool KnownTable(WebServer& server, const Call& call, int table) {
  // Zero, the absent table, passes without running an engine.
  return table == 0 || TableExists(server, call, table);
}

// The table named by the path; leading zeros are allowed ("0005" is 5).
bool PathTable(WebServer& server, const Call& call, int& table) {
  // The route's \d+ admits digit strings of unlimited length, so the parser sets the bound. Unlike
  // in the query parameter, 0 is parsed here and left to the database check to accept or refuse.
  const std::string text = call.match[1];
  const query::WholeNumber number = query::ParseWholeNumber(text, 0, query::kMaxTableNumber);
  if (!number) {
    SetError(call.response, 400, "the path " + query::WholeNumberProblem(text, "a table number"));
    return false;
  }
  table = static_cast<int>(number.value);
  return TableExists(server, call, table);
}

std::vector<std::string> Wheres(const httplib::Request& request) {
  // Repeated parameters are kept as separate criteria in request order: where=A&where=B gives two
  // entries, and a request without one gives an empty list.
  std::vector<std::string> wheres;
  const std::size_t count = request.get_param_value_count("where");
  for (std::size_t i = 0; i < count; ++i) wheres.push_back(request.get_param_value("where", i));
  return wheres;
}

// A criterion's problem in the request's own syntax: where='CRITERION': WHAT.
std::string ParameterWords(const std::optional<query::CriterionProblem>& criterion,
                           const std::string& problem) {
  return criterion ? "where='" + criterion->criterion + "': " + criterion->what : problem;
}

// Answers a JSON value built on an engine, unless the engine failed.
void Answer(WebServer& server, const Call& call,
            const std::function<nlohmann::json(query::QueryDatabase&)>& build) {
  // The callback just builds the value; the response is written after Run has succeeded, so a
  // failed run never has this value put over its response.
  nlohmann::json value;
  if (server.Engines().Run(call.response, [&](query::QueryDatabase& db) { value = build(db); })) {
    SetJson(call.response, value);
  }
}

// The unversioned routes answer as before for one release, saying so and
// naming their successor under /api/v1/.
void Deprecated(Router& routes, const std::string& pattern, Handler handler) {
  routes.Get(pattern, [handler = std::move(handler)](const Call& call) {
    call.response.set_header("Deprecation", "@1798848000");
    // "/api/" is five characters long, so /api/tables/5/rows becomes /api/v1/tables/5/rows; a
    // pattern registered through here must therefore begin with /api/. The path carries no query
    // string, so the link has none either. Both headers are set before the handler runs, and error
    // answers have them too.
    std::string successor = call.request.path;
    successor.replace(0, 5, "/api/v1/");
    call.response.set_header("Link", "<" + successor + ">; rel=\"successor-version\"");
    handler(call);
  });
}

}  // namespace

// Declared ahead because RegisterApiRoutes calls it, while its definition stands further down
// after the helpers it uses.
void RegisterApiV1Routes(WebServer& server);

// Handlers that need an engine capture the server by reference, so it has to outlive them. They
// share one course: check the parameters, run the engine, then write the response from what the
// callback left in local variables. A parameter helper that refuses its text has already set the
// error, so the handler simply returns.
void RegisterApiRoutes(WebServer& server) {
  Router& routes = server.Routes();
  RegisterApiV1Routes(server);

  // The smallest answer the server gives: the HTTP floor of the benchmark.
  routes.Get("/api/health",
             [](const Call& call) { call.response.set_content("{\"ok\":true}", kJsonType); });

  routes.Get("/api/openapi.json",
             [](const Call& call) { SetJson(call.response, OpenApiDescription()); });

  Deprecated(routes, "/api/lookup", [&server](const Call& call) {
    std::string q;
    int table = 0;
    // The order matters for cost: the text checks need no engine, while KnownTable may run one, so
    // it stands last and a malformed request ends before it.
    if (!TextParameter(call, "q", q) || !TableParameter(call, table) ||
        !KnownTable(server, call, table))
      return;
    // Trimming serves this test alone; the lookup below gets q with its blanks.
    if (TrimSpaces(q).empty()) {
      SetError(call.response, 400, "parameter 'q' is empty");
      return;
    }
    // Written straight as text: the same bytes as the record's document, at
    // a fraction of the cost.
    std::string body;
    // The lookup needs a table to start from, so an absent one (0) becomes table 1 in the call
    // below.
    if (server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          query::JsonOut out = query::JsonOut::Compact(body);
          query::WriteLookupRecord(out, db, db.Records(table == 0 ? 1 : table), q);
        })) {
      call.response.set_content(body, kJsonType);
    }
  });

  Deprecated(routes, "/api/search", [&server](const Call& call) {
    std::string q;
    int table = 0;
    query::MatchWindow window;
    if (!TextParameter(call, "q", q) || !TableParameter(call, table) ||
        !WindowParameters(call, kSearchLimitUnversioned, window) ||
        !KnownTable(server, call, table))
      return;
    // The search fills total through a reference, so NextPage can turn it into headers only after
    // the run. The body here is the matches alone; paging shows in the headers, and the address
    // NextPage returns is not used.
    std::size_t total = 0;
    nlohmann::json matches;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          matches = query::SearchRecords(db, query::ToCp437(query::Upper(q)), table, window, total);
        })) {
      return;
    }
    NextPage(call, q, table, window, total);
    SetJson(call.response, matches);
  });

  Deprecated(routes, "/api/xref", [&server](const Call& call) {
    std::string q;
    int table = 0;
    if (!TextParameter(call, "q", q) || !TableParameter(call, table) ||
        !KnownTable(server, call, table))
      return;
    Answer(server, call, [&](query::QueryDatabase& db) {
      // The call needs a place for its notes; they end with the callback and do not reach the
      // client.
      std::vector<std::string> notes;
      return query::XrefRecords(db, query::ToCp437(query::Upper(q)), table, notes);
    });
  });

  Deprecated(routes, "/api/families",
             [&server](const Call& call) { Answer(server, call, query::FamilyRecords); });
  Deprecated(routes, "/api/tables",
             [&server](const Call& call) { Answer(server, call, query::TableRecords); });

  Deprecated(routes, R"(/api/tables/(\d+)/rows)", [&server](const Call& call) {
    int table = 0;
    std::size_t offset = 0, limit = 0;
    if (!PathTable(server, call, table) || !CountParameter(call, "offset", 0, offset) ||
        !CountParameter(call, "limit", SIZE_MAX, limit)) {
      return;
    }
    const std::vector<std::string> wheres = Wheres(call.request);
    query::Selection selection;
    std::string rows;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          selection = query::SelectDevices(db, table, wheres);
          // Leaving the callback here skips the writing. The 400 is set below, once Run has
          // returned, from the problem kept in selection.
          if (!selection.problem.empty()) return;
          // A page of the list: only its rows are read, written straight as
          // text as the command writes them.
          query::JsonOut out = query::JsonOut::Compact(rows);
          query::WriteSelectedRecords(out, db, table, PageOf(selection.rows, offset, limit));
        })) {
      return;
    }
    if (!selection.problem.empty()) {
      SetError(call.response, 400, ParameterWords(selection.criterionProblem, selection.problem));
      return;
    }
    // Counts the whole selection, not the page: with 25 rows selected and a limit of 10, the
    // header says 25 and the body holds 10 records.
    call.response.set_header("X-Total-Count", std::to_string(selection.rows.size()));
    call.response.set_content(rows, kJsonType);
  });

  // The body is the CSV file itself, or a form's uploaded file.
  routes.Post("/api/bom", [&server](const Call& call) {
    int table = 0;
    // An absent table stays 0 through both checks and becomes start table 1 further down, when the
    // options are filled.
    if (!TableParameter(call, table) || !KnownTable(server, call, table)) return;
    const std::string format =
        call.request.has_param("format") ? call.request.get_param_value("format") : "json";
    struct Form {
      const char* name;
      query::BomFormat format;
      const char* type;
    };
    static constexpr Form kForms[] = {
        {"json", query::BomFormat::kJson, kJsonType},
        {"csv", query::BomFormat::kCsv, "text/csv; charset=utf-8"},
        {"xlsx", query::BomFormat::kXlsx,
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    const Form* form = nullptr;
    // A matching name moves form to its entry and a miss keeps what it had, so a null pointer
    // after the loop means that no name matched. The comparison is exact, so "CSV" is refused. The
    // table is static, which keeps the pointer valid for the rest of the handler.
    for (const Form& f : kForms) form = format == f.name ? &f : form;
    if (form == nullptr) {
      SetError(call.response, 400, "parameter 'format' is json, csv or xlsx, not '" + format + "'");
      return;
    }
    // An uploaded file takes precedence over the raw body, and of several files the first in the
    // container is used. Both branches are strings held by the request, so the reference copies
    // nothing.
    const std::string& csv =
        call.request.files.empty() ? call.request.body : call.request.files.begin()->second.content;
    query::BomReadOptions read;
    read.column = call.request.has_param("column") ? call.request.get_param_value("column") : "";
    read.sheet = call.request.has_param("sheet") ? call.request.get_param_value("sheet") : "";
    read.columnField = "parameter 'column'";
    read.sheetField = "parameter 'sheet'";
    read.columnHint = "name it with the parameter 'column' (a header's name or a number from 1)";
    read.maxLines = query::kMaxBomLinesPerRequest;
    query::BomAnswerOptions options;
    options.maxRankedMisses = query::kMaxRankedMissesPerRequest;
    options.startTable = table == 0 ? 1 : table;
    if (call.request.has_param("build")) {
      const std::string build = call.request.get_param_value("build");
      // The tests run from left to right and protect stoi, which throws on text without digits and
      // on numbers too large for int. Seven digits reach 9999999 at most, which fits. "0" and
      // "000" pass the first three tests and fail the last.
      if (build.empty() || build.size() > 7 ||
          build.find_first_not_of("0123456789") != std::string::npos || std::stoi(build) < 1) {
        SetError(call.response, 400,
                 "parameter 'build' is a number of boards from 1, not '" + build + "'");
        return;
      }
      options.build = std::stoi(build);
    }
    // Only the text "0" switches this off once the parameter is present: loose=1 and a bare loose=
    // both switch it on.
    options.loose = call.request.has_param("loose") && call.request.get_param_value("loose") != "0";
    query::BomHttpAnswer answer;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          query::AnswerBomBytes(db, csv, "body", read, options, form->format, true, answer);
        })) {
      return;
    }
    // The answer brings its own status along with a problem, so the code is not chosen here. A
    // problem ends the handler before the body or the download header is set.
    if (!answer.problem.empty()) {
      SetError(call.response, answer.status, answer.problem);
      return;
    }
    // The attachment header makes a browser save the workbook under this name; the other two
    // formats go out without it.
    if (form->format == query::BomFormat::kXlsx) {
      call.response.set_header("Content-Disposition", "attachment; filename=\"bom.xlsx\"");
    }
    call.response.set_content(answer.body, form->type);
  });

  Deprecated(routes, R"(/api/tables/(\d+)/facets)", [&server](const Call& call) {
    int table = 0;
    if (!PathTable(server, call, table)) return;
    const std::vector<std::string> wheres = Wheres(call.request);
    std::string problem;
    bool noTable = false;
    std::optional<query::CriterionProblem> criterion;
    nlohmann::json facets;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          // Failure comes back through three variables: problem holds the words, noTable picks 404
          // over 400, and criterion lets ParameterWords quote the where at fault. An empty problem
          // means that facets can be sent.
          facets = query::FacetRecords(db, table, wheres, problem, noTable, false, &criterion);
        })) {
      return;
    }
    if (!problem.empty()) {
      SetError(call.response, noTable ? 404 : 400, ParameterWords(criterion, problem));
    } else
      SetJson(call.response, facets);
  });
}

// --- /api/v1/: typed values, snake_case keys, read-only GETs open to any origin ---

namespace {

// The upper bound for the limit of /suggest; a larger request is refused, not cut down to it.
constexpr std::size_t kMaxSuggestions = 50;
// As many as the device page lists.
constexpr std::size_t kSimilarDevices = 5;

// Simple GETs only: no preflight is answered, so a page elsewhere can read
// answers but never send anything but a plain GET.
void AllowAnyOrigin(httplib::Response& response) {
  response.set_header("Access-Control-Allow-Origin", "*");
  // Browsers hide these two headers from scripts of another origin unless they are listed, and the
  // paging of a search is told through them.
  response.set_header("Access-Control-Expose-Headers", "X-Total-Count, Link");
}

// Puts the pattern, which needs its own leading slash, under /api/v1 and sets the origin headers
// before the handler runs. A page elsewhere can therefore read the handler's error answers too,
// not just its results.
void V1Get(Router& routes, const std::string& pattern, Handler handler) {
  routes.Get("/api/v1" + pattern, [handler = std::move(handler)](const Call& call) {
    AllowAnyOrigin(call.response);
    handler(call);
  });
}

// A text parameter that must hold more than blanks.
bool QueryParameter(const Call& call, std::string& q) {
  if (!TextParameter(call, "q", q)) return false;
  // The trimmed copy is just tested and q keeps its blanks; a handler that wants them gone trims
  // again, as /suggest does.
  if (query::Trim(q).empty()) {
    SetError(call.response, 400, "parameter 'q' is empty");
    return false;
  }
  return true;
}

// A printed price as a number; null when the text is none.
nlohmann::json Price(const nlohmann::json& text) {
  // An absent price arrives as null and leaves as null, and so does text that CellQuantity cannot
  // read, so the printed text itself is not passed on.
  if (!text.is_string()) return nullptr;
  const auto v = query::CellQuantity(text.get<std::string>());
  return v ? nlohmann::json(*v) : nlohmann::json();
}

// The device's fields typed: key, label, unit, type, value and marks.
nlohmann::json TypedFields(query::QueryDatabase& db, int table, int row) {
  // FieldSchema is given no table number and works on the one selected in db, so the selection has
  // to come first.
  db.Table().SelectTable(table);
  const std::vector<query::TypedField> schema = query::FieldSchema(db);
  // One row is asked for, so entry 0 is that row; at() throws if the list came back empty.
  const nlohmann::json typed = query::TypedRows(db, table, {row}).at(0);
  nlohmann::json fields = query::SchemaJson(schema);
  for (nlohmann::json& f : fields) {
    const std::string key = f["key"];
    // Reading a missing key of a const object is undefined in this library, so values must hold
    // every key of the schema. Marks may lack a key, which the next line turns into an empty list.
    f["value"] = typed["values"][key];
    f["marks"] = typed["marks"].contains(key) ? typed["marks"][key] : nlohmann::json::array();
  }
  return fields;
}

// Reshapes a lookup record for v1: snake_case keys, the price as a number, and typed fields in
// place of the field lines. A record found in a table also gains cross-references and similar
// devices. Otherwise the same three keys hold empty lists, so a client can read them without
// testing for their presence.
nlohmann::json TypedLookup(query::QueryDatabase& db, nlohmann::json record) {
  nlohmann::json out = query::SnakeKeys(record);
  // This has to follow SnakeKeys, since the erase and the price below use the renamed keys.
  out.erase("field_lines");
  out["price_100"] = Price(out.value("price_100", nlohmann::json()));
  if (out.value("found", false) && out["table"].is_number() && out["row"].is_number()) {
    out["fields"] = TypedFields(db, out["table"], out["row"]);
    const int table = out["table"], row = out["row"];
    // The two calls that follow take a row without a table and so depend on the selection.
    // Selecting again here keeps them independent of what TypedFields left selected.
    db.Table().SelectTable(table);
    out["cross_references"] = query::ReplacedJson(query::ReplacedNumbers(db, row));
    out["similar"] = query::SimilarJson(query::SimilarDevices(db, row, kSimilarDevices), table);
  } else {
    out["fields"] = nlohmann::json::array();
    out["cross_references"] = nlohmann::json::array();
    out["similar"] = nlohmann::json::array();
  }
  return out;
}

// The description as a person reads it: every path, what it answers, its
// parameters.
std::string ApiPage() {
  // The page is built from the same description that the openapi.json routes send, so a path added
  // there appears here without a change to this function.
  const nlohmann::json d = OpenApiDescription();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Orvelt API</title></head><body><main><h1>Orvelt API</h1><p>" +
      EscapeHtml(d["info"]["description"].get<std::string>()) +
      "</p><p>The machine-readable description: <a "
      "href=\"/api/v1/openapi.json\">/api/v1/openapi.json</a>."
      " Errors come as <code>{\"error\": \"...\"}</code> with status 400, 404, 405 or 413.</p>";
  for (const auto& [path, item] : d["paths"].items()) {
    for (const auto& [method, op] : item.items()) {
      std::string upper = method;
      // toupper is defined for unsigned char values and EOF, so a char that may be negative is
      // cast first.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      html += "<section><h2><code>" + EscapeHtml(upper + " " + path) + "</code></h2><p>" +
              EscapeHtml(op.value("summary", "")) + "</p>";
      // The conditional yields a temporary, and binding it to a const reference keeps it alive to
      // the end of the loop body. An operation without parameters gets an empty array and so no
      // table.
      const nlohmann::json& parameters =
          op.contains("parameters") ? op["parameters"] : nlohmann::json::array();
      if (!parameters.empty()) {
        html +=
            "<table><thead><tr><th scope=\"col\">parameter</th><th scope=\"col\">in</th>"
            "<th scope=\"col\">required</th><th scope=\"col\">meaning</th></tr></thead><tbody>";
        for (const auto& p : parameters) {
          html += "<tr><td><code>" + EscapeHtml(p["name"].get<std::string>()) + "</code></td><td>" +
                  EscapeHtml(p["in"].get<std::string>()) + "</td><td>" +
                  (p["required"].get<bool>() ? "yes" : "no") + "</td><td>" +
                  EscapeHtml(p.value("description", "")) + "</td></tr>";
        }
        html += "</tbody></table>";
      }
      // An operation that describes no 200 answer gives an empty object here, which skips the
      // headers paragraph.
      const nlohmann::json ok = op["responses"].value("200", nlohmann::json::object());
      if (ok.contains("headers")) {
        html += "<p>Headers:";
        for (const auto& [name, h] : ok["headers"].items()) {
          html += " <code>" + EscapeHtml(name) + "</code> (" +
                  EscapeHtml(h.value("description", "")) + ")";
        }
        html += "</p>";
      }
      html += "</section>";
    }
  }
  return html + "</main></body></html>\n";
}

}  // namespace

void RegisterApiV1Routes(WebServer& server) {
  Router& routes = server.Routes();

  V1Get(routes, "/lookup", [&server](const Call& call) {
    std::string q;
    int table = 0;
    if (!QueryParameter(call, q) || !TableParameter(call, table) ||
        !KnownTable(server, call, table))
      return;
    Answer(server, call, [&](query::QueryDatabase& db) {
      std::string body;
      query::JsonOut out = query::JsonOut::Compact(body);
      query::WriteLookupRecord(out, db, db.Records(table == 0 ? 1 : table), q);
      // The writer produces text, so it is parsed back into an object for TypedLookup to reshape.
      // Both versions of the route thus start from the same record.
      return TypedLookup(db, nlohmann::json::parse(body));
    });
  });

  V1Get(routes, "/search", [&server](const Call& call) {
    std::string q;
    int table = 0;
    query::MatchWindow window;
    if (!QueryParameter(call, q) || !TableParameter(call, table) ||
        !WindowParameters(call, kSearchLimitV1, window) || !KnownTable(server, call, table))
      return;
    std::size_t total = 0;
    nlohmann::json matches;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          matches = query::SnakeKeys(
              query::SearchRecords(db, query::ToCp437(query::Upper(q)), table, window, total));
        })) {
      return;
    }
    // NextPage still sets its headers, so v1 tells the paging twice, there and in the body. On the
    // last page its empty string becomes null in the body.
    const std::string next = NextPage(call, q, table, window, total);
    SetJson(call.response, {{"total", total},
                            {"offset", window.offset},
                            {"limit", window.limit},
                            {"next", next.empty() ? nlohmann::json() : nlohmann::json(next)},
                            {"matches", std::move(matches)}});
  });

  V1Get(routes, "/xref", [&server](const Call& call) {
    std::string q;
    int table = 0;
    if (!QueryParameter(call, q) || !TableParameter(call, table) ||
        !KnownTable(server, call, table))
      return;
    Answer(server, call, [&](query::QueryDatabase& db) {
      std::vector<std::string> notes;
      return query::SnakeKeys(
          query::XrefRecords(db, query::ToCp437(query::Upper(q)), table, notes));
    });
  });

  // Numbers beginning with q, for a search box's suggestions: a binary
  // search of the shared index's sorted numbers, no table read.
  V1Get(routes, "/suggest", [&server](const Call& call) {
    std::string q;
    std::size_t limit = 0;
    if (!QueryParameter(call, q) || !CountParameter(call, "limit", 10, limit)) return;
    // CountParameter accepts 0 and large numbers, so the range is tested here: limit=0 and
    // limit=51 both get a 400, and a missing limit means 10.
    if (limit < 1 || limit > kMaxSuggestions) {
      SetError(call.response, 400,
               "parameter 'limit' is 1 to " + std::to_string(kMaxSuggestions) + ", not " +
                   std::to_string(limit));
      return;
    }
    std::string body;
    if (server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          // The index can be null. Then found stays empty, the loop that uses index for the table
          // names is not entered, and the client gets an empty suggestions list instead of an
          // error.
          const query::NumberIndex* index = db.SharedNumberIndex();
          std::vector<query::NumberIndex::Suggestion> found;
          // Numbers are stored upper case in the code page, as searched.
          const CountedString prefix = query::ToCp437(query::Upper(query::Trim(q)));
          if (index != nullptr) index->Suggest(prefix, limit, found);
          query::JsonOut out = query::JsonOut::Compact(body);
          out.BeginObject().Key("q").String(q).Key("suggestions").BeginArray();
          for (const auto& s : found) {
            out.BeginObject()
                .Key("number")
                .String(std::string(s.number))
                .Key("kind")
                .String(s.competitor ? "competitor" : "maker")
                .Key("table")
                .Int(s.table)
                .Key("table_name")
                .String(std::string(index->TableName(s.table)))
                .EndObject();
          }
          out.EndArray().EndObject();
        })) {
      call.response.set_content(body, kJsonType);
    }
  });

  V1Get(routes, "/families", [&server](const Call& call) {
    Answer(server, call,
           [](query::QueryDatabase& db) { return query::SnakeKeys(query::FamilyRecords(db)); });
  });
  V1Get(routes, "/tables", [&server](const Call& call) {
    Answer(server, call,
           [](query::QueryDatabase& db) { return query::SnakeKeys(query::TableRecords(db)); });
  });

  V1Get(routes, R"(/tables/(\d+)/rows)", [&server](const Call& call) {
    int table = 0;
    std::size_t offset = 0, limit = 0;
    if (!PathTable(server, call, table) || !CountParameter(call, "offset", 0, offset) ||
        !CountParameter(call, "limit", SIZE_MAX, limit)) {
      return;
    }
    const std::vector<std::string> wheres = Wheres(call.request);
    query::Selection selection;
    nlohmann::json answer;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          selection = query::SelectDevices(db, table, wheres);
          if (!selection.problem.empty()) return;
          // The count is taken before paging, and the offset reported below is clamped to it just
          // as PageOf clamps its start: offset 40 over 25 rows is answered as 25 with an empty
          // rows list.
          const std::size_t total = selection.rows.size();
          // FieldSchema below describes the selected table, so this must come before the answer is
          // put together.
          db.Table().SelectTable(table);
          answer = {{"table", table},
                    {"total", total},
                    {"offset", std::min(offset, total)},
                    {"fields", query::SchemaJson(query::FieldSchema(db))},
                    {"rows", query::TypedRows(db, table, PageOf(selection.rows, offset, limit))}};
        })) {
      return;
    }
    if (!selection.problem.empty()) {
      SetError(call.response, 400, ParameterWords(selection.criterionProblem, selection.problem));
      return;
    }
    call.response.set_header("X-Total-Count", std::to_string(selection.rows.size()));
    SetJson(call.response, answer);
  });

  V1Get(routes, R"(/tables/(\d+)/facets)", [&server](const Call& call) {
    int table = 0;
    if (!PathTable(server, call, table)) return;
    const std::vector<std::string> wheres = Wheres(call.request);
    std::string problem;
    bool noTable = false;
    std::optional<query::CriterionProblem> criterion;
    nlohmann::json facets;
    if (!server.Engines().Run(call.response, [&](query::QueryDatabase& db) {
          facets = query::FacetRecords(db, table, wheres, problem, noTable, false, &criterion);
        })) {
      return;
    }
    // The same choice between 404 and 400 as in the unversioned route; a successful answer differs
    // in its renamed keys.
    if (!problem.empty())
      SetError(call.response, noTable ? 404 : 400, ParameterWords(criterion, problem));
    else
      SetJson(call.response, query::SnakeKeys(facets));
  });

  // Registered on the router directly, so the page has neither the version prefix nor the origin
  // headers.
  routes.Get("/api/docs", [](const Call& call) {
    call.response.set_content(ApiPage(), "text/html; charset=utf-8");
  });

  V1Get(routes, "/openapi.json",
        [](const Call& call) { SetJson(call.response, OpenApiDescription()); });
}

}  // namespace orvelt::web
