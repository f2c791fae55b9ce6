// The current device table: selection, column layout, field codes, column
// kinds, the working column lists, criterion texts and the family's tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/counted_string.h"
#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "platform/user_settings.h"
#include "tables/table_store.h"

namespace orvelt {

// Heading lines 1..3 of the columns with a fixed role (1 to 9).
CountedString BuiltInHeading(int line, int column);
// The one-line built-in heading word of heading type 2..9 (text kind 11).
CountedString BuiltInHeadingWord(int type);

class CurrentTable {
 public:
  static constexpr int kMaxColumns = 31;
  static constexpr int kMaxDisplayEntries = 30;
  static constexpr int kMaxFamilyTables = 42;
  static constexpr int kSavedTables = 54;
  // Table numbers a bind accepts, when the database has that many.
  static constexpr int kHighestTable = 65;
  static constexpr int kCriterionChars = 4;
  static constexpr std::size_t kSavedTextsBytes = 8370;
  static constexpr std::uint8_t kNoLink = 4;

  // With blocks, the saved criterion texts come from AllocBlock (untracked,
  // never purged) as every other heap block does.
  CurrentTable(TableStore& store, Fatal& fatal, UserSettings& settings,
               BlockTable* blocks = nullptr);
  // It points into itself (the bound table's lists).
  CurrentTable(const CurrentTable&) = delete;
  CurrentTable& operator=(const CurrentTable&) = delete;

  // --- table selection ---
  void SelectTable(int table);
  void BindTable(int table);
  void ComputeColumnLayout();
  int Table() const { return table_; }
  int TableCountInDatabase() { return store_.TableCount(); }
  // The store's cache epoch (TableStore::Epoch), which every cache above
  // this layer compares too.
  std::uint64_t Epoch() { return store_.Epoch(); }

  // --- counts and column facts ---
  std::uint16_t RowCount();
  std::uint16_t CrossRefCount();
  int ColumnCount();
  std::uint8_t FootnoteCount();
  std::uint8_t DisplayListCount();
  std::uint8_t DisplayListEntry(int i);
  std::uint8_t CriteriaCount();
  int CriteriaColumn(int i);
  int CriteriaOperator(int i);
  bool IsNumberColumn(int column);
  bool IsTextListColumn(int column);
  std::uint8_t ColumnWidth(int column);
  std::uint8_t CellPad(int column) const;
  std::uint8_t HeadingPad(int column) const;
  std::uint8_t LabelWidth() const { return labelWidth_; }
  std::int32_t ColumnCodeCount(int column);

  // --- field reading ---
  std::uint16_t FieldCode(int row, int column);
  std::uint16_t CodeTextNumber(int code, int column);
  int LinkedRow(int entry);
  std::uint16_t CrossRefCode(int entry, int column);
  // FieldCode of every row, or CrossRefCode of every entry (entries true),
  // of column, in order.
  std::vector<std::uint16_t> Codes(int column, bool entries);
  std::uint8_t LinkCode() const { return linkCode_; }
  void SetLinkCode(std::uint8_t code) { linkCode_ = code; }

  // --- reads of the column tables, for cell formatting and criteria ---
  int ElementCount(int column, int kind);
  std::uint16_t IntegerAt(int column, int index);
  CountedString DecimalText(int column, int index, bool padded);
  int DecimalIntegerWidth(int column);
  int DecimalTotalWidth(int column);
  CountedString GetText(int kind, int number) { return store_.GetText(kind, number); }

  // --- headings ---
  std::uint16_t HeadingNumber(int line, int column);
  CountedString HeadingText(int line, int column);
  std::uint8_t HeadingLength(int line, int column);
  // Characters shown of a heading, without its colour codes; not cut to a byte.
  std::size_t HeadingVisibleLength(int line, int column);

