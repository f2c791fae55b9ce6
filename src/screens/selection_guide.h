// Display mode 1: narrow a device table criterion by criterion from a menu
// of its criteria, then show the survivors in the result grid. The order in
// which the criteria were taken is proposed again, per table, for the run.
#pragma once

#include <array>
#include <cstdint>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class CurrentTable;
class CellFormat;
class ResultList;
class Criteria;
class ResultGrid;
class Review;

inline constexpr int kCriteriaSlot = 8;
inline constexpr int kPickSlot = 3;
inline constexpr int kGuideCriteria = 32;
inline constexpr int kOrderTables = 54;
inline constexpr int kPromptRow = 23;

class SelectionGuide {
 public:
  SelectionGuide(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
                 Criteria& criteria, ResultGrid& grid, Review& review);
  SelectionGuide(const SelectionGuide&) = delete;
  SelectionGuide& operator=(const SelectionGuide&) = delete;

  // Once at start-up.
  void InitSelectionGuide();
  void RunSelectionGuide();
  void OpenCriteriaMenu(int initialPosition);
  // True when the pass was left with Escape.
  bool SelectionPass(int rows);
  void ChooseCriterion();
  // False when the entry was left with Escape (or M); value is the text.
  bool AskCriterionValue(CountedString& value);
  // The picked position (0-based) as a one-character text; pickedPosition
  // keeps it whole for lists of more than 255 values.
  CountedString PickCriterionValue(const CountedString& prompt, int& pickedPosition);
  int NextOpenCriterion();
  void ArrangeGridColumns();
  void AddCriterionColumns(int column);
  void TakeOutCriterionColumns(int column);

  // The criteria-menu position taken (k + 1)-th last time in a table.
  int CriteriaOrder(int table, int k) const;
  bool UsedFlag(int position) const {
    return position >= 0 && position < kGuideCriteria && used_[position];
  }
  int CriteriaTaken() const { return criteriaTaken_; }
  bool ShowNow() const { return showNow_; }
  // The prompt AskCriterionValue builds for an operator (without the colours
  // of the row it is written on) and its default text.
  CountedString CriterionPrompt(int op, int column, const CountedString& defaultText);
  CountedString DefaultText(int slot, int op);

 private:
  int OfferedCount();
  void MoveToNextOpenCriterion();
  void MarkCriteriaMenu();
  int GroupStart(int column, int& end);
  // The picked position kept beside a saved one-byte pick, per table and slot.
  int SavedPick(int slot) const;
  void SetSavedPick(int slot, int position);

  Ui& ui_;
  CurrentTable& table_;
  CellFormat& cells_;
  ResultList& results_;
  Criteria& criteria_;
  ResultGrid& grid_;
  Review& review_;

  std::array<bool, kGuideCriteria> used_{};
  std::array<bool, kGuideCriteria + 1> columnTaken_{};
  // The working-list positions the criterion taken last appended.
  std::array<bool, kGuideCriteria + 1> addedByLast_{};
  int criteriaTaken_ = 0;
  int criteriaApplied_ = 0;
  int chosenCriterion_ = 0;
  int chosenColumn_ = 0;
  int chosenOperator_ = 0;
  int position_ = 0;
  bool showNow_ = false;
  std::uint8_t savedPageSize_ = 17;
  std::array<std::array<std::uint8_t, kGuideCriteria>, kOrderTables + 1> criteriaOrder_{};
  std::array<std::array<std::int32_t, kGuideCriteria>, kOrderTables + 1> savedPicks_{};
};

}  // namespace orvelt
