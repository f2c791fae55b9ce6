// Display mode 2: the user types a part number, the maker's own or a
// competitor's; a hit opens the device page (or the category page of a
// category table), a miss offers the partial search.
#pragma once

#include <functional>
#include <vector>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class CurrentTable;
class PartNumberLookup;
class DevicePage;
class CategoryScreen;

inline constexpr int kSearchSlot = 8;
inline constexpr char kNotFoundSuffix[] = " not found.";
inline constexpr char kPartialQuestion[] = "Conduct Partial Part Number Search? (Y/";

// The text itself when it is all digits, else empty.
CountedString DigitsOnly(const CountedString& text);

class PartNumberSearch {
 public:
  PartNumberSearch(Ui& ui, CurrentTable& table, PartNumberLookup& lookup, DevicePage& page,
                   CategoryScreen& category);
  PartNumberSearch(const PartNumberSearch&) = delete;
  PartNumberSearch& operator=(const PartNumberSearch&) = delete;

  void RunPartNumberSearch();
  void OpenSearchWindow();
  // Yes when the user answers the question with Y (or a click on it).
  bool OfferPartialSearch(const CountedString& text);
  CountedString TakeFirstKey(int column, int row, int firstClearedRow);
  void EntryColours();

  // The partial search of the result grid, run after a yes; empty: a beep.
  std::function<void(const CountedString& initialText, bool offered)> partialSearch;
  // A not-found message lies under the search window.
  bool messageShown = false;
  // The screen rows a centred message was drawn over; the next key puts
  // them back, since the rows it clears need not reach that high.
  std::vector<CountedString> rowsUnderMessage;
  // The screen saved when the search window opened is put back after a search.
  bool restoreAfterSearch = false;

 private:
  int EntryColumn();
  void ShowTableName();

  Ui& ui_;
  CurrentTable& table_;
  PartNumberLookup& lookup_;
  DevicePage& page_;
  CategoryScreen& category_;
};

}  // namespace orvelt
