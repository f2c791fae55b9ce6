// The tools of the database: `orvelt build`, and (beside it) the inspector.
#pragma once

#include <string>

#include "dbbuild/database_writer.h"

namespace orvelt::dbbuild {

// `build SOURCE-DIR --out BASE`: argv[0] is the word "build", the rest its
// arguments. Writes BASE.DAT and BASE.CMT; returns 0, or 1 after printing
// the refusal (file, line, limit) to standard error, 2 on a usage error.
int RunBuildCommand(int argc, char** argv);

// Compiles a source directory and writes BASE.DAT and BASE.CMT. Throws
// SourceError on a refusal; returns false with `problem` when a file cannot
// be written.
bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base, std::string* problem);

}  // namespace orvelt::dbbuild
