// Turning a DatabaseSource into the bytes of the database file and the
// comment file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbbuild/source_model.h"

namespace orvelt::dbbuild {

struct CompiledDatabase {
  std::vector<std::uint8_t> dat;
  std::vector<std::uint8_t> cmt;
};

// Throws SourceError for what only shows once sizes are known (hunks above
// 65535 bytes, a dictionary above 16383 entries, rows above 255 bits, a
// picture that does not fit the header read).
CompiledDatabase CompileDatabase(const DatabaseSource& source);

// Building blocks, exposed for tests.
// The code bytes of the start picture (640 x 200 pixels, 1 = set).
std::vector<std::uint8_t> EncodeSplash(const std::vector<std::uint8_t>& pixels);
// A string-table text packed to nibbles, when that is shorter.
std::optional<std::string> PackNibbles(const std::string& text);
// A dictionary entry with runs of four or more equal characters folded.
std::string EncodeRuns(const std::string& piece);
// The pieces and separators (0 space, 1 ".", 2 ",", 3 none) of a text.
std::vector<std::pair<std::string, int>> Tokenise(const std::string& text);

}  // namespace orvelt::dbbuild
