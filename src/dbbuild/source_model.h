// The database as the sources describe it, before any code or offset is
// computed. The compiler builds the files from this; the inspector builds
// this back from the files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbbuild/text_rules.h"

namespace orvelt::dbbuild {

// Where something was written: file (relative to the source directory),
// line (1-based; 0 when the file as a whole is meant) and, where one
// character is at fault, its column (1-based characters; 0: not given).
struct SourcePlace {
  std::string file;
  int line = 0;
  int column = 0;
};

// A source that the format cannot hold. The message names the limit.
class SourceError : public std::runtime_error {
 public:
  SourceError(SourcePlace place, const std::string& message)
      : std::runtime_error(Format(place, message)), place_(std::move(place)), message_(message) {}
  const SourcePlace& place() const { return place_; }
  const std::string& message() const { return message_; }
  // The same text with the file named from `directory`.
  std::string Within(const std::string& directory) const {
    if (place_.file.empty() || directory.empty()) return what();
    std::string dir = directory.back() == '/' ? directory : directory + "/";
    return Format({dir + place_.file, place_.line, place_.column}, message_);
  }

 private:
  static std::string Format(const SourcePlace& p, const std::string& m) {
    if (p.file.empty()) return m;
    if (p.line <= 0) return p.file + ": " + m;
    const std::string column = p.column > 0 ? ":" + std::to_string(p.column) : "";
    return p.file + ":" + std::to_string(p.line) + column + ": " + m;
  }
  SourcePlace place_;
  std::string message_;
};

inline constexpr int kMaxTables = 54;
inline constexpr int kMaxFamilies = 15;
inline constexpr int kMaxFamilyTables = 42;
inline constexpr int kMaxRows = 4095;
inline constexpr int kMaxColumns = 31;
inline constexpr int kMaxDisplayEntries = 30;
inline constexpr int kMaxCriteria = 31;
inline constexpr int kMaxFootnotes = 29;
inline constexpr int kMaxCriterionCodes = 4095;
inline constexpr int kMaxPickCodes = 255;
inline constexpr int kMaxHunkBytes = 65535;
inline constexpr int kMaxDictionaryEntries = 16383;
inline constexpr int kMaxTextBytes = 255;
inline constexpr int kMaxPartNumberBytes = 127;
inline constexpr int kMaxWords = 255;
inline constexpr int kMaxCompatibilityEntries = 2048 / 3;
inline constexpr int kHeaderReadBytes = 4440;
inline constexpr int kSplashWidth = 640;
inline constexpr int kSplashHeight = 200;

enum class ColumnKind { kText, kList, kNumber, kFootnotes };

struct FootnoteRef {
  int column = 3;
  int footnote = 1;  // 1..29
};

// One cell of a row, by the kind of its column.
struct Cell {
  std::string text;                    // kText, kList (code page 437)
  std::optional<DecimalValue> number;  // kNumber
  std::vector<FootnoteRef> footnotes;  // kFootnotes
  bool Empty() const { return text.empty() && !number && footnotes.empty(); }
};

struct ColumnSource {
  int column = 0;  // 4..31
  std::string key;
  ColumnKind kind = ColumnKind::kText;
  std::array<std::string, 3> heading;  // lines 1, 2, 3
  std::optional<int> chars;
  std::optional<int> decimals;
  SourcePlace place;
};

struct DisplayEntrySource {
  int column = 0;
  bool hidden = false;
};

struct CriterionSource {
  int column = 0;
  int op = 0;
  SourcePlace place;
};

struct RowSource {
  std::string part;
  std::map<int, Cell> cells;  // by column number
  SourcePlace place;
};

struct CrossRefSource {
  std::string competitor;
  std::string replacement;  // empty: no replacement
  int link = 0;
  std::string pin, electrical, remark;
  SourcePlace place;
};

struct TableSource {
  int number = 0;
  std::string title;
  std::array<std::string, 2> titleGrid;
  std::optional<int> partChars;
  std::vector<ColumnSource> columns;  // ascending column number
  std::vector<DisplayEntrySource> display;
  std::vector<CriterionSource> criteria;
  std::vector<std::string> footnotes;
  std::vector<RowSource> rows;
  std::vector<CrossRefSource> crossRefs;
  std::string rowsFile, crossRefFile;
  SourcePlace place;

  int ColumnCount() const { return columns.empty() ? 3 : std::max(3, columns.back().column); }
  const ColumnSource* Column(int c) const {
    for (const auto& col : columns)
      if (col.column == c) return &col;
    return nullptr;
  }
};

struct FamilySource {
  std::string name;
  std::vector<int> tables;
  SourcePlace place;
};

struct NumberedText {
  std::string text;
  SourcePlace place;
};

struct DatabaseSource {
  std::string banner;
  std::vector<FamilySource> families;
  std::vector<TableSource> tables;  // ascending number
  // Texts of kinds 3, 4, 6, 17: entry i-1 is text i; the size is the count.
  std::map<int, std::vector<NumberedText>> texts;
  // 640 x 200 pixels, row by row, 1 = set; empty when there is no picture.
  std::vector<std::uint8_t> splash;
  SourcePlace splashPlace;
  SourcePlace structurePlace;  // families.json

  const TableSource* Table(int number) const {
    for (const auto& t : tables)
      if (t.number == number) return &t;
    return nullptr;
  }
};

inline constexpr std::array<int, 4> kAuthoredTextKinds = {3, 4, 6, 17};
inline constexpr std::array<int, 12> kCrossRefTables = {5,  8,  12, 20, 23, 34,
                                                        37, 41, 47, 49, 50, 52};
// Shown by their category page (kind-3 texts 432 + k and 433 + k bound the
// page of the k-th) instead of a display mode menu, a grid or device pages.
inline constexpr std::array<int, 26> kCategoryTables = {1,  2,  3,  6,  9,  11, 13, 14, 16,
                                                        17, 21, 24, 25, 26, 29, 30, 31, 35,
                                                        36, 38, 40, 42, 43, 44, 49, 53};
inline constexpr std::array<int, 12> kCompatibilityMembers = {4,  6,  8,  12, 15, 21,
                                                              22, 26, 31, 33, 34, 36};

// Member number of a cross-reference table's compatibility member, 0 when the
// table is not one of the twelve.
inline int CompatibilityMember(int table) {
  for (std::size_t i = 0; i < kCrossRefTables.size(); ++i)
    if (kCrossRefTables[i] == table) return kCompatibilityMembers[i];
  return 0;
}

}  // namespace orvelt::dbbuild
