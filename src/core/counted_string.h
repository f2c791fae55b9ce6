// Texts of the system: 0 to 255 single-byte characters (code page 437).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelt {

using CountedString = std::string;
inline constexpr std::size_t kMaxTextLength = 255;

// Joining texts cuts at 255 characters.
inline CountedString Join(std::string_view a, std::string_view b) {
  CountedString s(a.substr(0, kMaxTextLength));
  s.append(b.substr(0, kMaxTextLength - s.size()));
  return s;
}

}  // namespace orvelt
