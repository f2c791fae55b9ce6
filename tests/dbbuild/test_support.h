// Source trees written into a fresh temporary directory, for the compiler's
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvelt::dbbuild::testing {

// Owns its directory and deletes it with everything in it on destruction. Pass it by reference, as
// WriteTree does: a copy would hold the same path, and whichever was destroyed first would delete
// the tree for both.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dbbuild-XXXXXX").string();
    // mkdtemp fills in the six X's in the buffer it is given, so pattern has to be a writable
    // string and not a literal.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the whole test run.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  // Names such as rows/t05.csv need their directory first; one that already exists is no error.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a test that must tell missing from
  // empty has to check for the file itself.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small but complete tree: two families, a cross-reference table with
// every column kind, negative numbers, footnotes, link codes and
// compatibility words, and texts with runs and colour codes.
inline std::map<std::string, std::string> BaseTree() {
  std::map<std::string, std::string> files;
  // The rows and crossrefs values must match the map keys below, and each column key must match a
  // heading in that table's CSV.
  files["families.json"] = R"json({
  "families": [
    { "name": "Transistors", "tables": [5] },
    { "name": "Diodes", "tables": [2] }
  ],
  "tables": [
    { "number": 2, "title": "Diodes", "rows": "rows/t02.csv",
      "columns": [ { "column": 5, "key": "package", "kind": "text" } ],
      "display": ["package"] },
    {
      "number": 5, "title": "NPN transistors", "title_grid": ["NPN", "transistors"],
      "rows": "rows/t05.csv", "crossrefs": "xref/t05.csv",
      "columns": [
        { "column": 4, "key": "polarity", "kind": "text" },
        { "column": 5, "key": "package", "kind": "text" },
        { "column": 7, "key": "price", "kind": "number", "format": { "chars": 3, "decimals": 2 } },
        { "column": 9, "key": "notes", "kind": "footnotes" },
        { "column": 10, "key": "vceo", "kind": "number", "heading": ["Vceo (V)", "Vceo", "(V)"] },
        { "column": 11, "key": "case", "kind": "list", "heading": ["Case style", "Case", "style"] },
        { "column": 12, "key": "ic", "kind": "text", "heading": ["Ic (A)", "Ic", "(A)"] }
      ],
      "display": ["polarity", "package", "price", "vceo", "case", { "key": "ic", "hidden": true }],
      "criteria": [ { "key": "vceo", "operator": 6 }, { "key": "package", "operator": 7 },
                    { "key": "ic", "operator": 0 } ],
      "footnotes": ["Not for new designs", "Also on tape and reel"]
    }
  ]
})json";
  // The last row quotes a cell because it holds a comma. In the notes, 10 in "10:b" is the column
  // number that the JSON gives to vceo.
  files["rows/t05.csv"] =
      "part,polarity,package,price,notes,vceo,case,ic\n"
      "OV2222A,NPN,TO-92,0.12,a,40,Plastic,0.8\n"
      "OV2907A,PNP,TO-92,0.14,a 10:b,-60,Plastic,\"-0.6\"\n"
      "# a comment line\n"
      "\n"
      "OV3055,NPN,TO-3,1.5,,60,Metal,15\n"
      "OV317T,,TO-220,0.35,vceo:b,-5,\"Plastic, tab\",1.5\n";
  files["rows/t02.csv"] = "part,package\n1N4148,DO-35\n1N4001,DO-41\n";
  files["xref/t05.csv"] =
      "competitor,replacement,link,pin,electrical,remark\n"
      "2N2222,OV2222A,2,Yes,FE,Hermetic\n"
      "2N2222A,OV2222A,0,Yes,I,\n"
      "2N3055,OV3055,,No,E,\n"
      "BC337,,3,*,,\n";
  // The doubled backslash puts the four characters \x02 into the file, not a control byte. Numbers
  // 3 and 4 are left out.
  files["texts/kind3.txt"] =
      "# menus\n"
      "1|Main menu\n"
      "2|Press ~Esc~ to leave.  Then go \n"
      "5|\\x02Hi ─────── end.\n";
  files["texts/kind17.txt"] = "3|Choose a package, then a voltage.\n";
  return files;
}

inline void WriteTree(const TempDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) WriteFile(dir / name, text);
}

// Conversion to uint8_t is modulo 256, so the character \xE9 becomes 0xE9 even where char is
// signed.
inline std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace orvelt::dbbuild::testing
