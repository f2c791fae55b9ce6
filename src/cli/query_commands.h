// The query subcommands: lookup, search, xref, families, tables, select.
// Each returns 0 on success, 1 when something asked for was not found, 2 on
// a usage or data error.
#pragma once

namespace orvelt::cli {

inline constexpr int kQueryFound = 0;
inline constexpr int kQueryNotFound = 1;
inline constexpr int kQueryError = 2;

int RunLookupCommand(int argc, char** argv);
int RunSearchCommand(int argc, char** argv);
int RunXrefCommand(int argc, char** argv);
int RunFamiliesCommand(int argc, char** argv);
int RunTablesCommand(int argc, char** argv);
int RunSelectCommand(int argc, char** argv);

}  // namespace orvelt::cli
