/*
 * Builds the OpenAPI description of the server's HTTP interface as one JSON value.
 * OpenApiDescription makes the shared parameters, fills a map of paths through Get for the older
 * routes and V1Get for those under /api/v1/, and joins it with the schemas from V1Schemas. Paths
 * point to schemas by name only, through $ref strings, so a name passed to V1Get has to exist in
 * the final schema map, and nothing here checks that it does. No state is kept: each call builds a
 * new value and hands it to the caller.
 */
#include "web/openapi.h"

#include <string>

#include "query/bom_answer.h"

namespace orvelt::web {

namespace {

using nlohmann::json;

json Parameter(const std::string& name, const std::string& in, bool required,
               const std::string& type, const std::string& description) {
  // In nlohmann's braces, a list whose members are all pairs starting with a string becomes an
  // object, and any other list an array. Each {"name", value} here is therefore one member; losing
  // a brace level would silently change the shape. type is a single JSON type, so a list parameter
  // has to be written out by hand, as where is below.
  return {{"name", name},
          {"in", in},
          {"required", required},
          {"schema", {{"type", type}}},
          {"description", description}};
}

json ErrorResponses() {
  // The same body is copied under each status. Its $ref finds its target only because
  // OpenApiDescription adds "Error" to the schemas at the end. Callers get a value of their own
  // and may drop or replace entries.
  const json error = {
      {"description", "an error"},
      {"content", {{"application/json", {{"schema", {{"$ref", "#/components/schemas/Error"}}}}}}}};
  return {{"400", error}, {"404", error}, {"405", error}, {"500", error}};
}

json Get(const std::string& summary, const json& parameters) {
  json responses = ErrorResponses();
  // The empty object names the media type and says nothing of the body's shape. No headers are
  // listed, so a route that has some adds them afterwards.
  responses["200"] = {{"description", summary},
                      {"content", {{"application/json", json::object()}}}};
  return {{"get", {{"summary", summary}, {"parameters", parameters}, {"responses", responses}}}};
}

// Both brace levels are needed: with one, the result would be a two-element array instead of an
// object. The name is not looked up, so schemas may refer to each other in any order, and to
// themselves.
json Ref(const std::string& name) { return {{"$ref", "#/components/schemas/" + name}}; }

// A GET under /api/v1/ answering the named schema.
json V1Get(const std::string& summary, const json& parameters, const std::string& schema) {
  // Starts from the shared list, so a status added there shows up here too; without 405, what is
  // left is 400, 404 and 500. The 200 entry already has a headers object, which paged routes must
  // extend and not overwrite.
  json responses = ErrorResponses();
  responses.erase("405");
  responses["200"] = {
      {"description", summary},
      {"headers",
       {{"Access-Control-Allow-Origin",
         {{"schema", {{"type", "string"}}}, {"description", "* : any origin may read"}}}}},
      {"content", {{"application/json", {{"schema", Ref(schema)}}}}}};
  return {{"get", {{"summary", summary}, {"parameters", parameters}, {"responses", responses}}}};
}

json V1Schemas() {
  // Used under propertyNames, so it tests the keys of an object and not its values.
  const json snakeKey = {{"pattern", "^[a-z][a-z0-9_]*$"}};
  const json nullableString = {{"type", json::array({"string", "null"})}};
  // Starts as null and turns into an object at the first string key. nlohmann::json keeps keys
  // sorted, so the order of the assignments below does not reach the output.
  json s;
  // Any document whose object keys are all snake_case.
  s["Snake"] = {
      {"anyOf", json::array({{{"type", json::array({"string", "number", "boolean", "null"})}},
                             {{"type", "array"}, {"items", Ref("Snake")}},
                             {{"type", "object"},
                              {"propertyNames", snakeKey},
                              {"additionalProperties", Ref("Snake")}}})}};
  // The string is there for a number field whose text does not read as a number. The schema does
  // not tie the value to its field's type; a client has to compare the two itself.
  s["Value"] = {
      {"type", json::array({"number", "string", "null"})},
      {"description", "a number for a number field whose text reads as one, null when empty"}};
  // One character per item: the marks a and b are ["a", "b"], never ["ab"]. An empty array passes.
  s["Marks"] = {{"type", "array"},
                {"items", {{"type", "string"}, {"minLength", 1}, {"maxLength", 1}}},
                {"description", "footnote marks, the letters the printed value ended with"}};
  // additionalProperties false closes the object, so a member added to the answer must be added
  // here as well or validating clients will reject it. unit is required yet nullable: a field
  // without one sends null and does not leave the key out.
  s["Field"] = {{"type", "object"},
                {"required", json::array({"key", "label", "type", "unit"})},
                {"additionalProperties", false},
                {"properties",
                 {{"key", {{"type", "string"}, {"pattern", "^[a-z][a-z0-9_]*$"}}},
                  {"label", {{"type", "string"}}},
                  {"type", {{"enum", json::array({"number", "string"})}}},
                  {"unit", nullableString}}}};
  // Repeats Field's members because it cannot be built from Field with allOf: Field is closed, and
  // would reject value and marks as unknown keys.
  s["FieldValue"] = {{"type", "object"},
                     {"required", json::array({"key", "label", "type", "unit", "value", "marks"})},
                     {"additionalProperties", false},
                     {"properties",
                      {{"key", {{"type", "string"}}},
                       {"label", {{"type", "string"}}},
                       {"type", {{"enum", json::array({"number", "string"})}}},
                       {"unit", nullableString},
                       {"value", Ref("Value")},
                       {"marks", Ref("Marks")}}}};
  // values and marks are open maps: any member name is accepted, and only what it holds is
  // checked, against Value or Marks. part_number must be present but may be null.
  s["Row"] = {{"type", "object"},
              {"required", json::array({"row", "part_number", "values", "marks"})},
              {"additionalProperties", false},
              {"properties",
               {{"row", {{"type", "integer"}}},
                {"part_number", nullableString},
                {"values", {{"type", "object"}, {"additionalProperties", Ref("Value")}}},
                {"marks", {{"type", "object"}, {"additionalProperties", Ref("Marks")}}}}}};
  s["Rows"] = {{"type", "object"},
               {"required", json::array({"table", "total", "offset", "fields", "rows"})},
               {"additionalProperties", false},
               {"properties",
                {{"table", {{"type", "integer"}}},
                 {"total", {{"type", "integer"}, {"description", "as X-Total-Count"}}},
                 {"offset", {{"type", "integer"}}},
                 {"fields", {{"type", "array"}, {"items", Ref("Field")}}},
                 {"rows", {{"type", "array"}, {"items", Ref("Row")}}}}}};
  // Both parts of allOf must hold: Snake checks the keys at every depth, and the second part names
  // the members a client can count on. The second part is left open, so further snake_case members
  // still pass. table and row are not in required, so they may be absent as well as null.
  s["Lookup"] = {
      {"allOf",
       json::array({Ref("Snake"),
                    {{"type", "object"},
                     {"required", json::array({"found", "query", "fields", "price_100",
                                               "cross_references", "similar"})},
                     {"properties",
                      {{"found", {{"type", "boolean"}}},
                       {"query", {{"type", "string"}}},
                       {"table", {{"type", json::array({"integer", "null"})}}},
                       {"row", {{"type", json::array({"integer", "null"})}}},
                       {"price_100", {{"type", json::array({"number", "null"})}}},
                       {"fields", {{"type", "array"}, {"items", Ref("FieldValue")}}},
                       {"cross_references",
                        {{"type", "array"},
                         {"description",
                          "the competitor numbers this device replaces, from its table's cross "
                          "references, with the compatibility of each pair"},
                         {"items", Ref("CrossReference")}}},
                       {"similar",
                        {{"type", "array"},
                         {"description",
                          "the devices of its table nearest it on the table's criteria, nearest "
                          "first: distance sums per criterion 0 (alike) to 1 (a different pick, "
                          "or a decade or more apart)"},
                         {"items", Ref("Similar")}}}}}}})}};
  s["CrossReference"] = {
      {"type", "object"},
      {"required", json::array({"competitor", "pin", "electrical", "remark", "compatibility"})},
      {"additionalProperties", false},
      {"properties",
       {{"competitor", {{"type", "string"}}},
        {"pin", {{"type", "string"}}},
        {"electrical", {{"type", "string"}}},
        {"remark", {{"type", "string"}}},
        {"compatibility", {{"type", "array"}, {"items", {{"type", "string"}}}}}}}};
  // distance has a lower limit only. It is a sum over criteria of 0 to 1 each, so 1 + 0.5 + 0
  // gives 1.5.
  s["Similar"] = {{"type", "object"},
                  {"required", json::array({"table", "row", "part_number", "distance"})},
                  {"additionalProperties", false},
                  {"properties",
                   {{"table", {{"type", "integer"}}},
                    {"row", {{"type", "integer"}}},
                    {"part_number", {{"type", "string"}}},
                    {"distance", {{"type", "number"}, {"minimum", 0}}}}}};
  // Used once, in Search below, so it is placed inline and gets no name under components.
  const json match = {{"type", "object"},
                      {"required", json::array({"part_number", "row", "table", "table_name"})},
                      {"additionalProperties", false},
                      {"properties",
                       {{"part_number", {{"type", "string"}}},
                        {"row", {{"type", "integer"}}},
                        {"table", {{"type", "integer"}}},
                        {"table_name", {{"type", "string"}}}}}};
  s["Search"] = {
      {"type", "object"},
      {"required", json::array({"total", "offset", "limit", "next", "matches"})},
      {"additionalProperties", false},
      {"properties",
       {{"total",
         {{"type", "integer"}, {"description", "every match, all pages: as X-Total-Count"}}},
        {"offset", {{"type", "integer"}}},
        {"limit", {{"type", "integer"}}},
        {"next",
         {{"type", json::array({"string", "null"})},
          {"description", "the address of the next page, as Link rel=\"next\"; null on the last"}}},
        {"matches", {{"type", "array"}, {"items", match}}}}}};
  // maxItems repeats the upper limit given in the text of the suggest route's limit parameter;
  // change the two together.
  s["Suggest"] = {{"type", "object"},
                  {"required", json::array({"q", "suggestions"})},
                  {"additionalProperties", false},
                  {"properties",
                   {{"q", {{"type", "string"}}},
                    {"suggestions",
                     {{"type", "array"},
                      {"maxItems", 50},
                      {"items",
                       {{"type", "object"},
                        {"required", json::array({"number", "kind", "table", "table_name"})},
                        {"additionalProperties", false},
                        {"properties",
                         {{"number", {{"type", "string"}}},
                          {"kind", {{"enum", json::array({"maker", "competitor"})}}},
                          {"table", {{"type", "integer"}}},
                          {"table_name", {{"type", "string"}}}}}}}}}}}};
  // Only the members listed in required are promised. Items stay open, so others may be added
  // without breaking clients, as long as their keys satisfy Snake.
  s["Tables"] = {
      {"allOf", json::array({Ref("Snake"),
                             {{"type", "array"},
                              {"items",
                               {{"type", "object"},
                                {"required", json::array({"table", "name", "devices"})}}}}})}};
  s["Families"] = {
      {"allOf", json::array({Ref("Snake"),
                             {{"type", "array"},
                              {"items",
                               {{"type", "object"},
                                {"required", json::array({"family", "name", "tables"})}}}}})}};
  s["SnakeArray"] = {{"allOf", json::array({Ref("Snake"), {{"type", "array"}}})}};
  s["SnakeObject"] = {{"allOf", json::array({Ref("Snake"), {{"type", "object"}}})}};
  // Cannot include Snake: this document has keys such as "/api/v1/lookup" and "X-Total-Count",
  // which the key pattern refuses.
  s["Description"] = {{"type", "object"}, {"required", json::array({"openapi", "paths"})}};
  return s;
}

}  // namespace

json OpenApiDescription() {
  const json q = Parameter("q", "query", true, "string",
                           "a part number or part of one (at most 255 characters)");
  const json table = Parameter("table", "query", false, "integer", "a table number");
  // Shares its name with the query parameter above but fills {table} in a path, so the name must
  // equal the word in the braces. OpenAPI requires path parameters to be marked required.
  const json pathTable = Parameter("table", "path", true, "integer", "a table number");
  // form with explode means the name is repeated, where=A&where=B, and not where=A,B. That leaves
  // the comma free to separate the values of a pick list inside one criterion.
  const json where = {{"name", "where"},
                      {"in", "query"},
                      {"required", false},
                      {"style", "form"},
                      {"explode", true},
                      {"schema", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                      {"description",
                       "a criterion 'COLUMN OP VALUE' as orvelt select --where takes it; "
                       "OP one of <= >= = !=; repeated, every criterion applies; a pick list's "
                       "= takes several values joined by commas, any of which passes "
                       "('Package = TO-92, SOT-23')"}};
  const json offset =
      Parameter("offset", "query", false, "integer", "rows of the list to pass over (default 0)");
  const json limit = Parameter(
      "limit", "query", false, "integer",
      "at most this many rows (default all); the header X-Total-Count gives the list's length");
  json paths;
  paths["/api/lookup"] =
      Get("the device page of a number, as orvelt lookup --json gives it (start in table)",
          json::array({q, table}));
  const json searchOffset =
      Parameter("offset", "query", false, "integer", "matches to pass over (default 0)");
  // fallback only goes into the text: searchLimit(100) reads "1 to 1000 (default 100)". The schema
  // itself carries no default, minimum or maximum.
  auto searchLimit = [](int fallback) {
    return Parameter(
        "limit", "query", false, "integer",
        "at most this many matches, 1 to 1000 (default " + std::to_string(fallback) + ")");
  };
  const json pageHeaders = {
      {"X-Total-Count",
       {{"schema", {{"type", "integer"}}}, {"description", "the number of matches, all pages"}}},
      {"Link",
       {{"schema", {{"type", "string"}}},
        {"description", "<the next page>; rel=\"next\" while more matches follow"}}}};
  paths["/api/search"] =
      Get("devices whose part number contains q, as orvelt search --json, at most 1000 an answer",
          json::array({q, table, searchOffset, searchLimit(1000)}));
  // Must follow the assignment of the path, which would otherwise replace it. A plain assignment
  // will do, since Get sets no headers. operator[] creates missing keys, so a misspelled step here
  // would add a stray member and not fail.
  paths["/api/search"]["get"]["responses"]["200"]["headers"] = pageHeaders;
  paths["/api/xref"] =
      Get("competitor numbers containing q with replacements, as orvelt xref --json",
          json::array({q, table}));
  paths["/api/families"] =
      Get("the product families and their tables, as orvelt families --json", json::array());
  paths["/api/tables"] = Get("the device tables, as orvelt tables --json", json::array());
  paths["/api/tables/{table}/rows"] = Get(
      "the devices passing the criteria in the selection guide's order, as orvelt select --json",
      json::array({pathTable, where, offset, limit}));
  paths["/api/tables/{table}/facets"] =
      Get("the table's criteria; for each pick-one criterion every value and the devices it leaves "
          "under the "
          "other criteria",
          json::array({pathTable, where}));
  paths["/api/health"] = Get("a fixed answer: the server is up", json::array());
  paths["/api/openapi.json"] = Get("this description", json::array());
  // Written out because Get would announce application/json and the JSON error answers.
  paths["/api/docs"] = {
      {"get",
       {{"summary", "this description as an HTML page"},
        {"responses",
         {{"200",
           {{"description", "an HTML page"}, {"content", {{"text/html", json::object()}}}}}}}}}};
  // Same parameter name as q, with a stricter description for the v1 routes: an empty value is
  // ruled out.
  const json q1 = Parameter("q", "query", true, "string",
                            "a part number or part of one: not empty, at most 255 characters");
  paths["/api/v1/lookup"] = V1Get("the device page of a number, its fields typed (start in table)",
                                  json::array({q1, table}), "Lookup");
  paths["/api/v1/search"] =
      V1Get("devices whose part number contains q, a page at a time",
            json::array({q1, table, searchOffset, searchLimit(100)}), "Search");
  // update merges, so the Access-Control-Allow-Origin entry from V1Get stays beside the two paging
  // headers. Assigning, as for /api/search, would lose it.
  paths["/api/v1/search"]["get"]["responses"]["200"]["headers"].update(pageHeaders);
  paths["/api/v1/xref"] = V1Get("competitor numbers containing q with replacements",
                                json::array({q1, table}), "SnakeArray");
  paths["/api/v1/suggest"] = V1Get(
      "maker's and competitors' numbers beginning with q, each once, in text order: a search "
      "box's suggestions",
      json::array({q1, Parameter("limit", "query", false, "integer",
                                 "at most this many suggestions, 1 to 50 (default 10)")}),
      "Suggest");
  paths["/api/v1/families"] =
      V1Get("the product families and their tables", json::array(), "Families");
  paths["/api/v1/tables"] = V1Get("the device tables", json::array(), "Tables");
  paths["/api/v1/tables/{table}/rows"] = V1Get(
      "the devices passing the criteria in the selection guide's order, a page at a time, values "
      "typed",
      json::array({pathTable, where, offset, limit}), "Rows");
  // Adds a single header to those V1Get set. pageHeaders is not used because its text speaks of
  // matches and it also announces a Link.
  paths["/api/v1/tables/{table}/rows"]["get"]["responses"]["200"]["headers"]["X-Total-Count"] = {
      {"schema", {{"type", "integer"}}},
      {"description", "the number of rows passing the criteria, all pages"}};
  paths["/api/v1/tables/{table}/facets"] = V1Get(
      "the table's criteria; for each pick-one criterion every value and the devices it leaves",
      json::array({pathTable, where}), "SnakeObject");
  paths["/api/v1/openapi.json"] = V1Get("this description", json::array(), "Description");
  json bomResponses = ErrorResponses();
  bomResponses["200"] = {{"description",
                          "JSON: {lines: one record per line, summary: counts, sheet, header line, "
                          "column used and why, lines skipped, warnings, total}; or CSV, or XLSX"}};
  // A copy, so the new description below leaves 400's own text alone while the error body stays
  // the same.
  bomResponses["413"] = bomResponses["400"];
  // The line limit comes from the query code's constant and follows it. The 8 MB is typed here and
  // again in the summary below, so both need changing together.
  bomResponses["413"]["description"] = "a body over 8 MB, or a list of more than " +
                                       std::to_string(query::kMaxBomLinesPerRequest) +
                                       " lines: split it";
  // The only POST, and written out in full because Get and V1Get have no place for a request body.
  paths["/api/bom"] = {
      {"post",
       {{"summary",
         "a bill of materials (CSV, .xlsx or .ods, at most 8 MB and " +
             std::to_string(query::kMaxBomLinesPerRequest) +
             " lines a request) cross-referenced line by line, as orvelt bom answers it"},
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
  json schemas = V1Schemas();
  // Needed by the responses of old and v1 routes alike, all of which refer to it through
  // ErrorResponses. Members besides error are allowed.
  schemas["Error"] = {{"type", "object"},
                      {"required", json::array({"error"})},
                      {"properties", {{"error", {{"type", "string"}}}}}};
  // The schemas depend on 3.1: type lists such as ["string", "null"] and propertyNames are not
  // part of OpenAPI 3.0. The version under info is the API's own and unrelated to this one.
  return {{"openapi", "3.1.0"},
          {"info",
           {{"title", "Orvelt API"},
            {"version", "1"},
            {"description",
             "Under /api/v1/: typed values, snake_case keys, GETs readable from any origin "
             "(no preflighted request is answered). The routes under /api/ without v1 "
             "answer as before with a Deprecation header and a Link to their successor."}}},
          {"paths", paths},
          {"components", {{"schemas", schemas}}}};
}

}  // namespace orvelt::web
