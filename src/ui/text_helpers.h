// Text helpers shared by every screen: colour codes, "^" and padding.
#pragma once

#include <cstddef>

#include "core/counted_string.h"
#include "text/text_rules.h"  // VisibleLength (does not stop at "^"), TrimSpaces

namespace orvelt {

// The text before its first "^".
CountedString CutAtCaret(const CountedString& text);
// From the first non-space; of an all-space text one space remains.
CountedString TrimLeadingSpaces(const CountedString& text);
// " " + CutAtCaret(text), padded with spaces to width; never shortened.
CountedString PadText(const CountedString& text, std::size_t width);

}  // namespace orvelt
