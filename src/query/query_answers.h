// The answers of the query commands as JSON records, built in one place so
// that the command line and the web server give the same fields and values.
// Every function runs the engine: call it inside QueryDatabase::Run.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A page of a list of matches: how many to pass over, and at most how many
// to keep.
struct MatchWindow {
  std::size_t offset = 0;
  std::size_t limit = SIZE_MAX;
};

// Devices whose part number contains text, in every table (table 0) or in one.
nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table);
// The same, only the records inside window made; total gets how many match
// in all. Memory follows the window, not the matches.
nlohmann::json SearchRecords(QueryDatabase& db, const CountedString& text, int table,
                             MatchWindow window, std::size_t& total);

// Competitor numbers containing text with their replacements. A table with
// more matches than the viewer lists is passed over; its notice goes to notes.
nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes);
nlohmann::json XrefRecords(QueryDatabase& db, const CountedString& text, int table,
                           std::vector<std::string>& notes, MatchWindow window, std::size_t& total);

nlohmann::json FamilyRecords(QueryDatabase& db);
nlohmann::json TableRecords(QueryDatabase& db);

// An empty text when table is one of the database's, else why not.
std::string NoSuchTable(QueryDatabase& db, int table);

}  // namespace orvelt::query
