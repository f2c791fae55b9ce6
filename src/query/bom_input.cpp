#include "query/bom_input.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace orvelt::query {

namespace {

constexpr int kEnd = -1;

// Windows-1252's characters at 0x80..0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromWindows1252(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char32_t u = c;
    if (c >= 0x80 && c < 0xA0) u = kWindows1252High[c - 0x80] != 0 ? kWindows1252High[c - 0x80] : 0xFFFD;
    AppendUtf8(out, u);
  }
  return out;
}

std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string Normalised(const std::string& header) {
  std::string key;
  for (unsigned char c : header) {
    if (c >= 'A' && c <= 'Z') key.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(static_cast<char>(c));
  }
  return key;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + ("\"" + name + "\"");
  return text;
}

// Whether the bytes are UTF-8, fed a piece at a time.
class Utf8Check {
 public:
  void Feed(unsigned char c) {
    if (pending_ > 0) {
      if ((c & 0xC0) == 0x80) {
        --pending_;
        return;
      }
      valid_ = false;
      pending_ = 0;
    }
    if (c < 0x80) return;
    if ((c & 0xE0) == 0xC0 && c >= 0xC2) pending_ = 1;
    else if ((c & 0xF0) == 0xE0) pending_ = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) pending_ = 3;
    else valid_ = false;
  }
  bool Valid() const { return valid_ && pending_ == 0; }

 private:
  int pending_ = 0;
  bool valid_ = true;
};

}  // namespace

int PartHeaderStrength(const std::string& header) {
  static const std::array<const char*, 21> kPlain = {
      "partnumber",  "partno",        "partnum",       "pn",        "mpn",
      "mfrpn",       "mfgpn",         "mfrpartnumber", "mfgpartnumber", "mfrpart",
      "mfgpart",     "mfrpartno",     "manufacturerpartnumber", "manufacturerpart", "manufacturerpn",
      "manufacturerpartno", "mfrnumber", "partnumbers", "vendorpartnumber", "supplierpartnumber",
      "ordernumber"};
  static const std::array<const char*, 6> kLoose = {"item", "itemnumber", "type", "part", "device", "component"};
  const std::string key = Normalised(header);
  for (const char* name : kPlain) {
    if (key == name) return 2;
  }
  for (const char* name : kLoose) {
    if (key == name) return 1;
  }
  return 0;
}

// Records of the text, a byte at a time through a buffer.
class BomInput::Scanner {
 public:
  Scanner(std::FILE* file, char delimiter, bool utf8) : file_(file), delimiter_(delimiter), utf8_(utf8) {
    // A byte-order mark is no part of the first field.
    if (Peek() == 0xEF) {
      Get();
      Get();
      Get();
    }
  }

  // False at the end, or with problem set.
  bool Record(BomLine& out, std::string& problem, int& problemLine) {
    out.line = line_;
    int c = Get();
    if (c == kEnd) {
      out.fields.clear();
      return false;
    }
    // The line's strings are refilled in place: most lines are alike.
    std::size_t fields = 0;
    std::string& field = field_;
    field.clear();
    bool inQuotes = false;
    bool quoted = false;
    auto finish = [&] {
      if (fields == out.fields.size()) out.fields.emplace_back();
      std::string& text = out.fields[fields++];
      if (utf8_) text.assign(field);
      else text = FromWindows1252(field);
      if (problem.empty() && Characters(text) > kMaxBomField) {
        problem = "a field of more than " + std::to_string(kMaxBomField) + " characters";
        problemLine = out.line;
      }
      field.clear();
      quoted = false;
    };
    for (;; c = Get()) {
      if (c == kEnd) {
        if (inQuotes && problem.empty()) {
          problem = "a quoted field is not closed";
          problemLine = out.line;
        }
        break;
      }
      if (inQuotes) {
        if (c == '"' && Peek() == '"') {
          Get();
          field.push_back('"');
        } else if (c == '"') {
          inQuotes = false;
        } else {
          if (c == '\n') ++line_;
          field.push_back(static_cast<char>(c));
        }
      } else if (c == '"' && field.empty() && !quoted) {
        inQuotes = quoted = true;
      } else if (delimiter_ != 0 && c == delimiter_) {
        finish();
      } else if (c == '\r' || c == '\n') {
        if (c == '\r' && Peek() == '\n') Get();
        ++line_;
        break;
      } else {
        field.push_back(static_cast<char>(c));
      }
    }
    finish();
    out.fields.resize(fields);
    return true;
  }

