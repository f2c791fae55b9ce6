#include "web/openapi.h"

#include <string>

namespace orvelt::web {

namespace {

using nlohmann::json;

json Parameter(const std::string& name, const std::string& in, bool required, const std::string& type,
               const std::string& description) {
  return {{"name", name}, {"in", in}, {"required", required}, {"schema", {{"type", type}}},
          {"description", description}};
}

json ErrorResponses() {
  const json error = {{"description", "an error"},
                      {"content", {{"application/json", {{"schema", {{"$ref", "#/components/schemas/Error"}}}}}}}};
  return {{"400", error}, {"404", error}, {"405", error}, {"500", error}};
}

json Get(const std::string& summary, const json& parameters) {
  json responses = ErrorResponses();
  responses["200"] = {{"description", summary}, {"content", {{"application/json", json::object()}}}};
  return {{"get", {{"summary", summary}, {"parameters", parameters}, {"responses", responses}}}};
}

}  // namespace

json OpenApiDescription() {
  const json q = Parameter("q", "query", true, "string", "a part number or part of one (at most 255 characters)");
  const json table = Parameter("table", "query", false, "integer", "a table number");
  const json pathTable = Parameter("table", "path", true, "integer", "a table number");
  const json where = {{"name", "where"},
                      {"in", "query"},
                      {"required", false},
                      {"style", "form"},
                      {"explode", true},
                      {"schema", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                      {"description", "a criterion 'COLUMN OP VALUE' as orvelt select --where takes it; "
                                      "OP one of <= >= = !="}};
  const json offset = Parameter("offset", "query", false, "integer", "rows of the list to pass over (default 0)");
  const json limit = Parameter("limit", "query", false, "integer",
                               "at most this many rows (default all); the header X-Total-Count gives the list's length");
  json paths;
  paths["/api/lookup"] = Get("the device page of a number, as orvelt lookup --json gives it (start in table)",
                             json::array({q, table}));
  paths["/api/search"] = Get("devices whose part number contains q, as orvelt search --json", json::array({q, table}));
  paths["/api/xref"] = Get("competitor numbers containing q with replacements, as orvelt xref --json",
                           json::array({q, table}));
  paths["/api/families"] = Get("the product families and their tables, as orvelt families --json", json::array());
  paths["/api/tables"] = Get("the device tables, as orvelt tables --json", json::array());
  paths["/api/tables/{table}/rows"] =
      Get("the devices passing the criteria in the selection guide's order, as orvelt select --json",
          json::array({pathTable, where, offset, limit}));
  paths["/api/tables/{table}/facets"] =
      Get("the table's criteria; for each pick-one criterion every value and the devices it leaves under the "
          "other criteria",
          json::array({pathTable, where}));
  paths["/api/health"] = Get("a fixed answer: the server is up", json::array());
  paths["/api/openapi.json"] = Get("this description", json::array());
  json bomResponses = ErrorResponses();
  bomResponses["200"] = {{"description", "JSON: {lines: one record per line, summary: counts, sheet, header line, "
                                         "column used and why, lines skipped, warnings, total}; or CSV, or XLSX"}};
  bomResponses["413"] = bomResponses["400"];
  paths["/api/bom"] = {{"post",
                        {{"summary", "a bill of materials (CSV, .xlsx or .ods, at most 8 MB) cross-referenced line by line, "
                                     "as orvelt bom answers it"},
                         {"parameters",
                          json::array({Parameter("format", "query", false, "string", "json (default), csv or xlsx"),
                                       Parameter("column", "query", false, "string",
                                                 "the part-number column: a header's name or a number from 1"),
                                       Parameter("sheet", "query", false, "string",
                                                 "a workbook's sheet: its name or a number from 1"),
                                       Parameter("build", "query", false, "integer",
                                                 "boards built: need = Qty x build x pieces per original"),
                                       Parameter("loose", "query", false, "string",
                                                 "1: differences of case, punctuation and ordering suffixes match"),
                                       table})},
                         {"requestBody", {{"required", true}, {"content", {{"text/csv", json::object()}}}}},
                         {"responses", bomResponses}}}};
  return {{"openapi", "3.0.3"},
          {"info", {{"title", "Orvelt API"}, {"version", "1"}}},
          {"paths", paths},
          {"components",
           {{"schemas",
             {{"Error",
               {{"type", "object"},
                {"required", json::array({"error"})},
                {"properties", {{"error", {{"type", "string"}}}}}}}}}}}};
}

}  // namespace orvelt::web
