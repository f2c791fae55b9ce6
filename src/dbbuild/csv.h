// A small CSV reader that keeps the line of every record, for messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelt::dbbuild {

struct CsvField {
  std::string text;
  bool quoted = false;
};

struct CsvRecord {
  int line = 0;
  std::vector<CsvField> fields;
};

// Records of a CSV text. Unquoted fields lose the spaces around them;
// quoted ones are kept exactly ("" is a quote). Empty lines and lines that
// start with # are skipped. Returns false with the line and the problem on
// an unterminated quote.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>* records, int* errorLine,
              std::string* problem);

// One field as the reader takes it back: quoted when it needs to be.
std::string CsvQuote(std::string_view field);

}  // namespace orvelt::dbbuild
