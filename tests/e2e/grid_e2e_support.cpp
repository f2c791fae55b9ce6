/*
 * Supplies grid tests with rows of the sample CSV files, edited builds of the sample database and
 * text picked out of snapshots. A build runs from the source tree through the caller's edit to two
 * files in a test directory, whose path is returned. The row helpers rest on From, which counts
 * UTF-8 characters, so a frame mark takes one column.
 */
#include "grid_e2e_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"
#include "fault_support.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {

std::vector<std::vector<std::string>> SampleCsv(const std::string& folder, int table) {
  std::vector<std::vector<std::string>> rows;
  const std::string name = std::string(ORVELT_SOURCE_DIR) + "/data/sample/" + folder + "/t" +
                           (table < 10 ? "0" : "") + std::to_string(table) + ".csv";
  std::ifstream in(name);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char ch : line) {
      // Quotes only switch the comma rule and are dropped: a,"b,c", gives a, then b,c, then an
      // empty field.
      if (ch == '"')
        quoted = !quoted;
      else if (ch == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(ch);
      }
    }
    fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// An exception thrown by the edit, such as SourceTable's, also ends here as an empty path; a
// failed write returns empty without setting the problem text.
std::string BuildSampleVariant(const std::function<void(dbbuild::DatabaseSource&)>& change,
                               std::string* problem) {
  dbbuild::CompiledDatabase compiled;
  try {
    dbbuild::DatabaseSource source =
        dbbuild::ReadSourceTree(std::string(ORVELT_SOURCE_DIR) + "/data/sample");
    change(source);
    compiled = dbbuild::CompileDatabase(source);
  } catch (const std::exception& e) {
    if (problem != nullptr) *problem = e.what();
    return {};
  }
  const std::string dir = MakeTestDir("grid");
  if (dir.empty()) return {};
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    return fault::WriteBytes(dir + "/" + name, std::string(bytes.begin(), bytes.end()));
  };
  if (!write("ORVELT.DAT", compiled.dat) || !write("ORVELT.CMT", compiled.cmt)) return {};
  return dir;
}

dbbuild::TableSource& SourceTable(dbbuild::DatabaseSource& source, int number) {
  for (auto& t : source.tables) {
    if (t.number == number) return t;
  }
  throw std::out_of_range("no table " + std::to_string(number) + " in the sample");
}

std::string From(const std::string& row, int c) {
  int column = 0;
  for (std::size_t i = 0; i < row.size();) {
    const unsigned char b = static_cast<unsigned char>(row[i]);
    // The lead byte gives the length: "►" starts with 0xE2, so i moves 3 bytes for one column.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (++column == c) return row.substr(i);
    i += n;
  }
  return {};
}

// Empty when column c itself holds a space.
std::string WordAt(const std::string& row, int c) {
  std::string s = From(row, c);
  const auto end = s.find(' ');
  return end == std::string::npos ? s : s.substr(0, end);
}

int ColumnOf(const std::string& row, const std::string& text) {
  for (int c = 1; c <= 80; ++c) {
    // Searching backwards from position 0 makes this a prefix test.
    if (From(row, c).rfind(text, 0) == 0) return c;
  }
  return 0;
}

int BeepCount(const std::string& snapshot) {
  const auto at = snapshot.find("beeps=");
  return at == std::string::npos ? -1 : std::stoi(snapshot.substr(at + 6));
}

std::string CursorOf(const std::string& snapshot) {
  const auto at = snapshot.find("cursor=");
  if (at == std::string::npos) return {};
  const auto end = snapshot.find(' ', at);
  // Without a following space the count is still huge, and substr stops at the end of the text.
  return snapshot.substr(at + 7, end - at - 7);
}

}  // namespace orvelt::e2e
