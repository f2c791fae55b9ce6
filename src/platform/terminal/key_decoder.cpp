#include "platform/terminal/key_decoder.h"

#include <cctype>

#include "text/cp437.h"

namespace orvelt {

namespace {

constexpr std::uint8_t kEsc = 27;

TerminalEvent Key(std::uint8_t c) { return TerminalEvent{TerminalEvent::Kind::kKey, {c}}; }

TerminalEvent Extended(std::uint8_t scan) {
  return TerminalEvent{TerminalEvent::Kind::kKey, {0, scan}};
}

// Final letter of CSI or SS3 sequences without a number.
int ScanForLetter(char c) {
  switch (c) {
    case 'A':
      return 72;  // Up
    case 'B':
      return 80;  // Down
    case 'C':
      return 77;  // Right
    case 'D':
      return 75;  // Left
    case 'H':
      return 71;  // Home
    case 'F':
      return 79;  // End
    case 'P':
      return 59;  // F1
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;  // F4
    default:
      return -1;
  }
}

// CSI number ~ sequences.
int ScanForTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;  // Home
    case 2:
      return 82;  // Ins
    case 3:
      return 83;  // Del
    case 4:
    case 8:
      return 79;  // End
    case 5:
      return 73;  // PgUp
    case 6:
      return 81;  // PgDn
    case 11:
      return 59;  // F1..F5
    case 12:
      return 60;
    case 13:
      return 61;
    case 14:
      return 62;
    case 15:
      return 63;
    case 17:
      return 64;  // F6..F10
    case 18:
      return 65;
    case 19:
      return 66;
    case 20:
      return 67;
    case 21:
      return 68;
    default:
      return -1;
  }
}

}  // namespace

std::vector<TerminalEvent> KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<TerminalEvent> out;
  while (!buffer_.empty()) {
    std::size_t used = 0;
    Parse result = ParseOne(used, out);
    if (result == Parse::kIncomplete) break;
    buffer_.erase(0, used);
  }
  return out;
}

std::vector<TerminalEvent> KeyDecoder::TimeOut() {
  std::vector<TerminalEvent> out;
  if (buffer_.empty()) return out;
  if (static_cast<std::uint8_t>(buffer_[0]) == kEsc) {
    out.push_back(Key(kEsc));
    buffer_.erase(0, 1);
  } else {
    buffer_.erase(0, 1);  // a cut-off UTF-8 character
  }
  std::vector<TerminalEvent> rest = Feed("");
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

KeyDecoder::Parse KeyDecoder::ParseOne(std::size_t& used, std::vector<TerminalEvent>& out) {
  std::uint8_t c = static_cast<std::uint8_t>(buffer_[0]);
  if (c == kEsc) return ParseEscape(used, out);
  used = 1;
  if (c == '\r' || c == '\n') {
    out.push_back(Key(13));
  } else if (c == 127 || c == 8) {
    out.push_back(Key(8));
  } else if (c < 0x80) {
    out.push_back(Key(c));
  } else {
    std::size_t pos = 0;
    char32_t u = 0;
    int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (buffer_.size() < static_cast<std::size_t>(need)) return Parse::kIncomplete;
    if (DecodeUtf8(buffer_, pos, u)) {
      used = pos;
      int code = UnicodeToCp437(u);
      if (code > 0) out.push_back(Key(static_cast<std::uint8_t>(code)));
    }
    // Characters the PC cannot type are dropped.
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(std::size_t& used, std::vector<TerminalEvent>& out) {
  if (buffer_.size() < 2) return Parse::kIncomplete;
  char introducer = buffer_[1];
  if (introducer == 'O') {
    if (buffer_.size() < 3) return Parse::kIncomplete;
    used = 3;
    int scan = ScanForLetter(buffer_[2]);
    if (scan >= 0) out.push_back(Extended(static_cast<std::uint8_t>(scan)));
    return Parse::kDone;
  }
  if (introducer != '[') {
    // ESC followed by another key: Escape, then that key on its own.
    used = 1;
    out.push_back(Key(kEsc));
    return Parse::kDone;
  }
  if (buffer_.size() < 3) return Parse::kIncomplete;
  if (buffer_[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (buffer_.size() < 4) return Parse::kIncomplete;
    used = 4;
    char f = buffer_[3];
    if (f >= 'A' && f <= 'E') out.push_back(Extended(static_cast<std::uint8_t>(59 + (f - 'A'))));
    return Parse::kDone;
  }
  // CSI: parameter bytes 0x20..0x3F, then a final byte.
  constexpr std::size_t kLongestSequence = 64;
  std::size_t end = 2;
  while (end < buffer_.size()) {
    unsigned char b = static_cast<unsigned char>(buffer_[end]);
    if (b < 0x20 || b > 0x3F) break;
    ++end;
  }
  if (end >= buffer_.size()) {
    if (end < kLongestSequence) return Parse::kIncomplete;
    used = end;  // garbage that never ends: drop it
    return Parse::kDone;
  }
  unsigned char finalByte = static_cast<unsigned char>(buffer_[end]);
  if (finalByte < 0x40 || finalByte > 0x7E) {
    used = end;
    return Parse::kDone;
  }
  used = end + 1;
  std::string params = buffer_.substr(2, end - 2);
  char final = buffer_[end];
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
    // SGR mouse: button ; x ; y, M for a press, m for a release.
    int values[3] = {0, 0, 0};
    int index = 0;
    for (std::size_t i = 1; i < params.size() && index < 3; ++i) {
      if (params[i] == ';') {
        ++index;
      } else if (std::isdigit(static_cast<unsigned char>(params[i]))) {
        values[index] = values[index] * 10 + (params[i] - '0');
      }
    }
    int code = values[0];
    if (code & 64) {
      // The wheel scrolls as the arrow keys do; shift, meta and control
      // (4, 8, 16) do not change that, sideways scrolling is dropped.
      const int wheel = code & ~28;
      if (final == 'M' && wheel == 64) out.push_back(Extended(72));
      if (final == 'M' && wheel == 65) out.push_back(Extended(80));
      return Parse::kDone;
    }
    if (code & 32) return Parse::kDone;  // motion
    int button = code & 3;
    std::uint16_t bit = button == 0 ? 1 : button == 2 ? 2 : button == 1 ? 4 : 0;
    if (final == 'M') {
      buttons_ |= bit;
    } else {
      buttons_ &= static_cast<std::uint16_t>(~bit);
    }
    out.push_back(TerminalEvent{TerminalEvent::Kind::kMouse, {}, buttons_, values[1], values[2]});
    return Parse::kDone;
  }
  int number = 0;
  for (char p : params) {
    if (p == ';') break;  // modifiers after the first parameter are ignored
    if (std::isdigit(static_cast<unsigned char>(p))) number = number * 10 + (p - '0');
  }
  int scan = final == '~' ? ScanForTilde(number) : ScanForLetter(final);
  if (scan >= 0) out.push_back(Extended(static_cast<std::uint8_t>(scan)));
  return Parse::kDone;
}

}  // namespace orvelt
