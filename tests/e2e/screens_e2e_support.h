// Running the headless program on a private copy of the sample database,
// and reading the sample's own texts to know what the screens must show.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvelt::e2e {

struct HeadlessRun {
  int exitCode = -1;
  std::vector<std::string> snapshots;  // each: header line + 25 rows (+ attrs)
  std::string printed;
  std::string dataDir;  // holds ORVELT.DAT, ORVELT.CMT and the written ORVELT.USR
};

// A fresh directory /tmp/orvelt-STEM-XXXXXX, removed with what it holds when
// the test program that made it ends; empty when it cannot be made.
std::string MakeTestDir(const std::string& stem);

// Whether the build has made the sample database.
bool SampleDatabaseBuilt();
// A fresh directory with the built sample database; empty when the sample
// has not been built.
std::string CopySampleDatabase();

// Runs `orvelt --headless --data DIR --keys KEYS --snapshot F --printer P`
// plus `extra`, in a fresh copy of the sample database unless dataDir is
// given.
HeadlessRun RunHeadless(const std::string& keys, const std::vector<std::string>& extra = {},
                        std::string dataDir = "");

// The texts of one kind as the sample sources hold them ("n|text" lines).
std::map<int, std::string> SampleTexts(int kind);

// Row r (1..25) of a snapshot.
std::string Row(const std::string& snapshot, int r);
// Attribute byte of column c, row r of a snapshot taken with --attrs.
int AttrAt(const std::string& snapshot, int c, int r);
std::string ReadFile(const std::string& path);
bool Contains(const std::string& s, const std::string& part);

}  // namespace orvelt::e2e
