// The searches by part number that list their hits in the result grid: the
// partial search (display mode 3, and after a miss in mode 2) and the
// competitor-number search (display mode 4). They share the search window
// state of the part-number search.
#pragma once

#include <utility>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class CurrentTable;
class CellFormat;
class ResultList;
class PartNumberSearch;
class ResultGrid;
class MatchList;

inline constexpr int kMessageSlot = 6;
inline constexpr int kNotFoundPartRow = 14;
inline constexpr int kNotFoundIndustryRow = 18;
inline constexpr int kNoCrossRefWidth = 52;

// Line 2 of the no-cross-reference window: spaces added one at a time,
// alternately at the end and at the front, until it is 52 long.
CountedString CentreInNoCrossRefWidth(const CountedString& line);

class Searches {
 public:
  Searches(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
           PartNumberSearch& search, ResultGrid& grid, MatchList& matches);
  Searches(const Searches&) = delete;
  Searches& operator=(const Searches&) = delete;

  void RunPartialSearch();
  void RunCrossReferenceSearch();
  // mode 3 or 4.
  void OpenSearchWindow(int mode);
  void PartialSearch(const CountedString& initialText, bool offered);
  void FindInPartNumbers(const CountedString& text);
  // (count, too many).
  std::pair<int, bool> FindInCrossReferences(const CountedString& text);
  void SearchCrossReferences(const CountedString& text, bool fromMode4);
  void ShowMatchesAsGrid();
  void ShowNotFound(const CountedString& text, int row, bool restoreFirst);
  void ShowTooManyMatches();
  void ShowNoCrossReferences();

 private:
  int RightEdge();

  Ui& ui_;
  CurrentTable& table_;
  CellFormat& cells_;
  ResultList& results_;
  PartNumberSearch& search_;
  ResultGrid& grid_;
  MatchList& matches_;
};

}  // namespace orvelt
