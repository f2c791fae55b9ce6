// Reading a source tree (families.json, texts/, CSV files, the PBM picture)
// into a DatabaseSource, refusing what the database format cannot hold.
#pragma once

#include <string>

#include "dbbuild/source_model.h"

namespace orvelt::dbbuild {

// Throws SourceError naming the file, the line and the limit.
DatabaseSource ReadSourceTree(const std::string& directory);

// The pieces, each usable alone (tests, the inspector).
std::vector<NumberedText> ParseTextFile(const std::string& text, const std::string& fileName);
std::vector<std::uint8_t> ParsePbm(const std::string& bytes, const std::string& fileName);

// A stored text as a refusal quotes it: in the source spelling, shortened
// when long.
std::string QuotedValue(const std::string& bytes);

// A text of a string table (cells, headings, names) must not start with a
// byte that marks a packed digit string, and must fit 255 bytes.
void CheckStringTableText(const std::string& text, const SourcePlace& place,
                          const std::string& what);
// A text of a compressed kind must fit 255 bytes and hold no backquote.
void CheckCompressedText(const std::string& text, const SourcePlace& place,
                         const std::string& what);

}  // namespace orvelt::dbbuild
