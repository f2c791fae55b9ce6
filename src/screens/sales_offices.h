// Main-menu item 5: the directory of sales offices and distributors, an
// area menu of 50 codes and five regions, each listing its directory
// lines. Which lines belong to which area or region is data too.
#pragma once

#include <span>
#include <string_view>

#include "core/counted_string.h"

namespace orvelt {

class Ui;

// A directory line that contains `phone` names the distributor `name`.
struct DistributorPair {
  std::string_view phone;
  std::string_view name;
};

// The pairs this program ships; none, the wording belongs to the data.
inline constexpr std::span<const DistributorPair> kDistributorPairs{};

inline constexpr int kAreaCount = 50;
inline constexpr int kRegionCount = 5;
inline constexpr int kSingleLineTexts[2] = {771, 772};
inline constexpr int kBadRangeNumber = 704;

// The distributor rule: the first pair whose phone text the line contains
// replaces its first three characters by three spaces, the name and a comma.
CountedString ApplyDistributorRule(const CountedString& line,
                                   std::span<const DistributorPair> pairs);

class SalesOffices {
 public:
  explicit SalesOffices(Ui& ui, std::span<const DistributorPair> pairs = kDistributorPairs)
      : ui_(ui), pairs_(pairs) {}
  SalesOffices(const SalesOffices&) = delete;
  SalesOffices& operator=(const SalesOffices&) = delete;

  void RunSalesDirectory();
  void ChooseArea();
  void ShowRegion(int region);
  void ShowAreaName(int area);
  // A count below 1 shows no list (a beep): the range is empty or reversed.
  void ShowOffices(int count, int firstLine, const CountedString& title);

  // The decimal number held by kind-3 text `number`; anything else ends the
  // program with the code for a bad text number.
  int RangeNumber(int number);

 private:
  // The area highlighted when Enter or a click chose; 0 when cancelled.
  int ReadArea(int& position);

  Ui& ui_;
  std::span<const DistributorPair> pairs_;
};

}  // namespace orvelt
