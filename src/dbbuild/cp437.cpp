/*
 * Translates text between UTF-8 with backslash escapes and code page 437 bytes, one character at a
 * time. SourceToCp437 stops at the first thing it cannot convert, while Cp437ToSource has no
 * failure path and escapes the bytes the other direction would not take raw.
 */
#include "dbbuild/cp437.h"

#include <cstdio>

#include "text/cp437.h"

namespace orvelt::dbbuild {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) { return byte == 0 ? 0 : orvelt::Cp437ToUnicode(byte); }

std::optional<std::string> SourceToCp437(std::string_view s, std::string* problem) {
  std::string out;
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      if (i + 1 < s.size() && s[i + 1] == '\\') {
        out += '\\';
        i += 2;
        continue;
      }
      // Exactly two hex digits are read, in either case: \x1b gives 1 * 16 + 11 = 27. This branch
      // can produce any byte, 0x00 included.
      if (i + 3 < s.size() && s[i + 1] == 'x' && HexValue(s[i + 2]) >= 0 &&
          HexValue(s[i + 3]) >= 0) {
        out += static_cast<char>(HexValue(s[i + 2]) * 16 + HexValue(s[i + 3]));
        i += 4;
        continue;
      }
      return fail("a backslash must start \\\\ or \\xNN");
    }
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return fail("a control character (write it as \\xNN)");
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t u = 0;
    // DecodeUtf8 has to move i past the whole sequence, as nothing else on this path advances it.
    if (!DecodeUtf8(s, i, u)) return fail("text that is not UTF-8");
    const int found = UnicodeToCp437(u);
    if (found <= 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the character U+%04X, which code page 437 lacks",
                    static_cast<unsigned>(u));
      return fail(buf);
    }
    out += static_cast<char>(found);
  }
  return out;
}

std::string Cp437ToSource(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      AppendUtf8(out, orvelt::Cp437ToUnicode(b));
    }
  }
  return out;
}

}  // namespace orvelt::dbbuild
