// Where the fuzz targets find the sample database, and a private copy of it
// that a run may write its settings file beside.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace orvelt::fuzzing {

// The build directory's ORVELT.DAT and ORVELT.CMT (the fuzz targets lie in
// its fuzz/ folder), or the directory named by ORVELT_FUZZ_DATA.
inline std::filesystem::path SampleDirectory() {
  if (const char* dir = getenv("ORVELT_FUZZ_DATA")) return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// A fresh directory holding a copy of the sample data file set; empty when
// the sample is not built.
inline std::string PrivateDataCopy() {
  const std::filesystem::path from = SampleDirectory();
  if (!std::filesystem::exists(from / "ORVELT.DAT") || !std::filesystem::exists(from / "ORVELT.CMT")) return {};
  std::string dir = (std::filesystem::temp_directory_path() / "orvelt-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  std::filesystem::copy_file(from / "ORVELT.DAT", std::filesystem::path(dir) / "ORVELT.DAT");
  std::filesystem::copy_file(from / "ORVELT.CMT", std::filesystem::path(dir) / "ORVELT.CMT");
  return dir;
}

}  // namespace orvelt::fuzzing
