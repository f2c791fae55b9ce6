/*
 * Shows one row of the current table as labelled fields in a list window, with footnotes and
 * compatibility statements at the foot of the screen. ShowDevicePage fills the table's order list,
 * and both the window and the printout walk that list through FieldLine. The foot is drawn before
 * the window because its height decides the page size. Printing reads the foot back from the
 * screen, so it has to be still standing there when a print is asked for.
 */
#include "tables/device_page.h"

#include <algorithm>
#include <string>

#include "dbengine/comment_file.h"
#include "tables/text_rules.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace orvelt {

namespace {

// A table's category number is its place here counted from 1: table 9 is fifth and gives 5.
// Inserting or moving an entry renumbers others.
constexpr std::array<std::uint8_t, 26> kCategoryTables = {1,  2,  3,  6,  9,  11, 13, 14, 16,
                                                          17, 21, 24, 25, 26, 29, 30, 31, 35,
                                                          36, 38, 40, 42, 43, 44, 49, 53};

struct CrossRefTable {
  std::uint8_t table;
  std::uint8_t member;
};
// Pairs a table with the number in its member name: table 12 has 8 and so PRO8.DAT. Tables not
// listed give 0 and have no statements.
constexpr std::array<CrossRefTable, 12> kCrossRefTables = {{
    {5, 4},
    {8, 6},
    {12, 8},
    {20, 12},
    {23, 15},
    {34, 21},
    {37, 22},
    {41, 26},
    {47, 31},
    {49, 33},
    {50, 34},
    {52, 36},
}};

constexpr char kColour3 = 3;
constexpr char kColour4 = 4;
constexpr char kColour5 = 5;
constexpr std::uint8_t kBlockCell = 219;
constexpr int kGridSlot = 5;
constexpr int kWordKind = 16;

using table_text::Append;

int Visible(const CountedString& s) { return static_cast<int>(VisibleLength(s)); }

// From the first non-space; an all-space text keeps one space.
CountedString TrimLeading(const CountedString& s) {
  const std::size_t at = s.find_first_not_of(' ');
  if (at == CountedString::npos) return s.empty() ? s : CountedString(" ");
  return s.substr(at);
}

// Appends s and a space when the line has room for s.
bool AppendIfFits(CountedString& line, const CountedString& s) {
  // Only s is measured, not the space after it, so a full line can end one blank past
  // kStatementWidth.
  if (Visible(s) + Visible(line) > kStatementWidth) return false;
  Append(line, s);
  Append(line, " ");
  return true;
}

}  // namespace

bool IsCategoryTable(int table) { return CategoryNumber(table) != 0; }

int CategoryNumber(int table) {
  for (std::size_t k = 0; k < kCategoryTables.size(); ++k) {
    if (kCategoryTables[k] == table) return static_cast<int>(k) + 1;
  }
  return 0;
}

bool IsCrossRefTable(int table) { return CompatibilityMemberNumber(table) != 0; }

int CompatibilityMemberNumber(int table) {
  for (const auto& t : kCrossRefTables) {
    if (t.table == table) return t.member;
  }
  return 0;
}

CountedString CompatibilityMemberName(int table) {
  const int member = CompatibilityMemberNumber(table);
  if (member == 0) return {};
  return "PRO" + std::to_string(member) + ".DAT";
}

CountedString PinStatement(const CountedString& word) {
  if (word == "Yes") return kPinYes;
  if (word == "No") return kPinNo;
  if (word == "*") return kPinPrimary;
  return {};
}

CountedString ElectricalStatement(const CountedString& word) {
  if (word == "I") return kElectricalIdentical;
  if (word == "FE") return kElectricalFunctional;
  if (word == "E") return kElectricalExceeds;
  return {};
}

// Prefers lineA. A statement too long for the room left there is split at its semicolon or,
// without one, moved whole to lineB; a piece that does not fit its line is dropped. A later,
// shorter statement may still land on lineA.
void AddStatement(const CountedString& text, int kind, CountedString& lineA, CountedString& lineB) {
  CountedString s;
  if (kind == 1)
    s = PinStatement(text);
  else if (kind == 2)
    s = ElectricalStatement(text);
  else if (!text.empty())
    s = Join(text, ".");
  // A code without a statement adds nothing, not even the separating space:
  // a line that began with a blank would not be printed with the page.
  if (s.empty()) return;

  if (Visible(s) + Visible(lineA) <= kStatementWidth) {
    Append(lineA, s);
    Append(lineA, " ");
    return;
  }
  const std::size_t semicolon = s.find(';');
  if (semicolon != CountedString::npos) {
    // Each half is held to the same width as a whole statement, so that
    // neither line runs past the screen.
    AppendIfFits(lineA, s.substr(0, semicolon + 1));
    // Skips the semicolon and the character after it: in "Same; check" the semicolon is at 4, so
    // this half starts at 6. A semicolon at the very end gives an empty half, since substr must
    // not start past the end.
    AppendIfFits(lineB, semicolon + 2 <= s.size() ? s.substr(semicolon + 2) : CountedString());
    return;
  }
  AppendIfFits(lineB, s);
}

