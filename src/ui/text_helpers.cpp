/*
 * Cuts, trims and pads counted strings by returning new ones, so the caller's text stays as it
 * was.
 */
#include "ui/text_helpers.h"

#include "ui/colours.h"

namespace orvelt {

CountedString CutAtCaret(const CountedString& text) {
  auto caret = text.find('^');
  return caret == CountedString::npos ? text : text.substr(0, caret);
}

CountedString TrimLeadingSpaces(const CountedString& text) {
  if (text.empty()) return text;
  auto first = text.find_first_not_of(' ');
  if (first == CountedString::npos) return " ";
  return text.substr(first);
}

CountedString PadText(const CountedString& text, std::size_t width) {
  // The added space shifts the text by one, so its first character is at index 1.
  CountedString s = Join(" ", CutAtCaret(text));
  // A counted string cannot pass 255 characters, whatever width is asked.
  while (s.size() < width && s.size() < kMaxTextLength) s.push_back(' ');
  return s;
}

}  // namespace orvelt
