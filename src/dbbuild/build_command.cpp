#include "dbbuild/build_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "dbbuild/source_reader.h"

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

void Usage() { std::cerr << "usage: orvelt build SOURCE-DIR --out BASE\n"; }

}  // namespace

bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base, std::string* problem) {
  DatabaseSource source = ReadSourceTree(sourceDir);
  CompiledDatabase db = CompileDatabase(source);
  return WriteFileWhole(base + ".DAT", db.dat, problem) && WriteFileWhole(base + ".CMT", db.cmt, problem);
}

int RunBuildCommand(int argc, char** argv) {
  std::string sourceDir, base;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      base = argv[++i];
    } else if (!a.empty() && a[0] != '-' && sourceDir.empty()) {
      sourceDir = a;
    } else {
      Usage();
      return 2;
    }
  }
  if (sourceDir.empty() || base.empty()) {
    Usage();
    return 2;
  }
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

}  // namespace orvelt::dbbuild
