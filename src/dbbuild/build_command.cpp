#include "dbbuild/build_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "dbbuild/cp437.h"
#include "dbbuild/database_reader.h"
#include "dbbuild/source_reader.h"
#include "dbbuild/source_writer.h"

namespace orvelt::dbbuild {
namespace {

// Written beside the target and renamed over it, so that a failed write
// never leaves half a database.
bool WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* problem) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      *problem = path + ": cannot be written";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      *problem = path + ": cannot be written";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    *problem = path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Reads BASE.DAT and BASE.CMT; false after printing why not.
bool ReadBase(const char* tool, const std::string& base, std::vector<std::uint8_t>* dat, std::vector<std::uint8_t>* cmt) {
  for (auto [path, bytes] : {std::pair{base + ".DAT", dat}, std::pair{base + ".CMT", cmt}}) {
    if (!ReadFileBytes(path, bytes)) {
      std::cerr << "orvelt " << tool << ": " << path << ": cannot be read\n";
      return false;
    }
  }
  return true;
}

}  // namespace

bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base, std::string* problem) {
  DatabaseSource source = ReadSourceTree(sourceDir);
  CompiledDatabase db = CompileDatabase(source);
  return WriteFileWhole(base + ".DAT", db.dat, problem) && WriteFileWhole(base + ".CMT", db.cmt, problem);
}

int RunBuildCommand(const std::string& sourceDir, const std::string& base) {
  try {
    std::string problem;
    if (!BuildDatabaseFiles(sourceDir, base, &problem)) {
      std::cerr << "orvelt build: " << problem << "\n";
      return 1;
    }
  } catch (const SourceError& e) {
    std::cerr << "orvelt build: " << e.Within(sourceDir) << "\n";
    return 1;
  }
  return 0;
}

int RunCheckCommand(const std::string& base) {
  std::vector<std::uint8_t> dat, cmt;
  if (!ReadBase("check", base, &dat, &cmt)) return 1;
  DecodedDatabase db = DecodeDatabase(dat, cmt);
  // Problems quote stored texts: shown in the source spelling, as UTF-8.
  for (const auto& p : db.problems) std::cout << base << ": " << Cp437ToSource(p) << "\n";
  if (!db.problems.empty()) {
    std::cout << base << ": " << db.problems.size() << " problem" << (db.problems.size() == 1 ? "" : "s") << "\n";
    return 1;
  }
  std::size_t rows = 0, entries = 0;
  for (const auto& t : db.source.tables) {
    rows += t.rows.size();
    entries += t.crossRefs.size();
  }
  std::cout << base << ": " << db.source.families.size() << " families, " << db.source.tables.size() << " tables, "
            << rows << " devices, " << entries << " cross references; no problems\n";
  return 0;
}

int RunDumpCommand(const std::string& base, const std::string& sources) {
  std::vector<std::uint8_t> dat, cmt;
  if (!ReadBase("dump", base, &dat, &cmt)) return 1;
  DecodedDatabase db = DecodeDatabase(dat, cmt);
  if (!db.readable) {
    for (const auto& p : db.problems) std::cerr << "orvelt dump: " << base << ": " << Cp437ToSource(p) << "\n";
    return 1;
  }
  for (const auto& p : db.problems) std::cerr << "orvelt dump: warning: " << base << ": " << Cp437ToSource(p) << "\n";
  if (sources.empty()) {
    std::cout << DumpJson(db);
    return 0;
  }
  std::string problem;
  if (!WriteSourceTree(db.source, sources, &problem)) {
    std::cerr << "orvelt dump: " << problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orvelt::dbbuild
