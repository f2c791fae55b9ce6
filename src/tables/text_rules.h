// Text rules of the table layer that need no table: number characters,
// price and leading-zero forms, decimal alignment (the order of texts,
// colour codes and trimming are text/text_rules.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/counted_string.h"
#include "text/text_rules.h"

namespace orvelt {

bool IsNumberChar(char ch);
// Two decimals (a third kept unless it is 0); outside the device page a
// point at position 2 or 3 is lined up with two or one spaces in front.
CountedString PriceText(const CountedString& text, bool headerListMode);
CountedString LeadingZero(const CountedString& text);
// Spaces in front until integerWidth characters stand before the point,
// then spaces behind up to totalWidth.
CountedString AlignDecimal(const CountedString& text, int integerWidth, int totalWidth);

namespace table_text {
// Appends ch while the visible length is below target; never past 255.
void PadVisible(CountedString& text, std::size_t target, char ch = ' ');
void Append(CountedString& text, const CountedString& tail);
}  // namespace table_text

}  // namespace orvelt
