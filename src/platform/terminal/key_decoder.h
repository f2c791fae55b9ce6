// Turns the bytes a terminal sends into PC keys (one byte, or 0 and a scan
// code) and mouse button events (xterm SGR reporting).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvelt {

struct TerminalEvent {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  std::vector<std::uint8_t> bytes;  // key: 1 byte, or 0 and the scan code
  std::uint16_t buttons = 0;        // mouse: the buttons down after the event
  int x = 0;                        // mouse: terminal column and row, from 1
  int y = 0;

  bool operator==(const TerminalEvent&) const = default;
};

class KeyDecoder {
 public:
  // Appends the bytes and returns every event they complete; an incomplete
  // escape sequence waits for more bytes or for TimeOut.
  std::vector<TerminalEvent> Feed(std::string_view bytes);
  // No more bytes came in time: a lone ESC is the Escape key.
  std::vector<TerminalEvent> TimeOut();
  bool Pending() const { return !buffer_.empty(); }

 private:
  enum class Parse { kDone, kIncomplete, kUnknown };
  Parse ParseOne(std::size_t& used, std::vector<TerminalEvent>& out);
  Parse ParseEscape(std::size_t& used, std::vector<TerminalEvent>& out);

  std::string buffer_;
  std::uint16_t buttons_ = 0;
};

}  // namespace orvelt
