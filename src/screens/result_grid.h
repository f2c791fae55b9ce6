// The full-screen grid of result rows: column pages turned with Left and
// Right, 16 lines at a time, the counter, go-to-row, and the device page on
// Enter. The searches and the selection guide prepare the rows and columns.
#pragma once

#include <cstdint>
#include <vector>

#include "core/counted_string.h"
#include "tables/grid_cursor.h"

namespace orvelt {

class Ui;
class BlockTable;
class CurrentTable;
class CellFormat;
class ResultList;
class DevicePage;
class CategoryScreen;
class Review;

inline constexpr int kIndustryColumnCode = 255;
inline constexpr int kGridRightLimit = 79;
inline constexpr int kGoToSlot = 6;

// The number typed into the go-to field: 1 when it is not a number or
// below 1.
int GoToNumber(const CountedString& text);

// The cross-reference entries a competitor-number search matched, in
// order; entry k (1-based) belongs to result line k.
class MatchList {
 public:
  static constexpr int kMaxMatches = 1000;
  static constexpr std::uint16_t kBlockBytes = 2048;

  MatchList();
  // At start-up: the words move into a block from AllocBlock (untracked).
  void AllocateFrom(BlockTable& blocks);
  MatchList(const MatchList&) = delete;
  MatchList& operator=(const MatchList&) = delete;

  int Count() const { return Word(0); }
  void SetCount(int n);
  // 0 outside 1..Count.
  int Entry(int k) const;
  // False (nothing stored) when the list is full.
  bool Append(int entry);
  void Clear() { SetWord(0, 0); }

 private:
  int Word(int i) const;
  void SetWord(int i, int v);

  std::vector<std::uint8_t> own_;
  std::uint8_t* words_ = nullptr;
};

// Up to 25 pages of up to 25 column slots, in one block of 2600 bytes: per
// page a count, 25 codes and 26 start columns (one past the last slot).
class ColumnPages {
 public:
  static constexpr int kMaxPages = 25;
  static constexpr int kMaxSlots = 25;
  static constexpr int kPageBytes = 104;
  static constexpr std::uint16_t kBlockBytes = kMaxPages * kPageBytes;

  ColumnPages();
  // At start-up: the pages move into a block from AllocBlock (untracked).
  void AllocateFrom(BlockTable& blocks);
  ColumnPages(const ColumnPages&) = delete;
  ColumnPages& operator=(const ColumnPages&) = delete;

  void Clear();
  int Count(int page) const { return Word(page, 0); }
  void SetCount(int page, int n) { SetWord(page, 0, n); }
  int Code(int page, int slot) const { return InSlots(slot) ? Word(page, slot) : 0; }
  void SetCode(int page, int slot, int code) {
    if (InSlots(slot)) SetWord(page, slot, code);
  }
  // slot 1..26.
  int Start(int page, int slot) const {
    return slot >= 1 && slot <= kMaxSlots + 1 ? Word(page, kMaxSlots + slot) : 0;
  }
  void SetStart(int page, int slot, int column) {
    if (slot >= 1 && slot <= kMaxSlots + 1) SetWord(page, kMaxSlots + slot, column);
  }

 private:
  static bool InSlots(int slot) { return slot >= 1 && slot <= kMaxSlots; }
  int Word(int page, int i) const;
  void SetWord(int page, int i, int v);

  std::vector<std::uint8_t> own_;
  std::uint8_t* bytes_ = nullptr;
};

// One entry of the column order list as the page layout sees it.
struct OrderSlot {
  int column = 0;
  int width = 0;
  bool tiedToNext = false;  // the mark bit: never split from the next entry
};

// Fills the column pages from the order list (cleared first) and gives the
// number of pages, 1 to 25. Every page starts with the part number (column
// 3, width partWidth); the first page of a competitor-number grid starts
// with the industry number before it.
int LayoutColumnPages(ColumnPages& pages, int partWidth, bool crossRefGrid,
                      const std::vector<OrderSlot>& order);

class ResultGrid {
 public:
  ResultGrid(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results, DevicePage& page,
             CategoryScreen& category, Review& review, MatchList& matches, ColumnPages& pages);
  ResultGrid(const ResultGrid&) = delete;
  ResultGrid& operator=(const ResultGrid&) = delete;

  // The grid of a search.
  void ShowResultGrid();
  // The selection guide calls it directly with its rows, columns and help.
  void RunGrid(bool inSelectionGuide);
  void LayoutPages();
  void DrawGrid();
  void DrawCounter();
  void GoToRow();
  void ClearPages();

  int NumberOfPages() const { return numberOfPages_; }
  int CurrentPage() const { return currentPage_; }
  int CursorLine() const { return cursorLine_; }
  int CurrentResult() const;
  GridCursor& Cursor() { return cursor_; }
  ColumnPages& Pages() { return pages_; }

 private:
  void KeyLoop();
  void SetPhaseColours(int phase);
  void OpenCurrentDevice();
  void ShowNoResults();
  void Movement(std::uint8_t key);

  Ui& ui_;
  CurrentTable& table_;
  CellFormat& cells_;
  ResultList& results_;
  DevicePage& page_;
  CategoryScreen& category_;
  Review& review_;
  MatchList& matches_;
  ColumnPages& pages_;
  GridCursor cursor_;
  bool inGuide_ = false;
  int count_ = 0;
  int cursorLine_ = 0;
  int currentPage_ = 1;
  int numberOfPages_ = 1;
};

}  // namespace orvelt
