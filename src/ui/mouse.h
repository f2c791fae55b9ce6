// The optional mouse driver: a pointer that is hidden around screen
// writes, clicks seen at the position where the button went down, and the
// click zone maps that make row 25 clickable.
#pragma once

#include <cstdint>

namespace orvelt {

class Ui;

class Mouse {
 public:
  static constexpr int kZoneMaps = 9;

  explicit Mouse(Ui& ui) : ui_(ui) {}
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  void MouseInit();
  void MouseShow();
  // Hides at most once: the first show after any number of hides shows.
  void MouseHide();
  // Buttons (bit 0 left, bit 1 right); column and row in cells from 1.
  // Without a driver: 0, and the variables stay as they are.
  std::uint16_t MouseRead(int& column, int& row);
  void MouseWaitRelease();
  bool PollMouseClick();
  // Applies the zone of row 25 under the last click; key becomes 32 or
  // the zone's key.
  bool ClickZoneHit(std::uint8_t& key);

  bool Present() const { return present_; }
  bool PointerHidden() const { return hidden_; }
  int Column() const { return column_; }
  int Row() const { return row_; }
  // Tests and the grid set where the last click was.
  void SetPosition(int column, int row) {
    column_ = column;
    row_ = row;
  }

 private:
  Ui& ui_;
  bool present_ = false;
  bool hidden_ = true;
  int column_ = 1;
  int row_ = 1;
};

}  // namespace orvelt
