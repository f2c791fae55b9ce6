// The criteria taken so far in the current selection pass, one line each,
// shown in a window from the criteria menu or the selection guide's grid.
#pragma once

#include <array>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class CurrentTable;

inline constexpr int kReviewSlot = 6;
inline constexpr int kReviewLines = 31;
inline constexpr std::size_t kReviewLineChars = 80;
inline constexpr char kReviewHeading[] = "Review Information for ";

class Review {
 public:
  Review(Ui& ui, CurrentTable& table) : ui_(ui), table_(table) {}
  Review(const Review&) = delete;
  Review& operator=(const Review&) = delete;

  void ShowReview();

  void ResetLines();
  // Line k (1..31) describes the k-th criterion taken; the count becomes k.
  void SetLine(int k, const CountedString& text);
  int LineCount() const { return count_; }
  const CountedString& Line(int k) const;

  // True while the selection guide runs; the grid and the review ask it.
  bool inSelectionGuide = false;

 private:
  Ui& ui_;
  CurrentTable& table_;
  int count_ = 0;
  std::array<CountedString, kReviewLines + 1> lines_{};
};

}  // namespace orvelt
