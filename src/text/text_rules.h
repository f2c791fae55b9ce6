// The rules for stored texts that the compiler, the engine, the screens and
// the front ends must all follow the same way: the order texts are sorted
// and searched in, the colour codes inside texts, and trimming. Texts are
// code page 437 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelt {

// The order of every stored list: case-insensitive for a..z only, bytes
// compared unsigned. On a common prefix the lengths decide; reversed puts
// the longer text first (the order of competitor numbers). Inline: the
// lookup's ordered searches compare with nothing else.
inline int CompareTexts(std::string_view a, std::string_view b, bool reversed = false) {
  const std::size_t m = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (a[i] == b[i]) continue;  // most characters agree: no case folding for them
    const auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    const int ca = upper(static_cast<unsigned char>(a[i]));
    const int cb = upper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  const int la = static_cast<int>(a.size());
  const int lb = static_cast<int>(b.size());
  return reversed ? lb - la : la - lb;
}

// Bytes inside a displayed text that change the foreground and take no cell.
inline constexpr bool IsColourCode(unsigned char b) {
  return b == 2 || b == 3 || b == 4 || b == 5 || b == 6 || b == 8;
}
// Length without the colour codes.
std::size_t VisibleLength(std::string_view text);

// Spaces (only ' ') taken off both ends, or the end.
std::string_view TrimmedSpaces(std::string_view text);
inline std::string TrimSpaces(std::string_view text) { return std::string(TrimmedSpaces(text)); }
std::string TrimTrailingSpaces(std::string_view text);

}  // namespace orvelt