CountedString ScreenRowText(const CountedString& savedRow) {
  constexpr std::size_t kCells = 160;
  if (savedRow.size() < kCells) return {};
  CountedString text;
  for (std::size_t column = 1; column <= 79; ++column) {
    // Characters sit at every second byte of the saved row, so column 79 is byte 156.
    auto ch = static_cast<std::uint8_t>(savedRow[(column - 1) * 2]);
    if (ch == kBlockCell) ch = ' ';
    text.push_back(static_cast<char>(ch));
  }
  // DrawCompatibility puts a blank in column 1, so column 2 is the first to show whether the row
  // has text.
  if (text[1] == ' ') return {};
  return text;
}

// --- the page ---

DevicePage::DevicePage(Ui& ui, CurrentTable& table, CellFormat& cells, PartNumberLookup& lookup,
                       CommentFile& members, PagePrinter& printer)
    : ui_(ui),
      table_(table),
      cells_(cells),
      lookup_(lookup),
      members_(members),
      printer_(printer) {}

bool DevicePage::ReachedByCrossRef() const {
  return lookup_.MatchedByCrossRef() || cells_.CrossRefGrid();
}

// A match made by the lookup goes before the entry chosen in the grid. BottomTitle uses the same
// test, so title and statements speak of the same origin.
int DevicePage::ReachedEntry() const {
  return lookup_.MatchedByCrossRef() ? lookup_.LastComparedEntry() : origin.gridEntry;
}

CountedString DevicePage::BottomTitle() {
  const CountedString number = lookup_.MatchedByCrossRef()
                                   ? origin.lastIndustryNumber
                                   : cells_.CrossRefPartNumber(origin.gridEntry);
  return Join(Join(kSimilarReplacement, " "), number);
}

void DevicePage::ShowDevicePage(int row) {
  ui_.state.headerListMode = true;
  table_.SelectTable(table_.Table());
  cells_.BuildFootnotes();
  cells_.CollectRowFootnotes(row);

  // The part number first, then the columns the grid would show. The
  // working lists stay as the screen below built them.
  while (table_.OrderCount() > 0) table_.DecrementOrderCount();
  int shown = table_.DisplayListCount();
  const int code = ui_.settings.columnSetCode();
  if (code >= 2 && code <= 4 && shown > 0) --shown;
  // Entry 1 is column 3, and display entry i goes to i + 1. With 8 display columns and column set
  // 3, shown is 7, entries 2 to 8 are filled and the count ends at 8.
  table_.SetOrderEntry(1, 3);
  for (int i = 1; i <= shown && i + 1 <= CurrentTable::kMaxColumns; ++i) {
    table_.CopyDisplayEntry(i, i + 1);
  }
  for (int i = 0; i <= shown && i < CurrentTable::kMaxColumns; ++i) table_.IncrementOrderCount();

  RunDevicePage(table_.OrderCount(), row);
  ui_.state.headerListMode = false;
  ui_.state.escape = ui_.state.returnToMain;
}

CountedString DevicePage::FieldLine(int i, int row) {
  const int column = table_.OrderColumn(i);
  CountedString value = TrimLeading(cells_.CellTextWithMark(row, column));
  if (column == 7) value = cells_.PriceText(value);
  return Join(cells_.FieldLabel(column), value);
}

// Only the window's first item gets colour codes here; PrintDevicePage calls FieldLine for it
// instead.
CountedString DevicePage::FirstItem(int row) {
  const CountedString line = FieldLine(1, row);
  if (ui_.screen.ColourScheme() == 3) return Join(CountedString(1, kColour5), line);
  return Join(Join(CountedString(1, kColour3), line), CountedString(1, kColour4));
}

