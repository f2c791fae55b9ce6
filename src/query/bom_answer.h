// A bill of materials sent over HTTP, answered as `orvelt bom` answers a
// file: the same reader, records and writers. Shared by the API and pages.
#pragma once

#include <string>

#include "query/bom_output.h"
#include "query/query_database.h"

namespace orvelt::query {

struct BomAnswer {
  std::string body;     // the report in the format asked for
  std::string problem;  // why there is no report; body is then empty
  int status = 200;     // 400 for input refused, 500 for a fault of ours
  std::size_t lines = 0;
};

// csv: the file's bytes. column: as --column ("" to find it by its header).
// Call inside QueryDatabase::Run.
void AnswerBom(QueryDatabase& db, const std::string& csv, const std::string& column, int startTable,
               BomFormat format, BomAnswer& answer);

}  // namespace orvelt::query
