// The result grid's cursor and column paging: one operation per navigation
// key, each saying whether the view moved so that the grid is redrawn. The
// view (first and last result shown) is the table window's, kept in Windows.
#pragma once

#include <cstdint>

namespace orvelt {

class Ui;

inline constexpr int kGridSlot = 5;
inline constexpr int kGridFirstLine = 5;
inline constexpr int kRowMarkColumn = 3;
inline constexpr std::uint8_t kRowMarkChar = 16;

class GridCursor {
 public:
  explicit GridCursor(Ui& ui) : ui_(ui) {}
  GridCursor(const GridCursor&) = delete;
  GridCursor& operator=(const GridCursor&) = delete;

  void ResetColumnPaging(int numberOfPages);
  void DrawRowMark(int cursorLine, std::uint8_t character);

  bool LineUp(int& cursorLine);
  bool LineDown(int& cursorLine, int rowCount);
  bool PageUp(int& cursorLine);
  bool PageDown(int& cursorLine, int rowCount);
  // target: 1 for Home, the row count for End, or a result number.
  bool JumpTo(int& cursorLine, int rowCount, int target);
  bool ColumnPageLeft(int& currentPage, int numberOfPages, int rowCount);
  bool ColumnPageRight(int& currentPage, int numberOfPages, int rowCount);

 private:
  void EraseRowMark(int cursorLine) { DrawRowMark(cursorLine, ' '); }

  Ui& ui_;
};

}  // namespace orvelt
