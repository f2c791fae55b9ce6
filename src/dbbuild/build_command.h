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
// `check BASE`: reads every hunk, text, row and entry of BASE.DAT and
// BASE.CMT; prints what is malformed or out of order and returns 1 when
// anything is, else 0.
int RunCheckCommand(int argc, char** argv);

// `dump BASE` prints the database as JSON; `dump BASE --sources DIR` writes
// the compiler's source tree instead.
int RunDumpCommand(int argc, char** argv);

bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base, std::string* problem);

}  // namespace orvelt::dbbuild
