// The answers of the query commands as JSON records, built in one place so
// that the command line and the web server give the same fields and values.
// Every function runs the engine: call it inside QueryDatabase::Run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "query/json_writer.h"
#include "query/part_record.h"
#include "query/query_database.h"

namespace orvelt::query {

// The device page of a number as lookup --json prints it, with "found" and
// the number's record (part_record.h), written straight as JSON text; true
// when the number was found. records: the caller's, so that the
// closest-match index is built once.
bool WriteLookupRecord(JsonOut& out, QueryDatabase& db, PartRecords& records,
                       const std::string& typed);

// Devices whose part number contains text, in every table (table 0) or in one.
nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table);

// Competitor numbers containing text with their replacements. A table with
// more matches than the viewer lists is passed over; its notice goes to notes.
nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes);

nlohmann::json FamilyRecords(QueryDatabase& db);
nlohmann::json TableRecords(QueryDatabase& db);

// An empty text when table is one of the database's, else why not.
std::string NoSuchTable(QueryDatabase& db, int table);

}  // namespace orvelt::query
