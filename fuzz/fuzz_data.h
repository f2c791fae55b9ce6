// Where the fuzz targets find the sample database, a private copy of it
// that a run may write its settings file beside, and the processor-time
// budget of one input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace orvelt::fuzzing {

// The build directory's ORVELT.DAT and ORVELT.CMT (the fuzz targets lie in
// its fuzz/ folder), or the directory named by ORVELT_FUZZ_DATA.
inline std::filesystem::path SampleDirectory() {
  if (const char* dir = getenv("ORVELT_FUZZ_DATA")) return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

namespace detail {
inline std::string& CopyToRemove() {
  static std::string dir;
  return dir;
}
inline void RemoveCopy() {
  std::error_code ignored;
  if (!CopyToRemove().empty()) std::filesystem::remove_all(CopyToRemove(), ignored);
}
}  // namespace detail

// A fresh directory holding a copy of the sample data file set, removed
// when the fuzzer exits; empty when the sample is not built.
inline std::string PrivateDataCopy() {
  const std::filesystem::path from = SampleDirectory();
  if (!std::filesystem::exists(from / "ORVELT.DAT") || !std::filesystem::exists(from / "ORVELT.CMT")) return {};
  std::string dir = (std::filesystem::temp_directory_path() / "orvelt-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  detail::CopyToRemove() = dir;
  std::atexit(detail::RemoveCopy);
  std::filesystem::copy_file(from / "ORVELT.DAT", std::filesystem::path(dir) / "ORVELT.DAT");
  std::filesystem::copy_file(from / "ORVELT.CMT", std::filesystem::path(dir) / "ORVELT.CMT");
  return dir;
}

// One input may take at most a second of processor time. Measured here as
// processor time rather than libFuzzer's wall-clock -timeout, so that a busy
// machine does not turn into a finding.
class TimeBudget {
 public:
  explicit TimeBudget(const char* target) : target_(target), start_(std::clock()) {}
  ~TimeBudget() {
    const double seconds = static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC;
    if (seconds > kSeconds) {
      std::fprintf(stderr, "%s: one input took %.2f s of processor time\n", target_, seconds);
      std::abort();
    }
  }
  TimeBudget(const TimeBudget&) = delete;
  TimeBudget& operator=(const TimeBudget&) = delete;

  static constexpr double kSeconds = 1.0;

 private:
  const char* target_;
  std::clock_t start_;
};

}  // namespace orvelt::fuzzing
