// orvelt export: the whole database as JSON, CSV files or an SQLite database.
#pragma once

#include <string>

#include "cli/export_model.h"

namespace orvelt::cli {

int RunExportCommand(int argc, char** argv);

// Writers; false with error naming the file and the problem.
bool WriteJsonExport(const ExportModel& model, const std::string& out, std::string& error);
// out is a directory (made when missing): one CSV file per list.
bool WriteCsvExport(const ExportModel& model, const std::string& out, std::string& error);
// out is replaced by a new database file, or left as it was when that fails.
bool WriteSqliteExport(const ExportModel& model, const std::string& out, std::string& error);

}  // namespace orvelt::cli
