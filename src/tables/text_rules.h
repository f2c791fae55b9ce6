// Text rules of the table layer that need no table: ordering of texts,
// number characters, price and leading-zero forms, decimal alignment.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/counted_string.h"

namespace orvelt {

// Case-insensitive for a..z only. On a common prefix the lengths decide;
// reversed puts the longer text first (the order of competitor numbers).
// Inline: the lookup's ordered searches compare with nothing else.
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
bool IsNumberChar(char ch);
// Two decimals (a third kept unless it is 0); outside the device page a
// point at position 2 or 3 is lined up with two or one spaces in front.
CountedString PriceText(const CountedString& text, bool headerListMode);
CountedString LeadingZero(const CountedString& text);
// Spaces in front until integerWidth characters stand before the point,
// then spaces behind up to totalWidth.
CountedString AlignDecimal(const CountedString& text, int integerWidth, int totalWidth);

namespace table_text {
// Local forms of the screen's text helpers (colour codes take no cell).
bool IsColourCode(unsigned char ch);
std::size_t VisibleLength(const CountedString& text);
CountedString TrimSpaces(const CountedString& text);
CountedString TrimTrailingSpaces(const CountedString& text);
// Appends ch while the visible length is below target; never past 255.
void PadVisible(CountedString& text, std::size_t target, char ch = ' ');
void Append(CountedString& text, const CountedString& tail);
}  // namespace table_text

}  // namespace orvelt
