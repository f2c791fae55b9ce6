// Windows in ten slots, each with a frame, titles, shadow and a list of
// items; menus and text lists laid out from their items; scrolling lists
// with the scroll bar. Every list operation acts on the current window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/counted_string.h"

namespace orvelt {

class Ui;

inline constexpr int kWindowSlots = 10;
inline constexpr int kMaxGroups = 50;
inline constexpr int kMaxPlacedColumns = 10;

// Frame characters, in the order top-left, top tee, top-right, bottom-left,
// bottom tee, bottom-right, left tee, horizontal, right tee, vertical.
inline constexpr std::uint8_t kFrameSets[3][10] = {
    {' ', ' ', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {0xC9, 0xCB, 0xBB, 0xC8, 0xCA, 0xBC, 0xCC, 0xCD, 0xB9, 0xBA},
    {0xDA, 0xC2, 0xBF, 0xC0, 0xC1, 0xD9, 0xC3, 0xC4, 0xB4, 0xB3},
};
inline constexpr std::uint8_t kMarkUp = 0x1E;
inline constexpr std::uint8_t kMarkDown = 0x1F;
inline constexpr std::uint8_t kMarkLeft = 0x11;
inline constexpr std::uint8_t kMarkRight = 0x10;
inline constexpr std::uint8_t kMarkSide = ':';
inline constexpr std::uint8_t kFillDot = 0xF9;
inline constexpr std::uint8_t kFullBlock = 0xDB;

enum ListMode : std::uint8_t { kMenuList = 0, kTextList = 1, kHiddenList = 3 };

struct WindowRecord {
  std::uint8_t frameColour = 0;
  std::uint8_t background = 0;
  std::uint8_t titleColour = 0;
  std::uint8_t frameStyle = 2;
  int x1 = 1, x2 = 80, y1 = 1, y2 = 25;
  CountedString title;
  CountedString bottomTitle;
  bool moreBelow = false, moreLeft = false, moreRight = false, moreAbove = false;
  bool compact = false;
  int itemIndent = 2;
};

struct ListItem {
  CountedString text;
  int group = 0;
  int column = 0;
  int row = 0;
};

struct ListObject {
  bool laidOut = false;
  std::uint8_t mode = 0;
  int groupCount = 0;
  int itemCount = 0;
  int pageEnd = 0;
  int page = 0;  // 0 not paged, else the page shown
  int selected = 0;
  std::vector<ListItem> items;
  std::array<int, kMaxGroups + 2> groupStart{};  // 1-based
  std::uint8_t itemText = 0, selectedText = 0, selectedBackground = 0, background = 0;
  // From the layout: widths of the columns, rows per column, paging.
  std::array<int, kMaxGroups + 1> columnWidth{};  // 1-based
  int rowsPerColumn = 0;
  int columns = 0;
  bool paged = false;
};

// What a click did, for the callers that need more than the key.
struct ClickHit {
  bool zoneHit = false;  // a zone of row 25 took the click
  bool inside = false;   // inside the item area of the current window
  bool chose = false;    // an item (or grid row) was chosen: key 13
  bool onBar = false;    // on the scroll bar of a scrolling list
  int item = -1;         // item, or grid line (row - 5), under the click
  int position = 0;      // scroll-bar track position (1..item count)
};

class Windows {
 public:
  explicit Windows(Ui& ui) : ui_(ui) {}
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  // --- slots ---
  void InitWindows();
  void OpenWindowSlot(int slot);
  void CheckWindow(int slot);
  void SelectWindow(int slot);
  void CloseWindowSlot(int slot);
  void CloseWindow(int slot, int nextSlot);
  int CurrentSlot() const { return current_; }
  bool SlotOpen(int slot) const;
  WindowRecord& Window(int slot);  // CheckWindow first
  WindowRecord& CurrentWindow();
  ListObject& CurrentList();
  struct Bounds {
    int x1, x2, y1, y2;
  };
  Bounds WindowBounds();

  // --- geometry ---
  static int Clamp(int value, int limit);
  void LayoutWindow();
  void PlaceWindow(int slot, int column, int row);
  void SizeTableWindow(int rowsWanted);

  // --- titles ---
  void SetTitle(int slot, const CountedString& text);
  void SetBottomTitle(int slot, const CountedString& text);
  void ReplaceTitleInPlace(const CountedString& text);

  // --- drawing ---
  void ShowWindow(int slot, bool layOut);
  void DrawWindow();
  void RedrawFrame();
  void ClearWindow();
  void ClearTableWindow();

  // --- lists ---
  void OpenListWindow(int slot, int itemCount, int mode, int initialSelection, bool compact);
  void AddItem(const CountedString& text);
  int ItemCount();
  CountedString ItemText(int i);
  CountedString ItemPlainText(int i);
  // result true: a navigation key, a mouse choice or a command (key says
  // which); key 13 with ok true: the selected item was chosen; ok false
  // with a plain key: a letter for the caller.
  bool NavigateList(int& selected, std::uint8_t& key, bool& ok);
  void SelectItemAt(int i, int& selected, bool& ok);
  void MarkItem(int i, const CountedString& text);
  void RedrawItem(int i);
  void DrawItems();
  bool ListScrolls();
  // Menu moves of a list that is not paged.
  void MenuUp(int& selected);
  void MenuDown(int& selected);
  void MenuLeft(int& selected);
  void MenuRight(int& selected);
  void MenuHome(int& selected);
  void MenuEnd(int& selected);
  ClickHit ClickHitTest(std::uint8_t& key);
  const ClickHit& LastClick() const { return lastClick_; }

  // --- scrolling lists ---
  void DrawView(int row);
  void LineScroll(bool down);
  // Returns false when the move was refused (and beeped).
  bool PageScroll(bool down, std::uint8_t key);
  void ScrollMenuKey(std::uint8_t key, int& selected);
  void ListLoop(int printArgument, const CountedString& text, int colourFlag);
  // Uses the view set by the caller (SetView) for the table window.
  void DrawScrollBar();
  int ScrollToItem(int target);
  void MouseScrollTo(int target);
  void MarkColumn(int markedItem, int row);
  void DrawHorizontalMarks(int column);
  int ViewFirst() const { return viewFirst_; }
  int ViewLast() const { return viewLast_; }
  void SetView(int first, int last) {
    viewFirst_ = first;
    viewLast_ = last;
  }
  int CurrentRow() const { return currentRow_; }
  int ThumbFirst() const { return thumbFirst_; }
  int ThumbLast() const { return thumbLast_; }
  // Items per scroll-bar cell as a fraction: count / cells.
  void SetThumbFactor(int count, int cells) {
    thumbCount_ = count;
    thumbCells_ = cells;
  }

 private:
  struct Pending {
    bool active = false;
    int slot = -1;
    std::vector<CountedString> items;
    std::vector<bool> filled;
    int added = 0;
    int announced = 0;
    int mode = 0;
    int initialSelection = 0;
  };

  ListObject& ListOf(int slot);
  void PlaceItems();
  void DrawItem(int i, bool selected);
  // The highlight from item `from` to item `to`, which becomes the list's.
  void MoveHighlight(ListObject& list, int from, int to);
  int RowOf(int i);
  void DrawItemAt(int i, int row, bool selected);
  bool OnPageShown(int i);
  void SolidShadow(const WindowRecord& w);
  void TransparentShadow(const WindowRecord& w);
  void DrawFrameLines(bool interior);
  void StartPageMode(ListObject& list, WindowRecord& w);
  void SetScrollMarks(bool listLoop);
  void RedrawScrolling();
  int BarPosition(int row);

  Ui& ui_;
  std::array<std::optional<WindowRecord>, kWindowSlots> windows_{};
  std::array<std::optional<ListObject>, kWindowSlots> lists_{};
  int current_ = 0;
  Pending pending_;
  ClickHit lastClick_;

  int viewFirst_ = 0;
  int viewLast_ = 0;
  int currentRow_ = 0;
  int thumbCount_ = 0;
  int thumbCells_ = 0;
  int thumbFirst_ = 0;
  int thumbLast_ = 0;
};

}  // namespace orvelt
