// The whole database decoded through the table layer, ready to be written
// in an open format: families, tables with headings and cells, cross
// references with replacements and compatibility, footnotes, texts.
#pragma once

#include <string>
#include <vector>

#include "dbbuild/text_rules.h"
#include "query/query_database.h"

namespace orvelt::cli {

struct ExportColumn {
  int column = 0;
  std::string heading;  // the heading lines joined by spaces
  std::string name;     // a plain identifier made from the heading, unique in its table
};

struct ExportRow {
  int row = 0;
  std::string partNumber;
  std::vector<std::string> cells;  // one per column of its table
};

struct ExportCrossRef {
  int table = 0;
  int entry = 0;
  std::string competitor;
  int row = 0;  // of the replacement; 0 none
  std::string replacement;
  std::string pin, electrical, remark;
  std::string compatibility;  // the statement lines joined by a space
};

struct ExportFootnote {
  int table = 0;
  std::string letter;
  std::string text;
};

struct ExportTable {
  int number = 0;
  std::string name;
  bool category = false;
  bool crossReferenceTable = false;
  std::vector<ExportColumn> columns;
  std::vector<ExportRow> rows;
};

struct ExportFamily {
  int number = 0;
  std::string name;
  std::vector<int> tables;
};

struct ExportText {
  int kind = 0;
  int number = 0;
  std::string text;
};

struct ExportModel {
  std::vector<ExportFamily> families;
  std::vector<ExportTable> tables;
  std::vector<ExportCrossRef> crossReferences;
  std::vector<ExportFootnote> footnotes;
  std::vector<ExportText> texts;
};

// Reads everything; runs inside QueryDatabase::Run.
ExportModel BuildExportModel(query::QueryDatabase& db);
// Column names of the exports are the compiler's column keys.
using dbbuild::IdentifierFrom;

}  // namespace orvelt::cli
