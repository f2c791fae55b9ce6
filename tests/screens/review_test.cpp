/*
 * Drives the criteria review window with scripted keys on the headless platform and checks screen
 * snapshots, printer bytes and the UI state left behind. ReviewRig selects a small compiled table;
 * its Run opens a caller's window, calls ShowReview, saves the resulting state and then waits for
 * one more key, so the rest of the script plays on the caller's screen. Tests set inSelectionGuide
 * and the review lines before Run and look at the results after it. Screen texts appear as
 * kind:number, so an expected 3:150 tells which text was fetched, not how it reads.
 */
#include "screens/review.h"

#include <gtest/gtest.h>

#include <string>

#include "dbbuild/database_writer.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "screens_rig.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"

namespace orvelt {
namespace {

using testing::Contains;
using testing::RigOptions;
using testing::ScreenPart;
using testing::ScreensRig;
using testing::SnapshotBeeps;
using testing::SnapshotRow;

constexpr char kTitle[] = "Review Fixture Table";

const dbbuild::CompiledDatabase& Compiled() {
  // Compiled on first use and kept until the program ends, so the rigs of all tests take their
  // byte sources from one database.
  static const dbbuild::CompiledDatabase compiled = [] {
    dbbuild::DatabaseSource s;
    // These blank kind-3 texts belong to the compiled database. The screens read the rig's text
    // map instead, which answers 3:150 for an unset text because the options name no database.
    s.texts[3] = std::vector<dbbuild::NumberedText>(537, {"", {}});
    dbbuild::TableSource t;
    t.number = 4;
    t.title = kTitle;
    t.titleGrid = {kTitle, ""};
    dbbuild::RowSource r;
    r.part = "OV1";
    t.rows = {r};
    s.tables = {t};
    s.families = {{"Fixtures", {4}, {}}};
    return dbbuild::CompileDatabase(s);
  }();
  return compiled;
}

// The review window over a window of the selection guide: the criteria
// menu (slot 8) or the grid (slot 5).
struct ReviewRig {
  explicit ReviewRig(const std::string& keys) : rig(Options(keys)) {
    engine.Start();
    engine.StartUpFrom("TEST", std::make_unique<MemoryByteSource>(Compiled().dat),
                       std::make_unique<MemoryByteSource>(Compiled().cmt));
    // Must be the table number given in Compiled; the printed heading takes its title from the
    // selected table.
    table.SelectTable(4);
  }
  static RigOptions Options(const std::string& keys) {
    RigOptions o;
    o.keys = keys;
    return o;
  }
  // Opens the caller's window, writes a prompt on row 23, then runs the review.
  int Run(int callerSlot) {
    // A script that runs out ends the program by an exception, which rig.Run turns into the exit
    // code. Nothing after the last wait is reached then, so the state is saved before it.
    return rig.Run([&] {
      Windows& w = rig.ui.windows;
      rig.ui.screen.PushScreen();
      w.OpenListWindow(callerSlot, 1, callerSlot == 5 ? 1 : 0, 0, callerSlot == 5);
      w.AddItem(" Caller ");
      w.PlaceWindow(callerSlot, 4, 5);
      w.ShowWindow(callerSlot, false);
      rig.ui.screen.WriteCentred(23, 0, "Prompt of the caller: ");
      rig.ui.screen.ShowCursor();
      // Known values set just before the call, so a test can tell whether the review gives the
      // zone map and the shadow setting back.
      rig.ui.state.clickZoneMap = 4;
      rig.ui.state.transparentShadow = false;
      review.ShowReview();
      escapeAfter = rig.ui.state.escape;
      mainAfter = rig.ui.state.returnToMain;
      mapAfter = rig.ui.state.clickZoneMap;
      shadowAfter = rig.ui.state.transparentShadow;
      slotAfter = rig.ui.windows.CurrentSlot();
      rig.ui.keyboard.WaitForKey(false);  // a last look at the caller's screen
    });
  }
  std::string Snap(std::size_t i) const {
    const auto& s = rig.platform.Snapshots();
    return i < s.size() ? s[i] : std::string();
  }

