// Helpers of the result-grid tests: reading the sample's device rows and
// competitor lists, and picking cells out of snapshot rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbbuild/source_model.h"

namespace orvelt::e2e {

// The rows of data/sample/rows/tNN.csv (or xref/tNN.csv), header left out.
std::vector<std::vector<std::string>> SampleCsv(const std::string& folder, int table);
// A fresh data directory holding the sample database compiled from its
// sources after `change` has edited them; empty when the sources cannot be
// read or compiled (the reason goes to `problem`).
std::string BuildSampleVariant(const std::function<void(dbbuild::DatabaseSource&)>& change,
                               std::string* problem = nullptr);
// The table numbered `number` of a source (it must be there).
dbbuild::TableSource& SourceTable(dbbuild::DatabaseSource& source, int number);

// Column c (1..80) onwards of a snapshot row, as UTF-8 characters.
std::string From(const std::string& row, int c);
// The first word from column c on.
std::string WordAt(const std::string& row, int c);
// The column (1..80) where `text` starts in a snapshot row; 0 when it is
// not there.
int ColumnOf(const std::string& row, const std::string& text);
int BeepCount(const std::string& snapshot);
// "C,R" of the header, or "hidden".
std::string CursorOf(const std::string& snapshot);

}  // namespace orvelt::e2e
