// The way from the main menu to the devices: the family menu, the family's
// table menu and the table's display mode menu, each reopening where the
// user left it (also in the next run, through UserSettings).
#pragma once

#include <cstdint>
#include <functional>

#include "core/counted_string.h"
#include "screens/part_number_search.h"
#include "screens/printing.h"
#include "tables/category_screen.h"
#include "tables/device_page.h"

namespace orvelt {

class Ui;
class CurrentTable;
class CellFormat;
class BlockTable;
class CommentFile;
class TableDescriptors;
class MainMenu;

inline constexpr int kFamilyMenuSlot = 2;
inline constexpr int kTableMenuSlot = 3;
inline constexpr int kDisplayModeSlot = 4;
inline constexpr int kHintSlot = 6;
inline constexpr int kFamilyPageSize = 8;
inline constexpr int kDefaultPageSize = 17;
inline constexpr int kDisplayModes = 4;
// Families whose last table has a byte in UserSettings.
inline constexpr int kStoredFamilies = 15;
inline constexpr std::uint8_t kReopenTableMenu = 0x80;
inline constexpr char kDisplayAllDevices[] = "Display All Devices";

// The product families of the database.
class FamilyNames {
 public:
  virtual ~FamilyNames() = default;
  virtual int FamilyCount() = 0;
  virtual CountedString FamilyName(int family) = 0;
};

// The screens the four display modes start. An empty hook beeps.
struct DisplayModeHooks {
  std::function<void()> runSelectionGuide;
  std::function<void()> runPartNumberSearch;
  std::function<void()> runPartialSearch;
  std::function<void()> runCrossReferenceSearch;
};

class FamilySelection {
 public:
  FamilySelection(Ui& ui, CurrentTable& table, CellFormat& cells, CategoryScreen& category,
                  FamilyNames& families);
  FamilySelection(const FamilySelection&) = delete;
  FamilySelection& operator=(const FamilySelection&) = delete;

  // Main-menu item 0.
  void ChooseFamily();
  void OpenFamilyMenu();
  void FamilyMenuLoop();
  void OpenFamily(int family);
  void ChooseTable(int family);
  // True when the family has one table (no menu is shown).
  bool OpenTableMenu(int family);
  void DisplayModeMenu(int tablePosition, bool single);
  int OpenDisplayModeMenu();
  void RunDisplayMode();

  // The main loop clears it whenever the main menu is shown again.
  void ResetFamilyReopen() { familyReopen_ = 0; }
  std::uint8_t FamilyReopen() const { return familyReopen_; }

  DisplayModeHooks hooks;
  // The main menu's first-time hint; cleared when a display mode is chosen.
  bool* firstTimeHint = nullptr;

 private:
  int StoredFamily();
  int LastTable(int family);
  void SetLastTable(int family, int table);
  bool Chosen(std::uint8_t key, bool ok) const;

  Ui& ui_;
  CurrentTable& table_;
  CellFormat& cells_;
  CategoryScreen& category_;
  FamilyNames& families_;
  std::uint8_t familyReopen_ = 0;
};

// The families as the table descriptors know them.
class DescriptorFamilies final : public FamilyNames {
 public:
  explicit DescriptorFamilies(TableDescriptors& tables) : tables_(tables) {}
  int FamilyCount() override;
  CountedString FamilyName(int family) override;

 private:
  TableDescriptors& tables_;
};

// Everything between main-menu item 0 and a device: the menus, the
// part-number search, the device page and the category page, wired to the
// main menu by Wire.
class FamilyScreens {
 public:
  FamilyScreens(Ui& ui, CurrentTable& table, CellFormat& cells, PartNumberLookup& lookup,
                BlockTable& blocks, CommentFile& comments, TableDescriptors& descriptors,
                Printer& printer);
  FamilyScreens(const FamilyScreens&) = delete;
  FamilyScreens& operator=(const FamilyScreens&) = delete;

  // Main-menu item 0, the reset of the family reopen flag and the
  // first-time hint.
  void Wire(MainMenu& mainMenu);

  PagePrinterChannel pagePrinter;
  DescriptorFamilies families;
  CategoryScreen category;
  DevicePage page;
  PartNumberSearch search;
  FamilySelection selection;
};

}  // namespace orvelt
