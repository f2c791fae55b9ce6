// Category tables are shown as one page of free text about the whole
// category, read from the category's range of texts.
#pragma once

#include <utility>

#include "tables/current_table.h"
#include "tables/device_page.h"
#include "tables/lookup.h"

namespace orvelt {

class Ui;
class BlockTable;

inline constexpr int kCategoryTextKind = 17;
inline constexpr int kCategoryRangeBase = 432;  // kind-3 texts 433.. hold the range bounds

// The decimal number a range text holds (spaces around it allowed); -1 when
// it holds none.
long ParseRangeNumber(const CountedString& text);

class CategoryScreen {
 public:
  CategoryScreen(Ui& ui, CurrentTable& table, BlockTable& blocks, PartNumberLookup& lookup);
  CategoryScreen(const CategoryScreen&) = delete;
  CategoryScreen& operator=(const CategoryScreen&) = delete;

  // (count, start) of the current table's texts; the table must be a
  // category table.
  std::pair<int, int> CategoryRange();
  void ShowCategoryPage();
  void RunCategoryScreen();

 private:
  Ui& ui_;
  CurrentTable& table_;
  BlockTable& blocks_;
  PartNumberLookup& lookup_;
};

}  // namespace orvelt
