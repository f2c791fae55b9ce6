#include "dbbuild/screen_fit.h"

#include <algorithm>
#include <set>

#include "dbbuild/cp437.h"
#include "ui/text_helpers.h"

namespace orvelt::dbbuild {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kFamilyMenuColumn = 4;  // where the family menu is placed
constexpr int kFamilyMenuRow = 5;
constexpr int kFamiliesPerColumn = 8;
constexpr int kTableMenuPage = 17;
constexpr std::size_t kNameLimit = 80;

int Visible(const std::string& text) {
  return static_cast<int>(VisibleLength(CountedString(text)));
}

std::string Shown(const std::string& text) { return "\"" + Cp437ToSource(text) + "\""; }

// The right column and bottom row of family f's table menu, laid out and
// placed over the family's entry as the family screens do it.
std::pair<int, int> TableMenuCorner(int family, const std::string& familyName,
                                    const std::vector<int>& nameLengths) {
  const int n = static_cast<int>(nameLengths.size());
  const int longest = *std::max_element(nameLengths.begin(), nameLengths.end());
  const int itemWidth = longest + 2;  // padded to the longest name + 2
  const int columns = n <= kTableMenuPage ? 1 : (n + kTableMenuPage - 1) / kTableMenuPage;
  int rows = n <= kTableMenuPage ? n : kTableMenuPage;
  const int columnWidth = itemWidth + (columns == 1 ? 1 : 3);
  int total = columns * columnWidth + 2;
  const bool paging = total > kScreenColumns;
  if (paging) {
    total = columnWidth + 2;
    rows = kTableMenuPage;
  }
  const int title = Visible(familyName);
  if ((paging && title > total - 5) || title > total) total = title + 4;
  const int x1 = (82 - total) / 2;
  const int span = (82 - x1) - x1;
  const bool firstColumn = family <= kFamiliesPerColumn;
  const int left = kFamilyMenuColumn + (firstColumn ? 2 : 35);
  int right = left + span;
  if (family == 15) right -= 2;
  const int top = kFamilyMenuRow + (firstColumn ? family + 1 : family - 7);
  return {right, top + rows + 3};
}

void TableMenus(const DatabaseSource& s, std::vector<std::string>& out) {
  for (std::size_t f = 0; f < s.families.size(); ++f) {
    const FamilySource& family = s.families[f];
    if (family.tables.size() < 2) continue;  // no menu: the one table opens at once
    std::vector<int> lengths;
    for (int number : family.tables) {
      const TableSource* t = s.Table(number);
      lengths.push_back(t != nullptr ? Visible(t->title.substr(0, kNameLimit)) : 0);
    }
    const int number = static_cast<int>(f) + 1;
    const auto [right, bottom] = TableMenuCorner(number, family.name, lengths);
    if (right > kScreenColumns) {
      out.push_back("family " + std::to_string(number) + " " + Shown(family.name) +
                    ": its table menu reaches column " + std::to_string(right) + " of " +
                    std::to_string(kScreenColumns) + "; shorten its longest table name by " +
                    std::to_string(right - kScreenColumns) + " characters");
    }
    if (bottom > kScreenRows) {
      out.push_back("family " + std::to_string(number) + " " + Shown(family.name) +
                    ": its table menu reaches row " + std::to_string(bottom) + " of " +
                    std::to_string(kScreenRows));
    }
  }
}

// Width of a grid column: its characters (with point and decimals) or its
// second heading line, whichever is wider, plus 2.
int GridWidth(int characters, int decimals, int line2) {
  const int cells = decimals > 0 ? characters + decimals + 1 : characters;
  return std::max(cells, line2) + 2;
}

void Headings(const TableSource& t, std::vector<std::string>& out) {
  std::set<int> shown;
  for (const auto& entry : t.display) shown.insert(entry.column);
  for (const ColumnSource& c : t.columns) {
    // Columns 4 to 9 have built-in headings, all of which fit.
    if (c.column < 10 || !shown.count(c.column)) continue;
    const int line2 = Visible(c.heading[1]);
    const int line3 = Visible(c.heading[2]);
    const int width = GridWidth(c.chars.value_or(0), c.decimals.value_or(0), line2);
    const int pad = (width - line2) / 2;  // line 3 is set in by line 2's pad
    if (pad + line3 > width) {
      out.push_back("table " + std::to_string(t.number) + ", column " + std::to_string(c.column) +
                    " " + Shown(c.heading[0]) + ": heading line " + Shown(c.heading[2]) +
                    " takes " + std::to_string(pad + line3) + " cells of a column " +
                    std::to_string(width) + " wide and runs into the next heading");
    }
  }
}

void PartNumbers(const TableSource& t, std::vector<std::string>& out) {
  // The part-number column's built-in second heading line is six spaces.
  const int width = GridWidth(t.partChars.value_or(0), 0, 6);
  std::set<std::string> replacements;
  for (const auto& x : t.crossRefs) replacements.insert(x.replacement);
  const RowSource* widest = nullptr;
  int widestCells = 0, widestMarks = 0;
  for (const RowSource& row : t.rows) {
    int marks = 0;
    if (auto it = row.cells.find(9); it != row.cells.end()) {
      for (const FootnoteRef& ref : it->second.footnotes) marks += ref.column == 3 ? 1 : 0;
    }
    // A space before the marks; in the cross-reference grid one before the number.
    const int cells =
        Visible(row.part) + (marks > 0 ? marks + 1 : 0) + (replacements.count(row.part) ? 1 : 0);
    if (cells > widestCells) {
      widest = &row;
      widestCells = cells;
      widestMarks = marks;
    }
  }
  // One line per table: the widest number is what the column is sized for.
  if (widest != nullptr && widestCells > width - 1) {
    out.push_back("table " + std::to_string(t.number) + ": part number " + Shown(widest->part) +
                  (widestMarks > 0 ? " with its footnote marks" : "") + " takes " +
                  std::to_string(widestCells) + " cells; the part-number column shows " +
                  std::to_string(width - 1) + " (part_format chars " +
                  std::to_string(widestCells - 1) + " would fit it)");
  }
}

}  // namespace

std::vector<std::string> ScreenFitWarnings(const DatabaseSource& source) {
  std::vector<std::string> out;
  TableMenus(source, out);
  for (const TableSource& t : source.tables) {
    Headings(t, out);
    PartNumbers(t, out);
  }
  return out;
}

}  // namespace orvelt::dbbuild
