/*
 * Turns the platform's pointer state into text cells, and a click on the bottom row into a key or
 * an escape. A poll stores the cell of the click in column_ and row_ and waits until the button is
 * up. The zone lookup reads that stored cell, so it must come after a poll or a call of
 * SetPosition. Without a driver, reads report no buttons and polls report no click.
 */
#include "ui/mouse.h"

#include <array>

#include "ui/keys.h"
#include "ui/ui.h"

namespace orvelt {

namespace {

// A zone's effect: escape, or a key that may also go through the hotkeys.
struct Zone {
  std::uint8_t nextColumn;  // column where the following zone begins
  bool escape;
  std::uint8_t key;
  bool hotkey;
};

struct ZoneMap {
  std::uint8_t lastActiveColumn;
  std::uint8_t count;
  std::array<Zone, 5> zones;
};

constexpr Zone Esc(std::uint8_t next) { return {next, true, kKeySpace, false}; }
constexpr Zone KeyZone(std::uint8_t next, std::uint8_t key, bool hotkey = false) {
  return {next, false, key, hotkey};
}

constexpr std::array<ZoneMap, Mouse::kZoneMaps> kZoneMapTable{{
    {45, 4, {KeyZone(10, 'E'), KeyZone(19, 'P', true), KeyZone(32, 'U'), KeyZone(44, 'M')}},
    {23, 3, {Esc(7), KeyZone(15, 'M', true), KeyZone(22, 'P', true)}},
    {43, 4, {Esc(7), KeyZone(15, 'M', true), KeyZone(24, 'P', true), KeyZone(42, 'S')}},
    {43, 5, {Esc(7), KeyZone(15, 'M', true), KeyZone(24, 'P'), KeyZone(34, 'R'), KeyZone(42, 'S')}},
    {6, 1, {Esc(5)}},
    {13, 2, {Esc(7), KeyZone(12, kKeyEnter)}},
    {41,
     5,
     {Esc(7), KeyZone(15, 'M', true), KeyZone(24, 'P', true), KeyZone(34, 'R'), KeyZone(40, 'V')}},
    {30, 2, {Esc(7), KeyZone(29, kKeyEnter)}},
    {31, 4, {Esc(7), KeyZone(15, 'M', true), KeyZone(24, 'P', true), KeyZone(30, 'V')}},
}};

}  // namespace

void Mouse::MouseInit() {
  present_ = ui_.platform.MouseReset();
  hidden_ = true;
}

void Mouse::MouseShow() {
  if (!present_) return;
  hidden_ = false;
  ui_.platform.MouseShow();
}

void Mouse::MouseHide() {
  if (!present_ || hidden_) return;
  hidden_ = true;
  ui_.platform.MouseHide();
}

std::uint16_t Mouse::MouseRead(int& column, int& row) {
  if (!present_) return 0;
  MouseState s = ui_.platform.MouseRead();
  // Cells are 8 units wide and high and count from 1: x = 0 to 7 gives column 1, x = 632 gives
  // column 80.
  column = s.x / 8 + 1;
  row = s.y / 8 + 1;
  return s.buttons;
}

void Mouse::MouseWaitRelease() {
  int column = 0;
  int row = 0;
  // Waits for input between reads instead of spinning on a held button.
  while (MouseRead(column, row) != 0) ui_.platform.WaitForInput();
}

bool Mouse::PollMouseClick() {
  std::uint16_t buttons = MouseRead(column_, row_);
  if (buttons == 0) return false;
  // The wait reads into variables of its own, so dragging before the release does not move the
  // stored click.
  MouseWaitRelease();
  if (buttons == 2) ui_.state.escape = true;
  return true;
}

bool Mouse::ClickZoneHit(std::uint8_t& key) {
  int map = ui_.state.clickZoneMap;
  if (map < 1 || map > kZoneMaps) return false;
  const ZoneMap& m = kZoneMapTable[map - 1];
  if (row_ != kScreenRows || column_ < 1 || column_ > m.lastActiveColumn) return false;
  key = kKeySpace;
  int z = 0;
  while (z < m.count && m.zones[z].nextColumn <= column_) ++z;
  // The active range can reach past the last zone: in map 1, columns 44 and 45 pass the range test
  // but match nothing, and key stays kKeySpace.
  if (z >= m.count) return false;
  const Zone& zone = m.zones[z];
  if (zone.escape) {
    ui_.state.escape = true;
  } else {
    key = zone.key;
    if (zone.hotkey) ui_.keyboard.HandleHotkey(key);
  }
  return true;
}

}  // namespace orvelt
