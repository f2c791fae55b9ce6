#include "dbbuild/csv.h"

namespace orvelt::dbbuild {
namespace {

std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

bool ParseCsv(std::string_view text, std::vector<CsvRecord>* records, int* errorLine,
              std::string* problem) {
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    // Skip empty and comment lines.
    std::size_t eol = text.find('\n', i);
    std::string_view whole = text.substr(i, eol == std::string_view::npos ? text.size() - i : eol - i);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    if (TrimBlanks(whole).empty() || whole[0] == '#') {
      if (eol == std::string_view::npos) break;
      i = eol + 1;
      ++line;
      continue;
    }
    CsvRecord record;
    record.line = line;
    CsvField field;
    std::string raw;
    bool inQuotes = false, sawQuote = false, recordDone = false;
    while (!recordDone) {
      if (i >= text.size()) {
        if (inQuotes) {
          *errorLine = record.line;
          *problem = "a quoted field is not closed";
          return false;
        }
        recordDone = true;
        break;
      }
      char c = text[i++];
      if (inQuotes) {
        if (c == '"') {
          if (i < text.size() && text[i] == '"') {
            raw += '"';
            ++i;
          } else {
            inQuotes = false;
          }
        } else {
          if (c == '\n') ++line;
          raw += c;
        }
        continue;
      }
      if (c == '"' && TrimBlanks(raw).empty() && !sawQuote) {
        inQuotes = true;
        sawQuote = true;
        raw.clear();
        continue;
      }
      if (c == ',' || c == '\n') {
        field.quoted = sawQuote;
        field.text = sawQuote ? raw : TrimBlanks(raw);
        record.fields.push_back(field);
        field = CsvField{};
        raw.clear();
        sawQuote = false;
        if (c == '\n') {
          ++line;
          break;
        }
        continue;
      }
      if (c == '\r' && (i >= text.size() || text[i] == '\n')) continue;
      if (sawQuote) {
        if (c == ' ' || c == '\t') continue;
        *errorLine = line;
        *problem = "text after a closing quote";
        return false;
      }
      raw += c;
    }
    if (recordDone) {
      field.quoted = sawQuote;
      field.text = sawQuote ? raw : TrimBlanks(raw);
      record.fields.push_back(field);
    }
    records->push_back(std::move(record));
  }
  return true;
}

std::string CsvQuote(std::string_view field) {
  bool needs = field.find_first_of(",\"\n\r") != std::string_view::npos ||
               (!field.empty() && (field.front() == ' ' || field.back() == ' ' ||
                                   field.front() == '\t' || field.back() == '\t' ||
                                   field.front() == '#'));
  if (!needs) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields, std::string_view lineEnd) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvQuote(fields[i]);
  }
  out += lineEnd;
  return out;
}

}  // namespace orvelt::dbbuild
