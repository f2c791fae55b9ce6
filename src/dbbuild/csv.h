// A small CSV reader that keeps the line of every record, for messages,
// and the writer whose output it reads back.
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

// One field as the reader takes it back: quoted when it needs to be (a
// comma, quote or line break, blanks at either end, a leading #). Quoting
// more than RFC 4180 asks keeps the value the same for every other reader.
std::string CsvQuote(std::string_view field);

// The one CSV writer of the program: a record of fields, each through
// CsvQuote, ended by lineEnd (RFC 4180's CR LF for exports).
std::string CsvLine(const std::vector<std::string>& fields, std::string_view lineEnd = "\r\n");

}  // namespace orvelt::dbbuild
