// The tools of the database: `orvelt build`, and (beside it) the inspector.
#pragma once

#include <string>

#include "dbbuild/database_writer.h"

namespace orvelt::dbbuild {

// A database that could not be written (full disk, no permission).
inline constexpr int kBuildWriteFailed = 3;

// `build SOURCE-DIR --out BASE` (its options are parsed by the command
// line): writes BASE.DAT and BASE.CMT; returns 0, or 1 after printing the
// refusal (file, line, limit) to standard error, kBuildWriteFailed with the
// file and the system's reason.
int RunBuildCommand(const std::string& sourceDir, const std::string& base);

// Compiles a source directory and writes BASE.DAT and BASE.CMT. Throws
// SourceError on a refusal; returns false with `problem` when a file cannot
// be written.
// `check BASE`: reads every hunk, text, row and entry of BASE.DAT and
// BASE.CMT; prints what is malformed or out of order and returns 1 when
// anything is, else 0.
int RunCheckCommand(const std::string& base);

// `dump BASE` prints the database as JSON; `dump BASE --sources DIR` writes
// the compiler's source tree instead, into a DIR that is new or empty unless
// force is given.
int RunDumpCommand(const std::string& base, const std::string& sources, bool force);

bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base,
                        std::string* problem);

}  // namespace orvelt::dbbuild