  int Line() const { return line_; }
  bool ReadFailed() const { return std::ferror(file_) != 0; }

 private:
  int Peek() {
    if (pos_ == length_) Fill();
    return pos_ < length_ ? static_cast<unsigned char>(buffer_[pos_]) : kEnd;
  }
  int Get() {
    const int c = Peek();
    if (c != kEnd) ++pos_;
    return c;
  }
  void Fill() {
    length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
  }

  std::FILE* file_;
  char delimiter_;
  bool utf8_;
  std::array<char, 1 << 16> buffer_{};
  std::size_t pos_ = 0, length_ = 0;
  int line_ = 1;
  std::string field_;
};

BomInput::BomInput() = default;

BomInput::~BomInput() {
  if (file_ != nullptr && ownFile_) std::fclose(file_);
}

bool BomInput::Fail(int line, const std::string& problem) {
  error_ = name_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + problem;
  return false;
}

bool BomInput::Open(const std::string& path, const std::string& column) {
  const bool standardInput = path.empty() || path == "-";
  name_ = standardInput ? "standard input" : path;
  if (standardInput) {
    // Kept in a temporary file so that it can be checked whole and then read again.
    file_ = std::tmpfile();
    if (file_ == nullptr) return Fail(0, std::string("cannot make a temporary file: ") + std::strerror(errno));
    ownFile_ = true;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Fail(0, std::string("cannot read: ") + std::strerror(errno));
      if (got == 0) break;
      if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), file_) != static_cast<std::size_t>(got)) {
        return Fail(0, std::string("cannot keep it in a temporary file: ") + std::strerror(errno));
      }
    }
    if (std::fflush(file_) != 0) return Fail(0, std::string("cannot keep it in a temporary file: ") + std::strerror(errno));
    std::rewind(file_);
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return Fail(0, std::string("cannot open: ") + std::strerror(errno));
    ownFile_ = true;
  }
  return Check(column);
}

