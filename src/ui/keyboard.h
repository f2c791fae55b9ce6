// All keyboard input: the key queue, upper-casing, clicks turned into keys,
// the flags every screen reads after a read, and the M and P hotkeys.
#pragma once

#include <array>
#include <cstdint>

#include "ui/keys.h"

namespace orvelt {

class Ui;

class Keyboard {
 public:
  static constexpr int kQueueBytes = 32;

  explicit Keyboard(Ui& ui) : ui_(ui) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Start step: empty queue, flags off.
  void Start();
  void ResetKeyFlags();
  void EnablePrintKey();
  Key WaitKeyOrClick();
  Key ReadCommandKey();
  void HandleHotkey(std::uint8_t key);
  // Any key; an extended key comes back as its bare scan code.
  std::uint8_t WaitForKey(bool allowMouse);
  bool NotCancelled() const;

 private:
  void Queue(std::uint8_t b);
  bool QueueEmpty() const { return readIndex_ == writeIndex_; }
  std::uint8_t Dequeue();

  Ui& ui_;
  std::array<std::uint8_t, kQueueBytes> queue_{};
  std::uint8_t readIndex_ = 0;
  std::uint8_t writeIndex_ = 0;
};

}  // namespace orvelt
