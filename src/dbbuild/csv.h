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
  int column = 0;  // of its first character, 1-based, in characters
};

struct CsvRecord {
  int line = 0;
  int endColumn = 0;  // just after its last character
  std::vector<CsvField> fields;
};

// Records of a CSV text. Unquoted fields lose the spaces around them;
// quoted ones are kept exactly ("" is a quote). Empty lines and lines that
// start with # are skipped; a UTF-8 byte-order mark at the start is no text.
// Returns false with the line, the column and the problem on an unterminated
// quote, a quote inside an unquoted field or text after a closing quote.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>* records, int* errorLine,
              std::string* problem, int* errorColumn = nullptr);

// The text without a UTF-8 byte-order mark at its start (spreadsheets
// write one before "CSV UTF-8").
std::string_view WithoutByteOrderMark(std::string_view text);

// One field as the reader takes it back: quoted when it needs to be (a
// comma, quote or line break, blanks at either end, a leading #). Quoting
// more than RFC 4180 asks keeps the value the same for every other reader.
std::string CsvQuote(std::string_view field);
// CsvQuote's text added to the end of out.
void AppendCsvField(std::string& out, std::string_view field);

// The one CSV writer of the program: a record of fields, each through
// CsvQuote, ended by lineEnd (RFC 4180's CR LF for exports).
std::string CsvLine(const std::vector<std::string>& fields, std::string_view lineEnd = "\r\n");

}  // namespace orvelt::dbbuild
