/*
 * Turns the engine's texts into UTF-8 for output and writes rows of cells as aligned columns or as
 * CSV. Both list writers work on one CellRows buffer; the forms that take nested vectors copy into
 * one first. Text gathers in a string that goes to the stream whenever it reaches 64 KiB, and once
 * more at the end. The last functions decide whether colour is wanted and whether standard output
 * still has a taker.
 */
#include "query/query_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "dbbuild/csv.h"
#include "text/cp437.h"

namespace orvelt::query {

namespace {

// Display width of a UTF-8 text: one cell per character.
std::size_t Cells(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are passed over: é is C3 A9, so only C3 counts
  // and the width is 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

std::string Displayed(const CountedString& text) {
  std::string plain;
  for (unsigned char c : text) {
    if (c == '^') break;
    if (IsColourCode(c)) continue;
    // The "~" becomes a space before the trim below, so "AB~^CD" gives "AB".
    plain.push_back(c == '~' ? ' ' : static_cast<char>(c));
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return Cp437ToUtf8(plain);
}

std::string Upper(const std::string& text) {
  std::string out = text;
  // Only ASCII letters change; the bytes of longer UTF-8 characters are 0x80 or above and stay
  // whole.
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

CountedString ToCp437(const std::string& text) { return Utf8ToCp437(text, kMaxTextLength); }

namespace {
CellRows ToCellRows(const std::vector<std::vector<std::string>>& rows) {
  CellRows cells;
  for (const auto& row : rows) {
    for (const auto& cell : row) cells.Add(cell);
    cells.EndRow();
  }
  return cells;
}
}  // namespace

void WriteAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                  bool terminal) {
  WriteAligned(out, ToCellRows(rows), terminal);
}

void WriteAligned(std::ostream& out, const CellRows& rows, bool terminal) {
  if (rows.RowCount() == 0) return;
  // Each cell's width is counted once: a long list has some 50,000 cells.
  std::vector<std::size_t> width;
  // One entry per cell of the whole list, indexed like rows.Cell; the return above keeps
  // RowCount() - 1 from wrapping on an empty list.
  std::vector<std::uint32_t> cells(rows.Last(rows.RowCount() - 1));
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const std::size_t first = rows.First(r), count = rows.Last(r) - first;
    if (width.size() < count) width.resize(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
      cells[first + i] = static_cast<std::uint32_t>(Cells(rows.Cell(first + i)));
      width[i] = std::max<std::size_t>(width[i], cells[first + i]);
    }
  }
  std::string text;
  auto line = [&](std::size_t r) {
    const std::size_t first = rows.First(r), count = rows.Last(r) - first;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += "  ";
      text += rows.Cell(first + i);
      // The last cell of a row gets no padding, so no line ends in fill spaces.
      if (i + 1 < count) text.append(width[i] - cells[first + i], ' ');
    }
    text += '\n';
  };
  if (terminal) {
    text += "\x1b[1m";
    line(0);
    // The line already ends in its line feed; the reset goes in before it, so bold stops on the
    // heading's own line.
    text.insert(text.size() - 1, "\x1b[0m");
  } else {
    line(0);
    const std::size_t count = rows.Last(0) - rows.First(0);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += "  ";
      text.append(width[i], '-');
    }
    text += '\n';
  }
  for (std::size_t r = 1; r < rows.RowCount(); ++r) {
    line(r);
    // Out in pieces of some 64 KiB: a long list is never held twice.
    if (text.size() >= 65536) {
      out << text;
      text.clear();
    }
  }
  out << text;
}

void WriteCsv(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  WriteCsv(out, ToCellRows(rows));
}

void WriteCsv(std::ostream& out, const CellRows& rows) {
  std::string text;
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    for (std::size_t i = rows.First(r); i < rows.Last(r); ++i) {
      if (i > rows.First(r)) text += ',';
      text += dbbuild::CsvQuote(rows.Cell(i));
    }
    text += "\r\n";
    if (text.size() >= 65536) {
      out << text;
      text.clear();
    }
  }
  out << text;
}

bool NoColourAsked() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0';
}

bool UseColour(int fd) {
  if (NoColourAsked()) return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return isatty(fd) == 1;
}

bool ReaderGone(int fd) {
  // No events are asked for, as poll reports POLLERR regardless, and the zero timeout makes it
  // return at once.
  pollfd p{fd, 0, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

bool OutputGone() { return !std::cout.good() || ReaderGone(STDOUT_FILENO); }

}  // namespace orvelt::query
