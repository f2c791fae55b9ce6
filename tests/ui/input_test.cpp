// Mouse, click zones and the keyboard.
#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

class InputTest : public UiTest {};

struct ZoneCase {
  int map, column, row;
  bool hit;
  std::uint8_t key;
  bool escape, returnToMain;
};

// A zone is found from the map, the column and row 25, and the key comes back through the
// reference. On row 25 a miss still reports a key: with map 5, column 4 gives a hit with Escape
// set, while column 5 gives no hit but a space (32). Zones with a hotkey also act on the state, as
// M does in map 2 but not in map 1.
TEST_F(InputTest, ClickZoneMaps) {
  const ZoneCase cases[] = {
      {5, 5, 25, false, 32, false, false},  // zone 1 of map 5 ends at column 4
      {5, 4, 25, true, 32, true, false},          {5, 1, 25, true, 32, true, false},
      {1, 35, 25, true, 'M', false, false},  // M without hotkey
      {1, 12, 25, true, 'P', false, false},       {1, 1, 25, true, 'E', false, false},
      {1, 44, 25, false, 32, false, false},  // within column 45 but past the last zone
      {2, 10, 25, true, 'M', false, true},   // M with hotkey
      {8, 29, 25, false, 32, false, false},  // within 30, beyond the last zone
      {8, 28, 25, true, kKeyEnter, false, false}, {6, 11, 25, true, kKeyEnter, false, false},
      {6, 12, 25, false, 32, false, false},       {4, 33, 25, true, 'R', false, false},
      {4, 34, 25, true, 'S', false, false},       {7, 39, 25, true, 'V', false, false},
      {9, 29, 25, true, 'V', false, false},       {3, 24, 25, true, 'S', false, false},
      {3, 10, 24, false, 0, false, false},  // row 24 never hits
      {0, 1, 25, false, 0, false, false},   // map 0: row 25 not clickable
  };
  for (const auto& c : cases) {
    Boot("", true);
    state().clickZoneMap = static_cast<std::uint8_t>(c.map);
    ui().mouse.SetPosition(c.column, c.row);
    std::uint8_t key = 0;
    bool hit = ui().mouse.ClickZoneHit(key);
    EXPECT_EQ(hit, c.hit) << "map " << c.map << " column " << c.column;
    // A miss away from row 25 promises nothing about the key, so the 0 in the row 24 case is not
    // compared.
    if (c.hit || c.row == 25) {
      EXPECT_EQ(key, c.key) << "map " << c.map << " column " << c.column;
    }
    EXPECT_EQ(state().escape, c.escape) << "map " << c.map << " column " << c.column;
    EXPECT_EQ(state().returnToMain, c.returnToMain) << "map " << c.map << " column " << c.column;
  }
}

// The zone itself runs the print hook when it carries the hotkey, and still hands 'P' to the
// caller. In map 4 the same column gives 'P' without printing, so the count stays at 1.
TEST_F(InputTest, PrintZoneWithHotkeyPrintsTheScreen) {
  Boot("", true);
  int prints = 0;
  ui().hooks.printScreen = [&] { ++prints; };
  state().clickZoneMap = 2;
  ui().mouse.SetPosition(16, 25);
  std::uint8_t key = 0;
  EXPECT_TRUE(ui().mouse.ClickZoneHit(key));
  EXPECT_EQ(key, 'P');
  EXPECT_EQ(prints, 1);
  state().clickZoneMap = 4;  // P without hotkey
  EXPECT_TRUE(ui().mouse.ClickZoneHit(key));
  EXPECT_EQ(prints, 1);
}

// Press and release are put in different places on purpose: the position must stay that of the
// press, because callers use it to find what was clicked.
TEST_F(InputTest, ClickIsReportedWhereTheButtonWentDown) {
  Boot("<press:12,7><release:40,20>", true);
  Key key = ui().keyboard.ReadCommandKey();
  EXPECT_EQ(key.code, kKeySpace);
  EXPECT_TRUE(state().mouseClicked);
  EXPECT_EQ(ui().mouse.Column(), 12);
  EXPECT_EQ(ui().mouse.Row(), 7);
}

// Showing is a plain on/off state and not a counter: after two hides a single show is enough.
TEST_F(InputTest, MouseShowAndHideDoNotNest) {
  Boot("", true);
  ui().mouse.MouseShow();
  ui().mouse.MouseHide();
  ui().mouse.MouseHide();
  EXPECT_FALSE(platform().MouseShown());
  ui().mouse.MouseShow();
  EXPECT_TRUE(platform().MouseShown());
  EXPECT_FALSE(ui().mouse.PointerHidden());
}

