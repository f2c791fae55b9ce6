/*
 * Reads comma-separated text into records that remember their lines and columns, and writes fields
 * back with quotes only where needed. ParseCsv takes one record per turn of its outer loop: it
 * skips blank and comment lines, then walks characters until a newline outside quotes or the end
 * of the text. The line number and line start must advance together, because error positions are
 * computed from both. AppendCsvField quotes what the parser would otherwise trim, split or take
 * for a comment.
 */
#include "dbbuild/csv.h"

#include <array>

namespace orvelt::dbbuild {
namespace {

std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Records are appended to what the vector already holds, and those parsed before an error stay
// there. On failure errorLine and problem are written unchecked; only errorColumn may be null.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>* records, int* errorLine,
              std::string* problem, int* errorColumn) {
  text = WithoutByteOrderMark(text);
  std::size_t i = 0;
  int line = 1;
  std::size_t lineStart = 0;
  // Columns count characters, as an editor shows them.
  auto columnAt = [&](std::size_t at) {
    int column = 1;
    for (std::size_t k = lineStart; k < at && k < text.size(); ++k) {
      // UTF-8 continuation bytes (10xxxxxx) add nothing: after one two-byte letter, the character
      // at offset 2 is in column 2.
      column += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
  };
  auto fail = [&](std::size_t at, const char* why) {
    *errorLine = line;
    if (errorColumn) *errorColumn = columnAt(at);
    *problem = why;
    return false;
  };
  while (i < text.size()) {
    // Skip empty and comment lines.
    std::size_t eol = text.find('\n', i);
    std::string_view whole =
        text.substr(i, eol == std::string_view::npos ? text.size() - i : eol - i);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    // Only a # in the first column makes a comment. The test runs between records, so blank lines
    // and # lines inside a quoted field are kept.
    if (TrimBlanks(whole).empty() || whole[0] == '#') {
      if (eol == std::string_view::npos) break;
      i = eol + 1;
      lineStart = i;
      ++line;
      continue;
    }
    CsvRecord record;
    record.line = line;
    CsvField field;
    field.column = columnAt(i);
    std::string raw;
    bool inQuotes = false, sawQuote = false, recordDone = false;
    std::size_t openedAt = i;
    int openedLine = line;
    std::size_t openedLineStart = lineStart;
    // Blanks are trimmed from unquoted fields only; next is the offset where the following field
    // starts.
    auto endField = [&](std::size_t next) {
      field.quoted = sawQuote;
      field.text = sawQuote ? raw : TrimBlanks(raw);
      record.fields.push_back(field);
      field = CsvField{};
      field.column = columnAt(next);
      raw.clear();
      sawQuote = false;
    };
    while (!recordDone) {
      if (i >= text.size()) {
        if (inQuotes) {
          // The scan has run to the end of the text, so the error is moved back to where the quote
          // opened.
          line = openedLine;
          lineStart = openedLineStart;
          return fail(openedAt, "a quoted field is not closed");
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
          if (c == '\n') {
            ++line;
            lineStart = i;
          }
          raw += c;
        }
        continue;
      }
      // Blanks before an opening quote are allowed and dropped.
      if (c == '"' && TrimBlanks(raw).empty() && !sawQuote) {
        inQuotes = true;
        sawQuote = true;
        openedAt = i - 1;
        openedLine = line;
        openedLineStart = lineStart;
        raw.clear();
        continue;
      }
      if (c == ',' || c == '\n') {
        if (c == '\n') {
          // The end column lies just past the last character, not counting a CR: for a,b before CR
          // LF it is 4.
          record.endColumn = columnAt(i - 1 > lineStart && text[i - 2] == '\r' ? i - 2 : i - 1);
          endField(i);
          ++line;
          lineStart = i;
          break;
        }
        endField(i);
        continue;
      }
      if (c == '\r' && (i >= text.size() || text[i] == '\n')) continue;
      if (sawQuote) {
        if (c == ' ' || c == '\t') continue;
        return fail(i - 1, "text after a closing quote");
      }
      if (c == '"') {
        return fail(
            i - 1, "a quote inside an unquoted field (quote the whole field and double the quote)");
      }
      raw += c;
    }
    // True only when the text ran out without a newline; the newline path has already ended its
    // last field.
    if (recordDone) {
      record.endColumn = columnAt(text.size());
      endField(text.size());
    }
    records->push_back(std::move(record));
  }
  return true;
}

void AppendCsvField(std::string& out, std::string_view field) {
  // One pass over the characters: find_first_of searches the set once per character.
  bool needs =
      !field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' ||
                         field.back() == '\t' || field.front() == '#');
  if (!needs) {
    // A table, not four comparisons a character: most fields need no quotes.
    static constexpr auto kQuoted = [] {
      std::array<bool, 256> t{};
      t[','] = t['"'] = t['\n'] = t['\r'] = true;
      return t;
    }();
    for (const char c : field) {
      if (kQuoted[static_cast<unsigned char>(c)]) {
        needs = true;
        break;
      }
    }
  }
  if (!needs) {
    out += field;
    return;
  }
  out += '"';
  // Runs between quotes at once, each quote doubled.
  for (std::size_t from = 0;;) {
    const std::size_t quote = field.find('"', from);
    if (quote == std::string_view::npos) {
      out.append(field.substr(from));
      break;
    }
    // The piece includes the quote found, and the next line adds its double: a"b comes out as
    // "a""b".
    out.append(field.substr(from, quote + 1 - from));
    out += '"';
    from = quote + 1;
  }
  out += '"';
}

std::string CsvQuote(std::string_view field) {
  std::string out;
  AppendCsvField(out, field);
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields, std::string_view lineEnd) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, fields[i]);
  }
  out += lineEnd;
  return out;
}

}  // namespace orvelt::dbbuild