void DevicePage::RunDevicePage(int n, int row) {
  const std::uint8_t savedMap = ui_.state.clickZoneMap;
  ui_.state.clickZoneMap = 2;
  // Serves twice: the colours depend on the window underneath, and that window is selected again
  // at the end.
  const int savedSlot = ui_.windows.CurrentSlot();
  ui_.screen.PushScreen();
  ui_.state.transparentShadow = true;

  // Each foot line takes one from the page size: two footnote lines and one statement line leave
  // kFullPageSize - 3. The help line, the window and ScrollStep depend on the result, so this has
  // to come first.
  const auto [footnotes, compatibility] = DrawPageFoot(row);
  ui_.state.pageSize = static_cast<std::uint8_t>(kFullPageSize - (footnotes + compatibility));

  ui_.screen.PushScreen();
  ui_.status.ShowHelpLine(107, ui_.state.pageSize < n ? 120 : 0);

  int colourFlag = 2;
  if (ui_.screen.ColourScheme() == 3) {
    ui_.screen.SetBaseColourKind(savedSlot == kGridSlot ? 3 : 2);
    if (savedSlot == kGridSlot) colourFlag = 1;
  } else {
    ui_.screen.SelectColourKind(1);
  }

  ui_.windows.OpenListWindow(kDevicePageSlot, n, 1, 0, n >= ui_.state.pageSize - 1);
  if (ReachedByCrossRef()) ui_.windows.SetBottomTitle(kDevicePageSlot, BottomTitle());
  ui_.windows.SetTitle(kDevicePageSlot, table_.HeadingText(1, 0));
  ui_.windows.AddItem(FirstItem(row));
  for (int i = 2; i <= n; ++i) ui_.windows.AddItem(FieldLine(i, row));
  ui_.windows.ShowWindow(kDevicePageSlot, true);

  int selected = 0;
  std::uint8_t key = 0;
  bool ok = true;
  bool result = ui_.windows.NavigateList(selected, key, ok);
  // Each round handles what the last NavigateList returned, then asks NotCancelled again, so that
  // a cancel during printing or scrolling ends the page without waiting for another key.
  while (ui_.keyboard.NotCancelled()) {
    if (!result) {
      if (!ok || key == kKeyEnter) ui_.screen.Beep();
    } else if (ui_.state.pagePrintRequest) {
      PrintDevicePage(row);
    } else {
      ScrollStep(key, colourFlag);
    }
    if (ui_.keyboard.NotCancelled()) result = ui_.windows.NavigateList(selected, key, ok);
  }

  ui_.windows.CloseWindowSlot(kDevicePageSlot);
  ui_.windows.SelectWindow(savedSlot);
  // Cleared only now, because the foot and the bottom title ask for it while the page is built.
  lookup_.SetMatchedByCrossRef(false);
  // PushScreen ran twice above, so the normal way out takes two calls; with returnToMain set only
  // PopScreen runs.
  if (!ui_.state.returnToMain) ui_.screen.DiscardScreen();
  ui_.screen.PopScreen();
  ui_.state.transparentShadow = false;
  ui_.state.clickZoneMap = savedMap;
}

// One scroll move of the text list in the page's slot, in the colours of
// the window it was opened over.
void DevicePage::ScrollStep(std::uint8_t key, int colourFlag) {
  const bool up = key == kScanUp, down = key == kScanDown;
  const bool pageUp = key == kScanPgUp || key == kScanHome;
  const bool pageDown = key == kScanPgDn || key == kScanEnd;
  // Left and Right pass this test but move nothing; when the list is longer than the page, they
  // only reach the frame redraw at the end.
  if (!up && !down && !pageUp && !pageDown && key != kScanLeft && key != kScanRight) return;
  auto& windows = ui_.windows;
  if (ui_.state.pageSize >= windows.ItemCount()) {
    ui_.screen.Beep();
    return;
  }
  if (up || down) {
    if (colourFlag == 1)
      ui_.screen.SetSchemeColours(0, 3, 15, 0, 1, 7, 14, 1);
    else
      ui_.screen.SetSchemeColours(0, 7, 0, 7, 11, 1, 14, 4);
    windows.LineScroll(down);
  } else if (pageUp || pageDown) {
    // The key goes along because pageUp also stands for Home and pageDown for End.
    if (windows.PageScroll(pageDown, key)) {
      windows.DrawWindow();
      windows.DrawView(windows.CurrentWindow().y1 + 2);
      windows.DrawScrollBar();
    }
  }
  if (!ui_.mouse.Present() || up || down) windows.RedrawFrame();
}