TEST_F(InputTest, WithoutADriverTheMouseDoesNothing) {
  // Without a driver the scripted click is passed over, and the first key read is the x behind it.
  // The 77 is a marker that shows MouseRead leaves the column alone when it returns 0.
  Boot("<click:5,5>x", false);
  int column = 77, row = 77;
  EXPECT_EQ(ui().mouse.MouseRead(column, row), 0);
  EXPECT_EQ(column, 77);
  EXPECT_FALSE(ui().mouse.PollMouseClick());
  ui().mouse.MouseShow();
  EXPECT_FALSE(platform().MouseShown());
  Key key = ui().keyboard.ReadCommandKey();
  EXPECT_EQ(key.code, 'X');
  EXPECT_FALSE(state().mouseClicked);
}

struct ReadCase {
  const char* name;
  const char* keys;
  bool mouse;
  std::uint8_t code;
  bool extended, escape, returnToMain, clicked, notCancelled;
  int depth;  // ScreenStack depth afterwards (it starts at 3)
};

// 77 and 80 are also the ASCII codes of 'M' and 'P', so Right and Down would set off the hotkeys
// if the extended flag were not looked at first. Mouse buttons arrive as keys: left, or both
// together, as Space with mouseClicked set, and right as Escape.
TEST_F(InputTest, ReadCommandKey) {
  const ReadCase cases[] = {
      {"lower-case m is the M hotkey", "m", false, 'M', false, false, true, false, false, 1},
      {"Right is 77 extended, no hotkey", "<Right>", false, kScanRight, true, false, false, false,
       true, 3},
      {"Down is 80 extended, no print", "<Down>", false, kScanDown, true, false, false, false, true,
       3},
      {"Escape", "<Esc>", false, kKeyEscape, false, true, false, false, false, 3},
      {"right click is Escape", "<rclick:10,10>", true, kKeyEscape, false, true, false, false,
       false, 3},
      {"left click is Space", "<click:10,10>", true, kKeySpace, false, false, false, true, true, 3},
      {"both buttons are a left click", "<bclick:10,10>", true, kKeySpace, false, false, false,
       true, true, 3},
      {"letters are upper-cased", "q", false, 'Q', false, false, false, false, true, 3},
      {"Enter", "<Enter>", false, kKeyEnter, false, false, false, false, true, 3},
  };
  for (const auto& c : cases) {
    Boot(c.keys, c.mouse);
    // A depth of 3 makes the unwinding visible: the M hotkey brings it down to 1, while Escape
    // only sets its flag and leaves the depth to the caller.
    screen().SetDepth(3);
    Key key = ui().keyboard.ReadCommandKey();
    EXPECT_EQ(key.code, c.code) << c.name;
    EXPECT_EQ(key.extended, c.extended) << c.name;
    EXPECT_EQ(state().escape, c.escape) << c.name;
    EXPECT_EQ(state().returnToMain, c.returnToMain) << c.name;
    EXPECT_EQ(state().mouseClicked, c.clicked) << c.name;
    EXPECT_EQ(ui().keyboard.NotCancelled(), c.notCancelled) << c.name;
    EXPECT_EQ(screen().Depth(), c.depth) << c.name;
    EXPECT_EQ(Beeps(), 0) << c.name;
  }
}

TEST_F(InputTest, ExtendedKeysComeWithTheirScanCode) {
  Boot("<F1><PgDn>");
  Key key = ui().keyboard.ReadCommandKey();
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(key.code, kScanF1);
  key = ui().keyboard.ReadCommandKey();
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(key.code, kScanPgDn);
}

// One key has three possible effects, chosen by state: print at once, ask the list loop to print,
// or ask for a page print. The two requests are only flags, so the hook must not run for them. 'P'
// is returned in each case, even with printing disabled.
TEST_F(InputTest, PrintHotkey) {
  struct Case {
    const char* name;
    bool enabled, listLoop, header;
    int screenPrints;
    bool listRequest, pageRequest;
  };
  const Case cases[] = {
      {"prints the screen", true, false, false, 1, false, false},
      {"disabled: nothing", false, false, false, 0, false, false},
      {"list loop: list print request", true, true, false, 0, true, false},
      {"header list: page print request", true, false, true, 0, false, true},
  };
  for (const auto& c : cases) {
    Boot("p");
    int prints = 0;
    ui().hooks.printScreen = [&] { ++prints; };
    state().printKeyEnabled = c.enabled;
    state().listLoopActive = c.listLoop;
    state().headerListMode = c.header;
    Key key = ui().keyboard.ReadCommandKey();
    EXPECT_EQ(key.code, 'P') << c.name;
    EXPECT_EQ(prints, c.screenPrints) << c.name;
    EXPECT_EQ(state().listPrintRequest, c.listRequest) << c.name;
    EXPECT_EQ(state().pagePrintRequest, c.pageRequest) << c.name;
  }
}

