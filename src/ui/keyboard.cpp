/*
 * Turns key presses and mouse clicks into one stream of Key values and sets the flags that screens
 * read afterwards. WaitKeyOrClick blocks until a key is queued or a click is seen. ReadCommandKey
 * wraps it with the M and P hotkeys, WaitForKey with the hotkeys suppressed. The flags live in the
 * shared UiState, so a caller must test them before the next read clears them.
 */
#include "ui/keyboard.h"

#include "ui/ui.h"

namespace orvelt {

namespace {
std::uint8_t UpperCase(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 32) : b;
}
}  // namespace

void Keyboard::Start() {
  readIndex_ = 0;
  writeIndex_ = 0;
  UiState& s = ui_.state;
  s.escape = s.returnToMain = s.mouseClicked = s.hotkeysSuppressed = false;
  s.listPrintRequest = s.pagePrintRequest = s.listLoopActive = s.headerListMode = false;
}

void Keyboard::Queue(std::uint8_t b) {
  // Equal indices mean empty, so one slot stays unused: 32 slots hold at most 31 bytes.
  std::uint8_t next = static_cast<std::uint8_t>((writeIndex_ + 1) % kQueueBytes);
  if (next == readIndex_) return;  // full: the byte is dropped, not overwritten
  queue_[writeIndex_] = b;
  writeIndex_ = next;
}

std::uint8_t Keyboard::Dequeue() {
  if (QueueEmpty()) return 0;
  std::uint8_t b = queue_[readIndex_];
  readIndex_ = static_cast<std::uint8_t>((readIndex_ + 1) % kQueueBytes);
  return b;
}

void Keyboard::ResetKeyFlags() {
  UiState& s = ui_.state;
  s.escape = false;
  s.returnToMain = false;
  s.listPrintRequest = false;
  s.pagePrintRequest = false;
}

void Keyboard::EnablePrintKey() {
  ui_.state.printKeyEnabled = true;
  ui_.state.listPrintRequest = false;
}

Key Keyboard::WaitKeyOrClick() {
  Platform& p = ui_.platform;
  Screen& screen = ui_.screen;
  UiState& s = ui_.state;
  int column = screen.CursorColumn();
  int row = screen.CursorRow();
  s.mouseClicked = false;
  Key key;
  while (QueueEmpty() && !s.mouseClicked) {
    if (screen.CursorShown()) screen.MoveCursor(column, row);
    p.Flush();
    p.WaitForInput();
    if (p.KeyWaiting()) {
      std::uint8_t b = p.ReadKey();
      if (b == 0) {
        std::uint8_t scan = p.ReadKey();
        // The 0 marks an extended key and must go in ahead of its scan code, since the dequeue
        // below reads them as a pair.
        Queue(0);
        Queue(UpperCase(scan));
      } else {
        Queue(UpperCase(b));
      }
    }
    if (ui_.mouse.Present() && ui_.mouse.PollMouseClick()) s.mouseClicked = true;
  }
  if (!s.mouseClicked) {
    std::uint8_t b = Dequeue();
    if (b == 0) {
      key.extended = true;
      key.code = Dequeue();
    } else {
      key.code = b;
    }
    return key;
  }
  // A right click is the Escape key; a key queued meanwhile waits.
  if (s.escape) {
    key.code = kKeyEscape;
    s.mouseClicked = false;
  } else {
    key.code = kKeySpace;
  }
  return key;
}

Key Keyboard::ReadCommandKey() {
  ResetKeyFlags();
  Key key = WaitKeyOrClick();
  UiState& s = ui_.state;
  s.escape = key.code == kKeyEscape;
  // Extended keys are kept out because Right (77) and Down (80) have the same bytes as M and P; a
  // click runs its hotkey through ClickZoneHit instead.
  if (!s.hotkeysSuppressed && !key.extended && !s.mouseClicked) HandleHotkey(key.code);
  return key;
}

void Keyboard::HandleHotkey(std::uint8_t key) {
  UiState& s = ui_.state;
  if (key == 'M') {
    s.returnToMain = true;
    ui_.screen.SetDepth(1);
  } else if (key == 'P' && s.printKeyEnabled) {
    // A list loop or header list gets a request flag to act on; only outside both is the screen
    // printed at once.
    if (s.listLoopActive) {
      s.listPrintRequest = true;
    } else if (s.headerListMode) {
      s.pagePrintRequest = true;
    } else if (ui_.hooks.printScreen) {
      ui_.hooks.printScreen();
    }
  }
}

std::uint8_t Keyboard::WaitForKey(bool allowMouse) {
  UiState& s = ui_.state;
  std::uint8_t savedMap = s.clickZoneMap;
  s.clickZoneMap = 5;
  s.hotkeysSuppressed = true;
  ResetKeyFlags();
  std::uint8_t key = WaitKeyOrClick().code;
  if (s.mouseClicked && allowMouse) {
    ui_.windows.ClickHitTest(key);
    if (s.escape) key = kKeyEscape;
  }
  s.hotkeysSuppressed = false;
  // The flag is cleared, so callers learn of Escape from the returned key alone.
  s.escape = false;
  s.clickZoneMap = savedMap;
  return key;
}

bool Keyboard::NotCancelled() const { return !(ui_.state.escape || ui_.state.returnToMain); }

}  // namespace orvelt
