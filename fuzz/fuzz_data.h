// Where the fuzz targets find the sample database, a private copy of it
// that a run may write its settings file beside, and the processor-time
// budget of one input.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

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
  if (!std::filesystem::exists(from / "ORVELT.DAT") ||
      !std::filesystem::exists(from / "ORVELT.CMT"))
    return {};
  std::string dir = (std::filesystem::temp_directory_path() / "orvelt-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  detail::CopyToRemove() = dir;
  std::atexit(detail::RemoveCopy);
  std::filesystem::copy_file(from / "ORVELT.DAT", std::filesystem::path(dir) / "ORVELT.DAT");
  std::filesystem::copy_file(from / "ORVELT.CMT", std::filesystem::path(dir) / "ORVELT.CMT");
  return dir;
}

// One input may take at most a second of processor time. A timer on the
// process's processor time ends an input that runs longer, one that never
// ends included, with an abort that libFuzzer keeps as a finding. Processor
// time rather than libFuzzer's wall-clock -timeout, so that a busy machine
// does not turn into a finding.
class TimeBudget {
 public:
  static constexpr int kSeconds = 1;

  explicit TimeBudget(const char* target) {
    Target() = target;
    struct sigaction action {};
    action.sa_handler = OverBudget;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    Arm(kSeconds);
  }
  ~TimeBudget() { Arm(0); }
  TimeBudget(const TimeBudget&) = delete;
  TimeBudget& operator=(const TimeBudget&) = delete;

 private:
  static const char*& Target() {
    static const char* target = "fuzz target";
    return target;
  }
  static void Arm(int seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_PROF, &timer, nullptr);
  }
  static void OverBudget(int) {
    const char* target = Target();
    const char tail[] = ": one input took more than a second of processor time\n";
    (void)!write(STDERR_FILENO, target, strlen(target));
    (void)!write(STDERR_FILENO, tail, sizeof tail - 1);
    abort();
  }
};

}  // namespace orvelt::fuzzing
