// The PC character set (code page 437) and its Unicode glyphs, and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvelt {

char32_t Cp437ToUnicode(std::uint8_t c);
// The character set position of a Unicode character, or -1. Takes the
// look-alikes people type for the set's own glyphs: Greek mu for the micro
// sign, the ohm sign for omega. Every encoder (the compiler's, typed
// queries, keys) goes through it, so that typed text matches stored text.
int UnicodeToCp437(char32_t u);
// Code page 437 bytes of UTF-8 text, at most `limit`: '?' for a byte that
// is not UTF-8 and for a character the set lacks; bytes below 0x80 as
// they are.
std::string Utf8ToCp437(std::string_view utf8, std::size_t limit);
void AppendUtf8(std::string& out, char32_t u);
std::string Cp437ToUtf8(std::string_view text);
// Decodes one character at pos and moves pos past it; false on bad UTF-8.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& u);

}  // namespace orvelt