std::pair<int, int> DevicePage::DrawPageFoot(int row) {
  int compatibility = 0;
  table_.SelectTable(table_.Table());
  cells_.BuildFootnotes();
  cells_.ResetFootnotes();
  cells_.CollectRowFootnotes(row);
  const auto [line1, line2] = cells_.FootnoteLines();
  const int footnotes = (line1.empty() ? 0 : 1) + (line2.empty() ? 0 : 1);
  // Footnotes go first: drawing them clears the foot rows, and their number tells
  // DrawCompatibility how far up to write.
  DrawFootnoteLines(line1, line2);
  if (ReachedByCrossRef()) compatibility = DrawCompatibility(footnotes);
  return {footnotes, compatibility};
}

void DevicePage::DrawFootnoteLines(const CountedString& line1, const CountedString& line2) {
  ui_.screen.ClearLines(kFootRowFirst, kFootRowLast);
  if (line2.empty()) {
    ui_.screen.WriteAt(1, kFootRowLast, line1);
  } else {
    ui_.screen.WriteAt(1, kFootRowLast - 1, line1);
    ui_.screen.WriteAt(1, kFootRowLast, line2);
  }
}

std::array<std::uint8_t, 3> DevicePage::CompatibilityRecord(int entry) const {
  // An entry past what the member delivered has no statements.
  if (entry < 1 || static_cast<std::size_t>(entry) * 3 > delivered_) return {0, 0, 0};
  // Entry 5 needs 15 delivered bytes and reads bytes 12 to 14.
  const std::size_t at = static_cast<std::size_t>(entry - 1) * 3;
  return {buffer_[at], buffer_[at + 1], buffer_[at + 2]};
}

int DevicePage::DrawCompatibility(int footnoteLines) {
  const int table = table_.Table();
  if (!IsCrossRefTable(table)) return 0;
  const int member = members_.FindMember(CompatibilityMemberName(table));
  if (member < 1) ui_.fatal.FatalError(kNoCompatibilityMember);
  members_.OpenMember(member);
  // The buffer holds 682 records; a longer member is read only that far.
  const std::size_t size = std::min<std::size_t>(members_.MemberSize(member), buffer_.size());
  buffer_.fill(0);
  // Capped at size, so the test against delivered_ in CompatibilityRecord also keeps its reads
  // inside buffer_.
  delivered_ = std::min<std::size_t>(
      members_.ReadMember(member, buffer_, static_cast<std::uint16_t>(size)), size);

  CountedString lineA, lineB;
  const auto record = CompatibilityRecord(ReachedEntry());
  for (int kind = 1; kind <= 3; ++kind) {
    const std::uint8_t word = record[kind - 1];
    const CountedString text = word != 0 ? table_.GetText(kWordKind, word) : CountedString();
    AddStatement(text, kind, lineA, lineB);
  }

  // With one footnote line r is the row above the last, and a second statement line pushes the
  // first up one more. lineB may hold just a separating space, hence the test for fewer than 2
  // characters.
  const int r = kFootRowLast - footnoteLines;
  int count;
  if (lineB.size() < 2) {
    ui_.screen.WriteAt(1, r, Join(" ", lineA));
    count = 1;
  } else {
    ui_.screen.WriteAt(1, r - 1, Join(" ", lineA));
    ui_.screen.WriteAt(1, r, Join(" ", lineB));
    count = 2;
  }
  members_.CloseMember(member);
  return count;
}

// PrinterOk is asked before each line after the first, so a failing printer ends the job early.
void DevicePage::PrintDevicePage(int row) {
  if (ui_.keyboard.NotCancelled()) {
    printer_.StartPrintJob();
    printer_.PrintLine({});
    for (int i = 1; i <= table_.OrderCount() && printer_.PrinterOk(); ++i) {
      printer_.PrintLine(FieldLine(i, row));
      if (i == 1) printer_.RestoreStatusRow();
    }
    if (printer_.PrinterOk()) printer_.PrintLine({});
    for (int r = kFootRowFirst; r <= kFootRowLast && printer_.PrinterOk(); ++r) {
      printer_.PrintLine(ScreenRowText(ui_.screen.SaveScreenRow(r)));
    }
    if (printer_.PrinterOk()) printer_.PrintByte(12);
  }
  // Cleared even when nothing was printed, or RunDevicePage would take the next key for another
  // print request.
  ui_.state.pagePrintRequest = false;
}

}  // namespace orvelt
