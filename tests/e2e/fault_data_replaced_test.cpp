// A data file changed under a running `orvelt lookup`: cut short or written
// over in place after the first answer. The process never ends by a signal;
// a data error says so on standard error with exit code 2, and what it wrote
// before stays a whole document (the JSON array closed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_changes.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;

struct Case {
  DataChange change;
  const char* format;
};

class DataReplacedUnderLookup : public ::testing::TestWithParam<Case> {};

TEST_P(DataReplacedUnderLookup, EndsWithItsMessageAndAWholeDocument) {
  const Case c = GetParam();
  const fs::path sample = fs::path(ORVELT_BINARY_DIR) / "ORVELT";
  if (!fs::exists(sample.string() + ".DAT")) GTEST_SKIP() << "the sample database is not built";
  const fs::path dir = fs::temp_directory_path() / ("orvelt-replaced-" + std::to_string(getpid()) +
                                                    "-" + c.change.name + "-" + (c.format + 2));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* ext : {".DAT", ".CMT"})
    fs::copy_file(sample.string() + ext, dir / (std::string("ORVELT") + ext));
  const fs::path dat = dir / "ORVELT.DAT";

  int in[2], out[2], err[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const std::string base = (dir / "ORVELT").string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execl(ORVELT_EXE, ORVELT_EXE, "lookup", "--data", base.c_str(), c.format,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The first answer comes from the whole file; the engine has read its table.
  const std::string first = "OV2222A\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const bool json = std::string(c.format) == "--json";
  std::string written =
      ReadUntil(out[0], json ? "\"typed\": \"OV2222A\"" : "OV2222A,OV2222A,maker");
  c.change.apply(dat, sample.string() + ".DAT");
  // Then numbers of other tables, whose hunks are read after the change.
  const std::string more = "OV74HC00N\nOVM2222A\nOV2N3055\nZZQ99999X\n";
  EXPECT_EQ(write(in[1], more.data(), more.size()), static_cast<ssize_t>(more.size()));
  close(in[1]);
  written += ReadUntil(out[0], std::string(1, '\0'));
  const std::string said = ReadUntil(err[0], std::string(1, '\0'));
  close(out[0]);
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fs::remove_all(dir);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
  const int code = WEXITSTATUS(status);
  // Written over, the bytes may still read as a data set: answers, or a miss.
  EXPECT_TRUE(code == 2 || (c.change.apply == WrittenOver && (code == 0 || code == 1)))
      << code << said;
  if (code == 2) {
    EXPECT_NE(said.find("orvelt lookup: " + dat.string() + ": damaged data:"), std::string::npos)
        << said;
  }
  if (json) {
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(written)) << written;
    ASSERT_TRUE(document.is_array());
    ASSERT_GE(document.size(), 1u);
    EXPECT_EQ(document[0].value("partNumber", ""), "OV2222A");
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, DataReplacedUnderLookup,
                         ::testing::Values(Case{{"cut_short", CutShort}, "--json"},
                                           Case{{"cut_to_nothing", CutToNothing}, "--json"},
                                           Case{{"written_over", WrittenOver}, "--json"},
                                           Case{{"cut_short", CutShort}, "--csv"},
                                           Case{{"written_over", WrittenOver}, "--csv"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.change.name) + "_" +
                                  (param.param.format + 2);
                         });

}  // namespace
}  // namespace orvelt::e2e
