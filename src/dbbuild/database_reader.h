// Reading a database file and its comment file back into a DatabaseSource,
// through the engine, and checking on the way everything the program relies
// on: stored orders, codes within their tables, links within the rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbbuild/engine_session.h"
#include "dbbuild/source_model.h"

namespace orvelt::dbbuild {

struct DecodedDatabase {
  DatabaseSource source;
  std::vector<std::string> words;  // the word list, in stored order
  // What is malformed or out of order; empty for a sound database.
  std::vector<std::string> problems;
  // Sound but worth knowing: number columns whose codes are not in numeric
  // order (the guide's at-least and at-most order follows the codes).
  std::vector<std::string> warnings;
  bool readable = false;  // false when the engine refused the files
};

// name: the base name that problems are told for.
DecodedDatabase DecodeDatabase(const std::vector<std::uint8_t>& dat,
                               const std::vector<std::uint8_t>& cmt,
                               const std::string& name = "ORVELT");

// Decodes the run-length picture of hunk 1 into 640 x 200 pixels.
std::vector<std::uint8_t> DecodeSplash(const std::vector<std::uint8_t>& hunk);

// The fixed column keys the inspector gives columns 4 to 9, and cNN for the others.
std::string ColumnKey(int column);

}  // namespace orvelt::dbbuild
