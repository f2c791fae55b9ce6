// A data file changed under a running `orvelt bom` writing to a pipe: cut
// short or written over in place after the first lines are answered. The
// process ends with its message on standard error and exit code 2, and what
// it wrote stays a whole document: the JSON array closed where it stands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "data_changes.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;

struct Case {
  DataChange change;
  const char* format;
};

class DataReplacedUnderBom : public ::testing::TestWithParam<Case> {};

TEST_P(DataReplacedUnderBom, EndsWithItsMessageAndAWholeDocument) {
  const Case c = GetParam();
  const fs::path sample = fs::path(ORVELT_BINARY_DIR) / "ORVELT";
  if (!fs::exists(sample.string() + ".DAT")) GTEST_SKIP() << "the sample database is not built";
  const fs::path dir =
      fs::temp_directory_path() /
      ("orvelt-bom-replaced-" + std::to_string(getpid()) + "-" + c.change.name + "-" + c.format);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* ext : {".DAT", ".CMT"})
    fs::copy_file(sample.string() + ext, dir / (std::string("ORVELT") + ext));
  const fs::path dat = dir / "ORVELT.DAT";
  // Lines of one table first (they score the column and fill the pipe, so
  // the program waits on it), then misses and other tables' numbers, whose
  // hunks are read after the change.
  std::string bom = "Part Number\n";
  for (int i = 0; i < 1500; ++i) bom += "OV2222A\n";
  for (int i = 0; i < 100; ++i) bom += "ZZQ99999X\nOV74HC00N\nOV2N3055\n";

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
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    execl(ORVELT_EXE, ORVELT_EXE, "bom", "--data", base.c_str(), "--format", c.format, "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ASSERT_EQ(write(in[1], bom.data(), bom.size()), static_cast<ssize_t>(bom.size()));
  close(in[1]);
  std::string written = ReadUntil(out[0], "OV2222A");
  c.change.apply(dat, sample.string() + ".DAT");
  written += ReadUntil(out[0], std::string(1, '\0'));
  const std::string said = ReadUntil(err[0], std::string(1, '\0'));
  close(out[0]);
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fs::remove_all(dir);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
  const int code = WEXITSTATUS(status);
  // Written over, the bytes may still read as a data set.
  EXPECT_TRUE(code == 2 || c.change.apply == WrittenOver) << code << said;
  if (code == 2) {
    EXPECT_NE(said.find("orvelt bom: " + dat.string() + ": damaged data:"), std::string::npos)
        << said;
  }
  nlohmann::json document;
  ASSERT_NO_THROW(document = nlohmann::json::parse(written))
      << written.substr(written.size() > 500 ? written.size() - 500 : 0);
  ASSERT_TRUE(document.is_array());
  ASSERT_GE(document.size(), 1u);
  EXPECT_EQ(document[0].value("typed", ""), "OV2222A");
}

INSTANTIATE_TEST_SUITE_P(Changes, DataReplacedUnderBom,
                         ::testing::Values(Case{{"cut_short", CutShort}, "json"},
                                           Case{{"cut_to_nothing", CutToNothing}, "json"},
                                           Case{{"written_over", WrittenOver}, "json"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.change.name) + "_" + param.param.format;
                         });

}  // namespace
}  // namespace orvelt::e2e