// The second half sets both flags by hand before reading a plain x. The read clears them, so a
// caller must look at the flags before it reads the next key.
TEST_F(InputTest, HotkeysSuppressedAndFlagsDescribeTheLastReadOnly) {
  Boot("mx");
  state().hotkeysSuppressed = true;
  ui().keyboard.ReadCommandKey();
  EXPECT_FALSE(state().returnToMain);
  state().hotkeysSuppressed = false;
  state().returnToMain = true;
  state().escape = true;
  ui().keyboard.ReadCommandKey();
  EXPECT_FALSE(state().returnToMain);
  EXPECT_FALSE(state().escape);
}

// WaitForKey returns only a code, with no extended flag, so F1 comes back as 59, which is also the
// code of ';'. Escape is told by the code alone: the escape flag stays false even when kKeyEscape
// is returned, and M neither sets returnToMain nor changes the depth.
TEST_F(InputTest, WaitForKey) {
  struct Case {
    const char* name;
    const char* keys;
    bool mouse, allowMouse;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"F1 is its bare scan code", "<F1>", false, false, 59},
      {"M is no hotkey here", "m", false, false, 'M'},
      {"click on the Escape zone", "<click:3,25>", true, true, kKeyEscape},
      {"click beyond the Escape zone", "<click:5,25>", true, true, kKeySpace},
      {"click without hit test", "<click:3,25>", true, false, kKeySpace},
      {"right click", "<rclick:40,10>", true, true, kKeyEscape},
  };
  for (const auto& c : cases) {
    Boot(c.keys, c.mouse);
    screen().SetDepth(2);
    // Map 3 stands for whatever the caller had set, and must still be there afterwards. Whether a
    // click counts as Escape depends on its column: 3 does and 5 does not, and without allowMouse
    // column 3 is a Space too.
    state().clickZoneMap = 3;
    EXPECT_EQ(ui().keyboard.WaitForKey(c.allowMouse), c.expected) << c.name;
    EXPECT_EQ(state().clickZoneMap, 3) << c.name;
    EXPECT_FALSE(state().escape) << c.name;
    EXPECT_FALSE(state().returnToMain) << c.name;
    EXPECT_EQ(screen().Depth(), 2) << c.name;
    EXPECT_EQ(Beeps(), 0) << c.name;
  }
}

// Each read takes one key from the queue and leaves the rest.
TEST_F(InputTest, AKeyTypedMeanwhileWaitsForTheNextRead) {
  Boot("ab");
  EXPECT_EQ(ui().keyboard.ReadCommandKey().code, 'A');
  EXPECT_EQ(ui().keyboard.ReadCommandKey().code, 'B');
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

// A keyboard that delivers raw bytes the key script cannot spell.
class RawKeysPlatform : public HeadlessPlatform {
 public:
  RawKeysPlatform(std::initializer_list<std::uint8_t> bytes)
      : HeadlessPlatform(HeadlessOptions{}), bytes_(bytes) {}
  // Returns at once, since the bytes are all there from the start.
  void WaitForInput() override {}
  bool KeyWaiting() override { return next_ < bytes_.size(); }
  // Reading past the last byte throws std::out_of_range through at(), so a read too many ends the
  // test instead of giving a made-up key.
  std::uint8_t ReadKey() override { return bytes_.at(next_++); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

TEST(KeyQueueTest, ScanCodesAreUpperCasedToo) {
  // A 0 byte announces an extended key whose scan code follows, so these five bytes make three
  // keys. 0x73 lies in the range a..z and is folded to 0x53 like a letter; 0x48 lies outside it
  // and stays as it is.
  RawKeysPlatform platform{0, 0x73, 'z', 0, 0x48};
  Fatal fatal(platform);
  UserSettings settings;
  FakeTexts texts;
  // Built by hand and not through Boot, so that it runs on the raw-byte platform. The objects
  // passed in are declared before it and are therefore destroyed after it.
  Ui ui(platform, fatal, settings, texts);
  ui.mouse.MouseInit();
  ui.keyboard.Start();
  Key key = ui.keyboard.ReadCommandKey();
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(key.code, 0x53);
  key = ui.keyboard.ReadCommandKey();
  EXPECT_FALSE(key.extended);
  EXPECT_EQ(key.code, 'Z');
  key = ui.keyboard.ReadCommandKey();
  EXPECT_TRUE(key.extended);
  EXPECT_EQ(key.code, kScanUp);
}

}  // namespace
}  // namespace orvelt::testing