bool BomInput::Check(const std::string& column) {
  // The raw bytes first: what kind of file it is, its encoding, its lines,
  // and the separators of its first line.
  std::array<unsigned char, 1 << 16> chunk{};
  Utf8Check utf8;
  int line = 1;
  int firstForeign = 0;
  std::size_t offset = 0;
  bool inQuotes = false;
  int commas = 0, semicolons = 0, tabs = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i, ++offset) {
      const unsigned char c = chunk[i];
      if (offset == 0) {
        const unsigned char* b = chunk.data();
        if (got >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4) {
          return Fail(0, "a spreadsheet workbook (.xlsx), not CSV text; save it as CSV (comma or semicolon "
                         "delimited) and give that file");
        }
        if (got >= 4 && b[0] == 0xD0 && b[1] == 0xCF && b[2] == 0x11 && b[3] == 0xE0) {
          return Fail(0, "a spreadsheet workbook (.xls), not CSV text; save it as CSV and give that file");
        }
        if (got >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
          return Fail(0, "UTF-16 text; save it as CSV in UTF-8 (or Windows-1252) instead");
        }
      }
      if (c == 0) return Fail(line, "a NUL byte: a binary or UTF-16 file, not CSV text");
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F) {
        return Fail(line, "control byte " + std::to_string(c) + ": a binary file, not CSV text");
      }
      const bool wasValid = utf8.Valid();
      utf8.Feed(c);
      if (wasValid && !utf8.Valid() && firstForeign == 0) firstForeign = line;
      if (line == 1) {
        if (c == '"') inQuotes = !inQuotes;
        else if (!inQuotes && c == ',') ++commas;
        else if (!inQuotes && c == ';') ++semicolons;
        else if (!inQuotes && c == '\t') ++tabs;
      }
      if (c == '\n') {
        ++line;
        if (static_cast<std::size_t>(line) > kMaxBomLines + 1) {
          return Fail(line, "more than " + std::to_string(kMaxBomLines) + " lines; split the list");
        }
      }
    }
  }
  if (std::ferror(file_)) return Fail(0, std::string("cannot read: ") + std::strerror(errno));
  if (offset == 0) return Fail(0, "empty: no header and no numbers");
  utf8_ = utf8.Valid();
  if (!utf8_) {
    if (firstForeign == 0) firstForeign = line;
    warnings_.push_back(name_ + ":" + std::to_string(firstForeign) +
                        ": not UTF-8 text; read as Windows-1252 and written as UTF-8");
  }
  if (commas > 0 || semicolons > 0 || tabs > 0) {
    delimiter_ = commas >= semicolons && commas >= tabs ? ',' : semicolons >= tabs ? ';' : '\t';
  }

  // Then every record as it will be read, so that a bad one stops the
  // command before anything is written.
  std::rewind(file_);
  scanner_ = std::make_unique<Scanner>(file_, delimiter_, utf8_);
  BomLine first;
  std::string problem;
  int problemLine = 0;
  if (!scanner_->Record(first, problem, problemLine)) return Fail(1, "no header and no numbers");
  if (!problem.empty()) return Fail(problemLine, problem);
  const bool namedColumn = !column.empty() && column.find_first_not_of("0123456789") != std::string::npos;
  plainList_ = delimiter_ == 0 && PartHeaderStrength(first.fields[0]) == 0 &&
               !(namedColumn && Normalised(first.fields[0]) == Normalised(column));
  if (plainList_) {
    headers_ = {"part_number"};
    records_ = 1;
  } else {
    headers_ = first.fields;
  }
  if (!FindColumn(column)) return false;
  BomLine record;
  while (scanner_->Record(record, problem, problemLine)) {
    if (!problem.empty()) return Fail(problemLine, problem);
    // A line left empty stands for an empty number in every column.
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank && record.fields.size() != headers_.size()) {
      return Fail(record.line, std::to_string(record.fields.size()) + " fields where the header has " +
                                   std::to_string(headers_.size()) + " (quote a field that holds the separator)");
    }
    ++records_;
  }
  if (!problem.empty()) return Fail(problemLine, problem);
  if (scanner_->ReadFailed()) return Fail(0, std::string("cannot read: ") + std::strerror(errno));

  std::rewind(file_);
  scanner_ = std::make_unique<Scanner>(file_, delimiter_, utf8_);
  if (!plainList_) scanner_->Record(record, problem, problemLine);
  return true;
}

bool BomInput::FindColumn(const std::string& column) {
  if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t n = std::stoul(column.substr(0, 9));
    if (n < 1 || n > headers_.size()) {
      return Fail(0, "--column " + column + ": the file has " + std::to_string(headers_.size()) +
                         (headers_.size() == 1 ? " column" : " columns"));
    }
    partColumn_ = n - 1;
    return true;
  }
  if (!column.empty()) {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      if (Normalised(headers_[i]) == Normalised(column) && !Normalised(column).empty()) {
        partColumn_ = i;
        return true;
      }
    }
    return Fail(1, "--column " + column + ": no such column; the header has " + Listed(headers_));
  }
  if (plainList_) return true;
  for (int strength = 2; strength >= 1; --strength) {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      if (PartHeaderStrength(headers_[i]) == strength) {
        partColumn_ = i;
        return true;
      }
    }
  }
  return Fail(1, "no header names a part-number column (part number, P/N, MPN, ...); the header has " +
                     Listed(headers_) + "; give the column with --column NAME or --column N");
}

bool BomInput::Next(BomLine& line) {
  std::string problem;
  int problemLine = 0;
  if (!scanner_ || !scanner_->Record(line, problem, problemLine)) return false;
  if (line.fields.size() == 1 && headers_.size() > 1) line.fields.resize(headers_.size());
  return true;
}

}  // namespace orvelt::query
