// Text helpers shared by every screen: colour codes, "^" and padding.
#pragma once

#include <cstddef>

#include "core/counted_string.h"

namespace orvelt {

// The text before its first "^".
CountedString CutAtCaret(const CountedString& text);
// Length minus the colour-code bytes; does not stop at "^".
std::size_t VisibleLength(const CountedString& text);
CountedString TrimSpaces(const CountedString& text);
// From the first non-space; of an all-space text one space remains.
CountedString TrimLeadingSpaces(const CountedString& text);
// " " + CutAtCaret(text), padded with spaces to width; never shortened.
CountedString PadText(const CountedString& text, std::size_t width);

}  // namespace orvelt
