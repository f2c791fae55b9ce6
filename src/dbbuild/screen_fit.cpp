#include "dbbuild/screen_fit.h"

#include <algorithm>
#include <array>
#include <set>

#include "dbbuild/cp437.h"
#include "dbbuild/text_rules.h"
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

// The second heading lines built into the program for columns 3 to 8: they
// size those grid columns as a column's own heading does.
constexpr std::array<int, 9> kBuiltInLine2 = {0, 0, 0, 6, 8, 7, 8, 6, 7};
constexpr int kMarksShown = 4;  // footnote marks the grid shows per cell
constexpr int kNamedPriceColumn = 7;
constexpr int kMaterialColumn = 6;

// A price cell as the grid makes it: the marks are joined to the value
// first, then the point gets two decimals (a third only when it is not 0)
// and is set at the fourth cell. Colour bytes take no cell.
int PriceCells(std::string s, int marks) {
  if (marks > 0) s += "\x03 " + std::string(static_cast<std::size_t>(marks), 'a');
  if (!s.empty()) {
    if (s.find('.') == std::string::npos) s += ".";
    const std::size_t p = s.find('.') + 1;
    if (s.size() >= p + 3 && s[p + 2] == '0') {
      s.resize(p + 2);
    } else {
      while (s.size() < p + 2) s.push_back('0');
    }
  }
  const std::size_t dot = s.find('.');
  if (dot == 2) s.insert(0, 1, ' ');
  if (dot == 1) s.insert(0, 2, ' ');
  return Visible(s);
}

// What a value and its marks take in a grid cell, without the cell's padding.
int ValueCells(int column, const Cell& cell, int marks) {
  std::string shown = cell.text;
  if (cell.number) {
    shown = DecimalShownText(*cell.number, 9);
    if (shown.empty() || shown[0] == '.') shown.insert(0, 1, '0');  // as the grid writes 0.5
  }
  if (column == kNamedPriceColumn) return PriceCells(shown, marks);
  return Visible(shown) + (marks > 0 ? marks + 1 : 0);
}

// Every grid cell is its column's padding, the value, a space and the
// row's footnote marks for the column: wider than the column, the next
// column's cell covers the rest.
void Values(const TableSource& t, std::vector<std::string>& out) {
  std::set<int> shown;
  for (const auto& entry : t.display) shown.insert(entry.column);
  for (const ColumnSource& c : t.columns) {
    if (c.kind == ColumnKind::kFootnotes || !shown.count(c.column)) continue;
    const int decimals = c.decimals.value_or(0);
    const int line2 =
        c.column < 9 ? kBuiltInLine2[static_cast<std::size_t>(c.column)] : Visible(c.heading[1]);
    auto cellsAt = [&](int chars, int value) {
      const int characters = decimals > 0 ? chars + decimals + 1 : chars;
      const int width = GridWidth(chars, decimals, line2);
      const int lead = c.column == kMaterialColumn ? 1 : std::max(0, width - characters) / 2;
      return std::pair{lead + value, width};
    };
    const int chars = c.chars.value_or(0);
    const RowSource* worst = nullptr;
    int worstValue = 0, worstMarks = 0, worstOver = 0;
    for (const RowSource& row : t.rows) {
      const auto it = row.cells.find(c.column);
      if (it == row.cells.end() || it->second.Empty()) continue;
      int marks = 0;
      if (auto notes = row.cells.find(9); notes != row.cells.end()) {
        for (const FootnoteRef& ref : notes->second.footnotes) marks += ref.column == c.column;
      }
      marks = std::min(marks, kMarksShown);
      const int value = ValueCells(c.column, it->second, marks);
      const auto [cells, width] = cellsAt(chars, value);
      if (cells - width > worstOver) {
        worst = &row;
        worstValue = value;
        worstMarks = marks;
        worstOver = cells - width;
      }
    }
    if (worst == nullptr) continue;
    const auto [cells, width] = cellsAt(chars, worstValue);
    int fits = chars;
    while (fits <= 63 && cellsAt(fits, worstValue).first > cellsAt(fits, worstValue).second) ++fits;
    const std::string remedy = fits <= 63 ? "format chars " + std::to_string(fits) + " would fit it"
                                          : "no format chars fits it";
    out.push_back("table " + std::to_string(t.number) + ", column " + std::to_string(c.column) +
                  " " + Shown(c.heading[0].empty() ? c.key : c.heading[0]) + ": the value of " +
                  Shown(worst->part) + (worstMarks > 0 ? " with its footnote marks" : "") +
                  " takes " + std::to_string(cells) + " cells of a column " +
                  std::to_string(width) + " wide, the rest under the next column (" + remedy + ")");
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

// A text as words to compare: lower case, hyphens and runs of spaces (and
// the ~ that shows as one) as one space, colour bytes left out.
std::string Words(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 9) continue;
    const bool space = c == ' ' || c == '~' || c == '-' || c == '\t';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

const std::string* Text(const DatabaseSource& s, int kind, int number) {
  const auto it = s.texts.find(kind);
  if (it == s.texts.end() || number < 1 || number > static_cast<int>(it->second.size()))
    return nullptr;
  return &it->second[static_cast<std::size_t>(number) - 1].text;
}

long RangeNumber(const std::string* text) {
  if (text == nullptr) return -1;
  const std::size_t first = text->find_first_not_of(' ');
  const std::size_t last = text->find_last_not_of(' ');
  if (first == std::string::npos || last - first > 5) return -1;
  long value = 0;
  for (std::size_t i = first; i <= last; ++i) {
    if ((*text)[i] < '0' || (*text)[i] > '9') return -1;
    value = value * 10 + ((*text)[i] - '0');
  }
  return value;
}

// The display mode menu's entries (texts 180 to 183) are what a table offers;
// a category table opens its page instead of that menu, so its page naming
// one of them points the user at something the screens never show for it.
void CategoryPages(const DatabaseSource& s, std::vector<std::string>& out) {
  constexpr int kFirstMode = 180, kLastMode = 183, kRangeBase = 432;
  for (std::size_t k = 1; k <= kCategoryTables.size(); ++k) {
    const TableSource* t = s.Table(kCategoryTables[k - 1]);
    if (t == nullptr) continue;
    const long a = RangeNumber(Text(s, 3, kRangeBase + static_cast<int>(k)));
    const long b = RangeNumber(Text(s, 3, kRangeBase + static_cast<int>(k) + 1));
    std::string page;
    for (long n = a + 1; a >= 0 && n < b; ++n) {
      if (const std::string* line = Text(s, 17, static_cast<int>(n))) page += " " + *line;
    }
    page = " " + Words(page) + " ";
    for (int mode = kFirstMode; mode <= kLastMode; ++mode) {
      const std::string* name = Text(s, 3, mode);
      if (name == nullptr || Words(*name).empty()) continue;
      if (page.find(" " + Words(*name) + " ") == std::string::npos) continue;
      out.push_back("table " + std::to_string(t->number) + " " + Shown(t->title) +
                    ": its category page names " + Shown(TrimSpaces(*name)) + " (text " +
                    std::to_string(mode) +
                    "), which a category table never offers: the screens show its page instead");
    }
  }
}

}  // namespace

std::vector<std::string> ScreenFitWarnings(const DatabaseSource& source) {
  std::vector<std::string> out;
  TableMenus(source, out);
  CategoryPages(source, out);
  for (const TableSource& t : source.tables) {
    Headings(t, out);
    PartNumbers(t, out);
    Values(t, out);
  }
  return out;
}

}  // namespace orvelt::dbbuild
