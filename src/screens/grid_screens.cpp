/*
 * Builds the screens that share one match list and one set of column pages, and hands them to the
 * menus as callbacks. The lambdas capture this, so the object has to live as long as the hooks can
 * be called.
 */
#include "screens/grid_screens.h"

#include "screens/family_selection.h"

namespace orvelt {

// Members are built in the header's declaration order, not in the order written here: matches,
// pages and review exist before grid, and grid before searches and guide, which take it.
GridScreens::GridScreens(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
                         Criteria& criteria, FamilyScreens& family)
    : review(ui, table),
      grid(ui, table, cells, results, family.page, family.category, review, matches, pages),
      searches(ui, table, cells, results, family.search, grid, matches),
      guide(ui, table, cells, results, criteria, grid, review) {}

void GridScreens::Start(BlockTable& blocks) {
  guide.InitSelectionGuide();
  matches.AllocateFrom(blocks);
  pages.AllocateFrom(blocks);
}

void GridScreens::Wire(FamilyScreens& family) {
  family.selection.hooks.runSelectionGuide = [this] { guide.RunSelectionGuide(); };
  family.selection.hooks.runPartialSearch = [this] { searches.RunPartialSearch(); };
  family.selection.hooks.runCrossReferenceSearch = [this] { searches.RunCrossReferenceSearch(); };
  family.search.partialSearch = [this](const CountedString& text, bool offered) {
    searches.PartialSearch(text, offered);
  };
}

}  // namespace orvelt
