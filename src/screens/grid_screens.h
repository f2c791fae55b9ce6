// The screens that end in the result grid: the grid itself, the partial and
// competitor-number searches, the selection guide and its review window,
// with the match list and column pages they share. Wire hands them to the
// display mode menu and to the part-number search.
#pragma once

#include "screens/result_grid.h"
#include "screens/review.h"
#include "screens/searches.h"
#include "screens/selection_guide.h"

namespace orvelt {

class FamilyScreens;

class GridScreens {
 public:
  GridScreens(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
              Criteria& criteria, FamilyScreens& family);
  GridScreens(const GridScreens&) = delete;
  GridScreens& operator=(const GridScreens&) = delete;

  // Start step: the match list and the column pages come from the block table.
  void Start(BlockTable& blocks);
  void Wire(FamilyScreens& family);

  MatchList matches;
  ColumnPages pages;
  Review review;
  ResultGrid grid;
  Searches searches;
  SelectionGuide guide;
};

}  // namespace orvelt
