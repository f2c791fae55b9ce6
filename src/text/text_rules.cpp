/*
 * Measures and trims stored texts byte by byte.
 */
#include "text/text_rules.h"

namespace orvelt {

std::size_t VisibleLength(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += IsColourCode(c) ? 0 : 1;
  return n;
}

std::string_view TrimmedSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An empty or all-space text leaves here, because substr would throw on a start of npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TrimTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace orvelt
