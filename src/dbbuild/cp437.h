// Conversion between the UTF-8 of the source files and the code page 437
// bytes the database stores.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvelt::dbbuild {

// UTF-8 with the escapes \xNN and \\ to code page 437 bytes. Returns nothing
// when a character has no code page 437 byte or the text is not valid UTF-8;
// `problem` then says what was wrong.
std::optional<std::string> SourceToCp437(std::string_view utf8, std::string* problem);

// The reverse: bytes below 0x20, 0x7F and the backslash are written as
// escapes, so that SourceToCp437 gives the same bytes back.
std::string Cp437ToSource(std::string_view bytes);

// Code page 437 byte to its Unicode character (the glyphs of 0x01..0x1F
// included; 0x00 maps to U+0000).
char32_t Cp437ToUnicode(unsigned char byte);

}  // namespace orvelt::dbbuild
