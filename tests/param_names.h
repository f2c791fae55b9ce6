// Names for the cases of parameterised tests, made of the cases' own words,
// so that test lists name each case instead of dumping its bytes.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvelt::test_names {

// The case's index, which keeps names unique, then its words cut to what a
// test name may hold (letters, digits, "_"): "3_A5", "6_Empty".
inline std::string CaseName(std::size_t index, std::string_view words) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (unsigned char c : words) {
    if (std::isalnum(c) == 0) {
      gap = true;
      continue;
    }
    if (gap) name += '_';
    name += static_cast<char>(c);
    gap = false;
  }
  if (name.find('_') == std::string::npos) name += words.empty() ? "_Empty" : "_Symbols";
  return name;
}

}  // namespace orvelt::test_names
