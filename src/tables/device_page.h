// The device information page: one field line per shown column, the
// footnote lines under it and, for a device reached through a competitor's
// number, the compatibility of the pair read from the table's PRO member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/counted_string.h"
#include "tables/cell_format.h"
#include "tables/current_table.h"
#include "tables/lookup.h"

namespace orvelt {

class Ui;
class CommentFile;

inline constexpr std::size_t kCompatibilityBufferBytes = 2048;
inline constexpr int kStatementWidth = 76;
inline constexpr int kFootRowFirst = 22;
inline constexpr int kFootRowLast = 24;
inline constexpr int kDevicePageSlot = 6;
inline constexpr int kFullPageSize = 20;

inline constexpr char kSimilarReplacement[] = "Similar Replacement for";
inline constexpr char kPinYes[] = "Pin-to-pin compatible.";
inline constexpr char kPinNo[] = "Not pin-to-pin compatible.";
inline constexpr char kPinPrimary[] = "Primary pins compatible; secondary pins not.";
inline constexpr char kElectricalIdentical[] = "Electrically identical.";
inline constexpr char kElectricalFunctional[] = "Functional equivalent.";
inline constexpr char kElectricalExceeds[] = "Meets all competitors specs; exceeds several.";

// Fixed sets of tables: those shown as a page of text, and those with
// competitor numbers and compatibility members.
bool IsCategoryTable(int table);
// 1..26 for a category table, else 0.
int CategoryNumber(int table);
bool IsCrossRefTable(int table);
// The member number of the table's compatibility member, 0 for other tables.
int CompatibilityMemberNumber(int table);
// "PRO" + member number + ".DAT"; empty for tables without one.
CountedString CompatibilityMemberName(int table);
// The error that ends the run when the comment file lacks that member.
inline constexpr int kNoCompatibilityMember = 998;

// Statements of the compatibility codes; words are compared exactly.
CountedString PinStatement(const CountedString& word);
CountedString ElectricalStatement(const CountedString& word);
// kind 1 pin, 2 electrical, 3 remark. A statement that fits on line A goes
// there; one with ";" is split over both lines; what fits neither is left out.
void AddStatement(const CountedString& text, int kind, CountedString& lineA, CountedString& lineB);
// Screen columns 1 to 79 of a saved row (its first 160 bytes are the cells);
// full blocks print as spaces, and a row whose column 2 is blank is empty.
CountedString ScreenRowText(const CountedString& savedRow);

// The printer channel's line operations that the page uses.
class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  virtual bool PrinterOk() = 0;
  // Clears the failure state and shows the printer check message.
  virtual void StartPrintJob() = 0;
  virtual void RestoreStatusRow() = 0;
  virtual void PrintLine(const CountedString& text) = 0;
  virtual void PrintByte(std::uint8_t c) = 0;
};

// What the searches and the result grid tell the page about a device
// reached through a competitor's number, besides the lookup's own flag.
struct PageOrigin {
  // The last industry number typed in the part-number search.
  CountedString lastIndustryNumber;
  // In the cross-reference grid: the entry of the selected line.
  int gridEntry = 0;
};

class DevicePage {
 public:
  DevicePage(Ui& ui, CurrentTable& table, CellFormat& cells, PartNumberLookup& lookup,
             CommentFile& members, PagePrinter& printer);
  DevicePage(const DevicePage&) = delete;
  DevicePage& operator=(const DevicePage&) = delete;

  void ShowDevicePage(int row);
  void RunDevicePage(int n, int row);
  // Footnote line count, compatibility line count.
  std::pair<int, int> DrawPageFoot(int row);
  void DrawFootnoteLines(const CountedString& line1, const CountedString& line2);
  int DrawCompatibility(int footnoteLines);
  CountedString FieldLine(int i, int row);
  void PrintDevicePage(int row);

  // True when the page shows the competitor's side of a pair.
  bool ReachedByCrossRef() const;
  // The cross-reference entry whose compatibility record applies.
  int ReachedEntry() const;
  CountedString BottomTitle();
  // The three words of compatibility record entry (pin, electrical,
  // remark) from the member read last; zeros past its end.
  std::array<std::uint8_t, 3> CompatibilityRecord(int entry) const;
  std::size_t CompatibilityBytes() const { return delivered_; }

  PageOrigin origin;

 private:
  CountedString FirstItem(int row);
  void ScrollStep(std::uint8_t key, int colourFlag);

  Ui& ui_;
  CurrentTable& table_;
  CellFormat& cells_;
  PartNumberLookup& lookup_;
  CommentFile& members_;
  PagePrinter& printer_;
  std::array<std::uint8_t, kCompatibilityBufferBytes> buffer_{};
  std::size_t delivered_ = 0;
};

}  // namespace orvelt
