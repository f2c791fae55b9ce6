// The PC character set (code page 437) and its Unicode glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvelt {

char32_t Cp437ToUnicode(std::uint8_t c);
// The character set position of a Unicode character, or -1.
int UnicodeToCp437(char32_t u);
void AppendUtf8(std::string& out, char32_t u);
std::string Cp437ToUtf8(std::string_view text);
// Decodes one character at pos and moves pos past it; false on bad UTF-8.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& u);

}  // namespace orvelt
