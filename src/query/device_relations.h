// What a device page tells besides the device's own fields: the competitor
// numbers it replaces, the devices of its table closest to it on the
// table's criteria, and the ranges of a table query for devices that meet or
// exceed it. Shared by the web page and the API. Call inside
// QueryDatabase::Run, with the device's table current; the engine's lookup
// state (link code) is left as it was found.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "query/query_database.h"
#include "query/query_records.h"

namespace orvelt::query {

struct ReplacedNumber {
  std::string competitor;
  Compatibility compatibility;
};
// The current table's cross-reference entries that link to row, in entry
// order (the competitor numbers' own order).
std::vector<ReplacedNumber> ReplacedNumbers(QueryDatabase& db, int row);

// Distance on one criterion: 0 alike, 1 as far apart as it counts. A pick
// list or any coded value: 0 for the same code, else 1. Numbers of one sign:
// the decades between them (|log10(a/b)|), at most 1; otherwise, or with a
// zero, |a - b| / max(|a|, |b|). No value on one side only: 1.
double CriterionDistance(double a, double b);

struct SimilarDevice {
  int row = 0;
  std::string partNumber;
  double distance = 0;  // the sum over the table's criteria
};
// The count devices of the current table nearest row, nearest first, ties
// in table order; row itself and devices with its part number left out.
// None for a table without criteria or a category table.
std::vector<SimilarDevice> SimilarDevices(QueryDatabase& db, int row, std::size_t count);

// One range of the table query for devices that meet or exceed a device.
struct MeetsBound {
  int column = 0;                        // the table page's min/max field number
  std::string name;                      // "Vceo (V)"
  std::string value;                     // the device's number, as a filter takes it
  bool atLeast = false, atMost = false;  // both: the same value
  // Why this way: "guide" (the table's criterion asks it), "rating" (a
  // power rating: more is better), "nominal" (a nominal value: the same),
  // "assumed" (the database does not say: at least).
  std::string why;
};
// For every number column of the current table the device has a number in,
// but the price: each in its direction.
std::vector<MeetsBound> MeetsOrExceeds(QueryDatabase& db, int row);

// The footnote letters the row's fields carry (with the link code the
// lookup left), each with its note, in letter order; empty when a letter
// has no note of the table's (a cross reference's own). Right after
// BuildDevicePage of the row, whose field order it reads.
std::vector<std::pair<std::string, std::string>> FootnoteKey(QueryDatabase& db, int row);

// As the API gives them: "cross_references" and "similar".
nlohmann::json ReplacedJson(const std::vector<ReplacedNumber>& numbers);
nlohmann::json SimilarJson(const std::vector<SimilarDevice>& devices, int table);

}  // namespace orvelt::query
