#include "dbbuild/build_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/file_replacement.h"
#include "core/regular_file.h"
#include "dbbuild/cp437.h"
#include "dbbuild/database_reader.h"
#include "dbbuild/screen_fit.h"
#include "dbbuild/source_reader.h"
#include "dbbuild/source_writer.h"

namespace orvelt::dbbuild {
namespace {

std::string_view Bytes(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Both files are written and flushed beside the old pair before either is
// renamed, so any failure up to then leaves the old pair. A crash between
// the two renames leaves the new .DAT beside the old .CMT, with the new
// .CMT still under its temporary name: check reports that file as left by
// an interrupted build.
bool WriteDatabasePair(const std::string& base, const CompiledDatabase& db, std::string* problem) {
  FileReplacement dat(base + ".DAT");
  FileReplacement cmt(base + ".CMT");
  std::string error;
  const bool ok = dat.Write(Bytes(db.dat), error) && cmt.Write(Bytes(db.cmt), error) &&
                  dat.Finish(error) && cmt.Finish(error) && dat.Commit(error) && cmt.Commit(error);
  if (!ok) *problem = error;
  return ok;
}

// Temporaries of BASE.DAT and BASE.CMT beside them: what a build that did
// not finish leaves.
std::vector<std::string> InterruptedBuildFiles(const std::string& base) {
  const std::filesystem::path basePath(base);
  const std::filesystem::path dir = basePath.has_parent_path() ? basePath.parent_path() : ".";
  const std::string stem = basePath.filename().string();
  std::vector<std::string> found;
  for (const char* ext : {".DAT", ".CMT"}) {
    for (std::string& path : TemporariesOf(base + ext)) found.push_back(std::move(path));
  }
  // The names earlier versions gave them.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
    for (const char* ext : {".DAT.", ".CMT."}) {
      const std::string prefix = stem + ext;
      if (name.size() == prefix.size() + kSuffix - 1 && name.rfind(prefix, 0) == 0) {
        found.push_back(basePath.has_parent_path() ? (dir / name).string() : name);
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// False with the system's reason when the file cannot be read whole.
// Only a regular file is read, and no more of it than a container's 32-bit
// offsets can address.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
  constexpr off_t kLargestContainer = off_t{1} << 32;
  const OpenedFile file = OpenRegularFile(path);
  if (file.fd < 0) {
    *reason = file.error == EISDIR ? std::strerror(EISDIR) : file.why;
    return false;
  }
  if (file.size > kLargestContainer) {
    close(file.fd);
    *reason = "the file is " + std::to_string(file.size) +
              " bytes long, more than a data file can address";
    return false;
  }
  bytes->clear();
  bytes->reserve(static_cast<std::size_t>(file.size));
  std::uint8_t buffer[65536];
  bool failed = false;
  while (bytes->size() < static_cast<std::size_t>(kLargestContainer)) {
    const ssize_t got = read(file.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      *reason = std::strerror(errno);
    }
    if (got <= 0) break;
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  close(file.fd);
  return !failed;
}

// Reads BASE.DAT and BASE.CMT; false after printing why not.
bool ReadBase(const char* tool, const std::string& base, std::vector<std::uint8_t>* dat,
              std::vector<std::uint8_t>* cmt) {
  for (auto [path, bytes] : {std::pair{base + ".DAT", dat}, std::pair{base + ".CMT", cmt}}) {
    std::string reason;
    if (!ReadFileBytes(path, bytes, &reason)) {
      std::cerr << "orvelt " << tool << ": " << path << ": cannot be read: " << reason << "\n";
      return false;
    }
  }
  return true;
}

// A problem as shown: the engine's own failures name their file already.
std::string ProblemLine(const std::string& base, const std::string& problem) {
  const std::string text = Cp437ToSource(problem);
  return text.rfind(base + ".", 0) == 0 ? text : base + ": " + text;
}

// "NEW.DAT" and "NEW.CMT" name the set as "NEW" does.
std::string BaseOfSet(std::string name) {
  for (std::string_view extension : {".DAT", ".CMT"}) {
    if (name.size() > extension.size() && name.ends_with(extension))
      name.resize(name.size() - extension.size());
  }
  return name;
}

}  // namespace

bool BuildDatabaseFiles(const std::string& sourceDir, const std::string& base,
                        std::string* problem) {
  DatabaseSource source = ReadSourceTree(sourceDir);
  CompiledDatabase db = CompileDatabase(source);
  return WriteDatabasePair(base, db, problem);
}

int RunBuildCommand(const std::string& sourceDir, const std::string& base) {
  try {
    std::string problem;
    if (!BuildDatabaseFiles(sourceDir, base, &problem)) {
      std::cerr << "orvelt build: " << problem << "\n";
      return kBuildWriteFailed;
    }
  } catch (const SourceError& e) {
    std::cerr << "orvelt build: " << e.Within(sourceDir) << "\n";
    return 1;
  }
  return 0;
}

int RunCheckCommand(const std::string& setName) {
  const std::string base = BaseOfSet(setName);
  std::vector<std::uint8_t> dat, cmt;
  if (!ReadBase("check", base, &dat, &cmt)) return 1;
  DecodedDatabase db = DecodeDatabase(dat, cmt, base);
  // Problems quote stored texts: shown in the source spelling, as UTF-8.
  for (const auto& p : db.problems) std::cout << ProblemLine(base, p) << "\n";
  const std::vector<std::string> leftovers = InterruptedBuildFiles(base);
  for (const auto& path : leftovers) {
    std::cout << base << ": " << path
              << ": left by a build that did not finish; the pair may be mixed\n";
  }
  const std::size_t problems = db.problems.size() + leftovers.size();
  if (problems != 0) {
    std::cout << base << ": " << problems << " problem" << (problems == 1 ? "" : "s") << "\n";
    return 1;
  }
  for (const auto& w : db.warnings) std::cout << base << ": warning: " << Cp437ToSource(w) << "\n";
  // Sound files that would not fit the screen where the program shows them.
  for (const auto& w : ScreenFitWarnings(db.source))
    std::cout << base << ": warning: " << Cp437ToSource(w) << "\n";
  std::size_t rows = 0, entries = 0;
  for (const auto& t : db.source.tables) {
    rows += t.rows.size();
    entries += t.crossRefs.size();
  }
  std::cout << base << ": " << db.source.families.size() << " families, " << db.source.tables.size()
            << " tables, " << rows << " devices, " << entries << " cross references; no problems\n";
  return 0;
}

int RunDumpCommand(const std::string& base, const std::string& sources, bool force) {
  // Writing over a source tree someone edited would lose their work.
  std::error_code ec;
  if (!sources.empty() && !force && std::filesystem::is_directory(sources, ec) &&
      !std::filesystem::is_empty(sources, ec)) {
    std::cerr << "orvelt dump: " << sources
              << ": the directory is not empty (--force writes into it)\n";
    return 1;
  }
  std::vector<std::uint8_t> dat, cmt;
  if (!ReadBase("dump", base, &dat, &cmt)) return 1;
  DecodedDatabase db = DecodeDatabase(dat, cmt, base);
  if (!db.readable) {
    for (const auto& p : db.problems) std::cerr << "orvelt dump: " << ProblemLine(base, p) << "\n";
    return 1;
  }
  for (const auto& p : db.problems)
    std::cerr << "orvelt dump: warning: " << ProblemLine(base, p) << "\n";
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
