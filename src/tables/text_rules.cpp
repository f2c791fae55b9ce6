/*
 * Shapes number texts for display, by characters alone: decimals are completed or cut, and spaces
 * line the points up.
 */
#include "tables/text_rules.h"

namespace orvelt {

bool IsNumberChar(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '+' || ch == ',' || ch == '-' || ch == '.';
}

CountedString PriceText(const CountedString& text, bool headerListMode) {
  CountedString s = text;
  if (!s.empty()) {
    if (s.find('.') == CountedString::npos) table_text::Append(s, ".");
    const std::size_t p = s.find('.') + 1;  // 1-based
    // p is also the 0-based index of the first decimal: "1.250" is cut to "1.25", "1.255" stays,
    // and "3" has become "3." and is filled to "3.00".
    if (s.size() >= p + 3 && s[p + 2] == '0') {
      s.resize(p + 2);
    } else {
      while (s.size() < p + 2 && s.size() < kMaxTextLength) s.push_back('0');
    }
  }
  if (!headerListMode) {
    const std::size_t dot = s.find('.');
    if (dot == 2)
      s = Join(" ", s);
    else if (dot == 1)
      s = Join("  ", s);
  }
  return s;
}

CountedString LeadingZero(const CountedString& text) {
  if (!text.empty() && text[0] == '.') return Join("0", text);
  CountedString s = text;
  const std::size_t dot = s.find('.');
  // Overwriting the space keeps the width, so " .5" becomes "0.5"; only a text that begins with
  // the point grows.
  if (dot != CountedString::npos && dot > 0 && s[dot - 1] == ' ') s[dot - 1] = '0';
  return s;
}

CountedString AlignDecimal(const CountedString& text, int integerWidth, int totalWidth) {
  CountedString s = text.substr(0, kMaxTextLength);
  const std::size_t dot = s.find('.');
  // Without a point the whole text counts as integer part: "12" with widths 4 and 7 gets two
  // spaces in front and three behind.
  int before = static_cast<int>(dot == CountedString::npos ? s.size() : dot);
  while (before < integerWidth && s.size() < kMaxTextLength) {
    s.insert(s.begin(), ' ');
    ++before;
  }
  while (static_cast<int>(s.size()) < totalWidth && s.size() < kMaxTextLength) s.push_back(' ');
  return s;
}

namespace table_text {

void PadVisible(CountedString& text, std::size_t target, char ch) {
  // Colour codes use up stored length but not visible length, so the two limits are checked
  // separately.
  std::size_t visible = VisibleLength(text);
  while (visible < target && text.size() < kMaxTextLength) {
    text.push_back(ch);
    ++visible;
  }
}

void Append(CountedString& text, const CountedString& tail) { text = Join(text, tail); }

}  // namespace table_text
}  // namespace orvelt
