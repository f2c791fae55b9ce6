// Helpers of the result-grid tests: reading the sample's device rows and
// competitor lists, and picking cells out of snapshot rows.
#pragma once

#include <string>
#include <vector>

namespace orvelt::e2e {

// The rows of data/sample/rows/tNN.csv (or xref/tNN.csv), header left out.
std::vector<std::vector<std::string>> SampleCsv(const std::string& folder, int table);
// Column c (1..80) onwards of a snapshot row, as UTF-8 characters.
std::string From(const std::string& row, int c);
// The first word from column c on.
std::string WordAt(const std::string& row, int c);
int BeepCount(const std::string& snapshot);
// "C,R" of the header, or "hidden".
std::string CursorOf(const std::string& snapshot);

}  // namespace orvelt::e2e
