// Writing a DatabaseSource as a source tree (the inverse of ReadSourceTree
// for databases the compiler made), and as the inspector's JSON.
#pragma once

#include <string>

#include "dbbuild/database_reader.h"
#include "dbbuild/source_model.h"

namespace orvelt::dbbuild {

// False with `problem` when a file cannot be written.
bool WriteSourceTree(const DatabaseSource& source, const std::string& directory,
                     std::string* problem);

// Families, tables with every row decoded to its display texts, cross
// references with replacements and compatibility words, all numbered texts.
std::string DumpJson(const DecodedDatabase& db);

}  // namespace orvelt::dbbuild