  // Members are built in this order and destroyed in reverse. The engine refers to the rig, the
  // store to the engine, the table to the store and the review to the table, so the order must
  // stay.
  ScreensRig rig;
  DatabaseEngine engine{rig.platform, rig.fatal, rig.blocks};
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  CurrentTable table{store, rig.fatal, rig.settings};
  Review review{rig.ui, table};
  // These start values differ from what ShowReviewEmpty expects, so a review that never returned
  // to Run would fail there.
  bool escapeAfter = true;
  bool mainAfter = true;
  int mapAfter = 0;
  bool shadowAfter = true;
  int slotAfter = -1;
};

TEST(ReviewLines, KeepTheirOrderCountAndEightyCharacters) {
  ReviewRig r("");
  Review& review = r.review;
  EXPECT_EQ(review.LineCount(), 0);
  review.SetLine(1, "First");
  review.SetLine(2, std::string(100, 'x'));
  EXPECT_EQ(review.LineCount(), 2);
  EXPECT_EQ(review.Line(1), "First");
  EXPECT_EQ(review.Line(2), std::string(80, 'x'));
  // A dropped criterion's number is taken again by the next one.
  review.SetLine(2, "Second");
  EXPECT_EQ(review.Line(2), "Second");
  // Outside 1..31 nothing is stored and the count stays.
  review.SetLine(0, "zero");
  review.SetLine(32, "past");
  EXPECT_EQ(review.LineCount(), 2);
  EXPECT_EQ(review.Line(32), "");
  // The count follows the line number and not how many lines were stored: it jumps from 2 to 31
  // although 3 to 30 were never set.
  review.SetLine(31, "Last");
  EXPECT_EQ(review.LineCount(), 31);
  review.ResetLines();
  EXPECT_EQ(review.LineCount(), 0);
  EXPECT_EQ(review.Line(1), "");
}

TEST(ShowReview, OutsideTheSelectionGuideOnlyBeeps) {
  // ShowReview returns without reading a key here, so the snapshot is taken by the last wait in
  // Run and shows the caller's screen.
  ReviewRig r("<snap>");
  EXPECT_EQ(r.Run(5), kScriptExhaustedExitCode);
  EXPECT_EQ(SnapshotBeeps(r.Snap(0)), 1);
  EXPECT_FALSE(Contains(ScreenPart(r.Snap(0)), "3:150"));
  EXPECT_EQ(r.rig.ui.windows.CurrentSlot(), 5);
}

struct EmptyCase {
  const char* name;
  int slot;
  const char* text;
};

class ShowReviewEmpty : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(ShowReviewEmpty, SaysWhyThereIsNoLineAndGivesTheCallerBack) {
  const EmptyCase& c = GetParam();
  // The first snapshot is taken inside the review window, the second by the last wait in Run,
  // after Escape.
  ReviewRig r("<snap><Esc><snap>");
  r.review.inSelectionGuide = true;
  EXPECT_EQ(r.Run(c.slot), kScriptExhaustedExitCode);
  const std::string window = ScreenPart(r.Snap(0));
  EXPECT_TRUE(Contains(window, "┌3:150"));
  EXPECT_TRUE(Contains(window, c.text));
  EXPECT_TRUE(Contains(SnapshotRow(r.Snap(0), 25), "3:107"));
  EXPECT_EQ(SnapshotBeeps(r.Snap(0)), 0);
  // From the criteria menu the prompt row is cleared and the cursor hidden.
  const bool fromMenu = c.slot != 5;
  EXPECT_EQ(Contains(SnapshotRow(r.Snap(0), 23), "Prompt of the caller"), !fromMenu);
  EXPECT_EQ(Contains(r.Snap(0), "cursor=hidden"), fromMenu);
  // Escape closes the window only.
  const std::string after = ScreenPart(r.Snap(1));
  EXPECT_FALSE(Contains(after, "3:150"));
  // For the criteria menu this proves a restore, since the same row was blank in the first
  // snapshot; for the grid it was never cleared.
  EXPECT_TRUE(Contains(SnapshotRow(r.Snap(1), 23), "Prompt of the caller"));
  EXPECT_FALSE(r.escapeAfter);
  EXPECT_FALSE(r.mainAfter);
  EXPECT_EQ(r.slotAfter, c.slot);
  EXPECT_EQ(r.mapAfter, 4);
  EXPECT_FALSE(r.shadowAfter);
}

INSTANTIATE_TEST_SUITE_P(Callers, ShowReviewEmpty,
                         ::testing::Values(EmptyCase{"FromTheCriteriaMenu", 8, "3:194"},
                                           EmptyCase{"FromTheGrid", 5, "3:195"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ShowReview, ListsTheLinesInOrderAndPrintsThemUnderTheTablesName) {
  // P prints and leaves the window open; Escape then closes it, and the script runs out in the
  // last wait of Run.
  ReviewRig r("<snap>P<Esc>");
  r.review.inSelectionGuide = true;
  r.review.SetLine(1, "Package....... TO-92 ");
  r.review.SetLine(2, "Vceo (V)...... 40 ");
  EXPECT_EQ(r.Run(5), kScriptExhaustedExitCode);
  // The window's position is not fixed by this test. It looks for the row of each line and then
  // asks only that the second follows directly below the first.
  int first = 0, second = 0;
  for (int row = 1; row <= 24; ++row) {
    if (Contains(SnapshotRow(r.Snap(0), row), "Package....... TO-92")) first = row;
    if (Contains(SnapshotRow(r.Snap(0), row), "Vceo (V)...... 40")) second = row;
  }
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_FALSE(Contains(ScreenPart(r.Snap(0)), "3:195"));
  EXPECT_EQ(r.rig.platform.PrinterBytes(),
            std::string("\r\nReview Information for ") + kTitle +
                "\r\n\r\nPackage....... TO-92 \r\nVceo (V)...... 40 \r\n\f");
}

TEST(ShowReview, MoreLinesThanAPageScrollAndMainLeavesEverything) {
  // The second snapshot follows End, which scrolls to the last lines; M then closes the review and
  // sets returnToMain without setting escape.
  ReviewRig r("<snap><End><snap>M");
  r.review.inSelectionGuide = true;
  for (int k = 1; k <= 20; ++k) r.review.SetLine(k, "Criterion " + std::to_string(k) + " ");
  EXPECT_EQ(r.Run(8), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(SnapshotRow(r.Snap(0), 25), "3:120"));
  // The space after the number matters: without it, Criterion 1 would also match Criterion 10 to
  // 19.
  EXPECT_TRUE(Contains(ScreenPart(r.Snap(0)), "Criterion 1 "));
  EXPECT_FALSE(Contains(ScreenPart(r.Snap(0)), "Criterion 20 "));
  EXPECT_TRUE(Contains(ScreenPart(r.Snap(1)), "Criterion 20 "));
  EXPECT_TRUE(r.mainAfter);
  EXPECT_FALSE(r.escapeAfter);
}

}  // namespace
}  // namespace orvelt