  // --- working lists ---
  void BuildColumnLists();
  std::uint8_t WorkingListCount() const { return working_[0]; }
  int WorkingListColumn(int i) const;
  void SetWorkingListEntry(int i, std::uint8_t entry);
  bool WorkingListHidden(int i) const;
  std::uint8_t OrderCount() const { return order_[0]; }
  int OrderColumn(int i) const;
  bool OrderMark(int i) const;
  void SetOrderEntry(int i, std::uint8_t entry);
  void CopyDisplayEntry(int from, int to);
  void IncrementOrderCount();
  void DecrementOrderCount();
  std::uint8_t OrderWidth(int i);
  std::uint8_t VisibleFlag(int column) const;

  void ClearCriterionTexts();
  void SetCriterionText(int slot, const CountedString& text);
  CountedString CriterionText(int slot) const;
  void SaveCriterionText(int slot, const CountedString& text);
  CountedString SavedCriterionText(int slot) const;

  void LoadFamilyTables(int family);
  std::uint8_t FamilyTableCount() const { return familyCount_; }
  int FamilyTable(int i) const;

  [[noreturn]] void FirstPartError();
  [[noreturn]] void SecondPartError();

 private:
  bool HasColumn(int column);
  void EnsureBound();

  TableStore& store_;
  Fatal& fatal_;
  UserSettings& settings_;
  int table_ = 1;
  // Copies taken at bind: a reloaded hunk gives the same bytes, and a copy
  // is no place inside a hunk that a purge could move.
  TableHeader header_;
  // Heading texts of lines 0 to 3 of every column of every table, as read
  // last; they hold while the store's epoch does. Made per table on first
  // use.
  struct CachedHeading {
    bool known = false;
    std::uint64_t epoch = 0;  // the store's epoch when read
    CountedString text;
    std::size_t visible = 0;  // its visible length
  };
  // The slot of a heading, read when stale; nullptr outside the cache.
  CachedHeading* HeadingSlot(int line, int column);
  using TableHeadings = std::array<CachedHeading, 4 * (kMaxColumns + 1)>;
  std::array<std::unique_ptr<TableHeadings>, kHighestTable + 1> headings_{};
  // What CheckTable read and passed of each table, kept by the store's
  // epoch: the walk of a lookup binds most tables, each many times.
  struct LaidColumn {
    std::uint8_t column, characters, width, cellPad, headingPad;
  };
  struct CheckedTable {
    std::uint64_t epoch = 0;  // 0: nothing kept
    TableHeader header;
    std::vector<std::uint8_t> display{0}, criteria{0};
    // The column layout made last, in the order it was made, and the
    // epoch it holds for.
    std::uint64_t layoutEpoch = 0;
    std::vector<LaidColumn> layout;
    std::uint8_t labelWidth = 0;
  };
  std::array<CheckedTable, kHighestTable + 1> checked_{};
  void CheckTable(CheckedTable& checked);
  // The bound table's lists, in checked_.
  const std::vector<std::uint8_t>* display_ = &checked_[0].display;
  const std::vector<std::uint8_t>* criteria_ = &checked_[0].criteria;
  bool bound_ = false;
  std::uint8_t linkCode_ = 0;

  std::array<std::uint8_t, kMaxColumns + 1> cellChars_{};
  std::array<std::uint8_t, kMaxColumns + 1> width_{};
  std::array<std::uint8_t, kMaxColumns + 1> cellPad_{};
  std::array<std::uint8_t, kMaxColumns + 1> headingPad_{};
  std::uint8_t labelWidth_ = 0;

  // Count byte then entries.
  std::array<std::uint8_t, kMaxDisplayEntries + 1> working_{};
  std::array<std::uint8_t, kMaxColumns + 1> order_{};
  std::array<std::uint8_t, kMaxColumns + 1> visible_{};
  std::array<CountedString, kMaxColumns + 1> criterionTexts_{};
  std::vector<std::uint8_t> ownSavedTexts_;
  std::uint8_t* savedTexts_ = nullptr;  // kSavedTextsBytes, zeroed at start
  std::array<std::uint8_t, kMaxFamilyTables + 1> familyTables_{};
  std::uint8_t familyCount_ = 0;
};

}  // namespace orvelt
