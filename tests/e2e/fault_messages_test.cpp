// What the program says when a file of the set is not what it should be: a
// named pipe or a device is refused at once (never waited on, never read
// without end), and every message names the file at fault in words, with
// the error number in parentheses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "web_server_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

// Runs the program on a private copy of the sample set in which one file has been replaced or
// damaged, and compares its exit code and wording with what is expected. The SetCopy fixture makes
// and removes the copy; the parameterised suites derive from it, alter the file and only then
// start the program on that directory. Special files go through Run, which has a time limit, while
// damaged bytes go through RunOrvelt and, for the worded cases, a server too. The last test builds
// a new set and compares its database with the sample's.
const std::string kSample = std::string(ORVELT_BINARY_DIR) + "/ORVELT";

// A copy of the sample set in a directory of its own, removed at the end.
class SetCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing sample set fails the test here; it does not skip it.
    ASSERT_TRUE(fs::exists(kSample + ".CMT")) << "the sample database is not built";
    dir_ = MakeTempDir("messages");
    ASSERT_FALSE(dir_.empty());
    for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(kSample + ext, dir_ + "/ORVELT" + ext);
  }
  void TearDown() override {
    std::error_code ignored;
    // TearDown also runs when SetUp stopped at an assertion, so dir_ may still be empty. The
    // error_code overload keeps a failed removal from throwing.
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::string File(const char* name) const { return dir_ + "/" + name; }
  // Runs the program with a time limit: a run that waits on a pipe fails
  // as timed out instead of holding the suite.
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), ORVELT_EXE);
    Outcome outcome;
    // One job on one worker. The callback fills outcome by reference, so the result is there once
    // RunJobs returns. The two empty fields are the snapshot path and the label, which this run
    // does not use.
    RunJobs({{args, dir_ + "/stderr.txt", "", ""}}, 1, std::chrono::seconds(30),
            [&](std::size_t, const Outcome& o) { outcome = o; });
    return outcome;
  }
  std::string dir_;
};

enum class Special { kNamedPipe, kZeroDevice, kDirectory };

struct SpecialCase {
  const char* name;
  const char* file;  // of the set, made special
  Special special;
  std::vector<std::string> args;  // DIR stands for the set's directory, BASE for its base name
  int exitCode;
  // Empty means the message is not checked, not that standard error must be silent.
  std::string said;  // on standard error, after the file's path
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface, so SetCopy stays a plain fixture that TEST_F can
// use as well.
class SpecialFile : public SetCopy, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFile, IsRefusedAtOnceAndNamed) {
  const SpecialCase& c = GetParam();
  const std::string path = File(c.file);
  // mkfifo and create_symlink both fail on a path that exists, so the copied file has to go first.
  // For ORVELT.USR, which SetUp does not copy, remove finds nothing and does no harm.
  fs::remove(path);
  switch (c.special) {
    case Special::kNamedPipe:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Special::kZeroDevice:
      // A link needs no privileges, unlike making a device node. The expected text still says
      // character device, so the program has to judge what the link leads to. Removing the
      // directory later deletes the link, not the device.
      fs::create_symlink("/dev/zero", path);
      break;
    case Special::kDirectory:
      fs::create_directory(path);
      break;
  }
  std::vector<std::string> args;
  // The cases are made before any temporary directory exists, so they carry placeholders. Only an
  // argument that is exactly DIR or BASE is replaced.
  for (const std::string& a : c.args)
    args.push_back(a == "DIR" ? dir_ : a == "BASE" ? dir_ + "/ORVELT" : a);
  const Outcome o = Run(args);
  ASSERT_TRUE(o.started);
  EXPECT_FALSE(o.timedOut) << "waited on " << c.file;
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exitCode, c.exitCode) << o.stdErr;
  if (!c.said.empty()) {
    // A search, not a comparison: the command's own prefix may come before the path, and an error
    // number may follow the expected words.
    EXPECT_NE(o.stdErr.find(path + c.said), std::string::npos) << o.stdErr;
  }
}

const std::vector<std::string> kHeadless{"--headless", "--data", "DIR", "--keys", "xxe<Enter>"};
const std::vector<std::string> kLookup{"lookup", "2N2222", "--data", "DIR"};
const std::vector<std::string> kCheck{"check", "BASE"};

// The same settings pipe ends a headless run with code 1 but leaves a lookup at 0. An unusable
// database gives 1 from headless runs and check, and 2 from lookup.
INSTANTIATE_TEST_SUITE_P(
    Files, SpecialFile,
    ::testing::Values(SpecialCase{"SettingsPipeHeadless", "ORVELT.USR", Special::kNamedPipe,
                                  kHeadless, 1, ": not a regular file (a named pipe) (error 22)"},
                      SpecialCase{"SettingsDirectoryHeadless", "ORVELT.USR", Special::kDirectory,
                                  kHeadless, 1, ": Is a directory (error 21)"},
                      SpecialCase{"SettingsPipeLookup", "ORVELT.USR", Special::kNamedPipe, kLookup,
                                  0, ""},
                      SpecialCase{"DatabasePipeHeadless", "ORVELT.DAT", Special::kNamedPipe,
                                  kHeadless, 1, ": not a regular file (a named pipe)"},
                      SpecialCase{"DatabaseZeroHeadless", "ORVELT.DAT", Special::kZeroDevice,
                                  kHeadless, 1, ": not a regular file (a character device)"},
                      SpecialCase{"CommentsDirectoryHeadless", "ORVELT.CMT", Special::kDirectory,
                                  kHeadless, 1, ": it is a directory"},
                      SpecialCase{"DatabasePipeLookup", "ORVELT.DAT", Special::kNamedPipe, kLookup,
                                  2, ": not a regular file (a named pipe)"},
                      SpecialCase{"DatabasePipeCheck", "ORVELT.DAT", Special::kNamedPipe, kCheck, 1,
                                  ": cannot be read: not a regular file (a named pipe)"},
                      SpecialCase{"DatabaseZeroLookup", "ORVELT.DAT", Special::kZeroDevice, kLookup,
                                  2, ": not a regular file (a character device)"},
                      SpecialCase{"DatabaseZeroCheck", "ORVELT.DAT", Special::kZeroDevice, kCheck,
                                  1, ": cannot be read: not a regular file (a character device)"},
                      SpecialCase{"CommentsZeroCheck", "ORVELT.CMT", Special::kZeroDevice, kCheck,
                                  1, ": cannot be read: not a regular file (a character device)"}),
    [](const ::testing::TestParamInfo<SpecialCase>& p) { return std::string(p.param.name); });

std::string Slurped(const std::string& path) { return Slurp(path); }

void Store(const std::string& path, const std::string& bytes) {
  // Truncation leaves no old tail behind shorter contents, and the temporary stream closes at the
  // end of the statement, before the program is started on the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint16_t WordAt(const std::string& bytes, std::size_t at) {
  // Low byte first: bytes 90 01 in hexadecimal give 0x0190, which is 400. Without the unsigned
  // casts a byte from 0x80 up could be sign-extended and set all the higher bits. Both at and at +
  // 1 must lie inside bytes.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Damage done to one file of the set.
struct Damage {
  const char* name;
  const char* file;
  // A plain function pointer, so the lambdas given for it must capture nothing. It works on a copy
  // of the contents; the file changes only when the result is stored.
  std::string (*change)(std::string);
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kCommentDamage[] = {
    {"Empty", "ORVELT.CMT", [](std::string) { return std::string(); }},
    {"Cut", "ORVELT.CMT", [](std::string b) { return b.substr(0, 3000); }},
    {"Zeros", "ORVELT.CMT", [](std::string b) { return std::string(b.size(), '\0'); }},
    {"Flipped", "ORVELT.CMT",
     [](std::string b) {
       // Inverts the bytes at 0, 7, 14 and so on. The size stays the same, and XOR with 0xFF
       // changes every byte it touches.
       for (std::size_t i = 0; i < b.size(); i += 7) b[i] = static_cast<char>(b[i] ^ 0xFF);
       return b;
     }},
};

class DamagedComments : public SetCopy, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedComments, CheckBlamesTheCommentFile) {
  const Damage& d = GetParam();
  // The old contents are read in full before Store truncates the same file, because arguments are
  // evaluated before the call.
  Store(File(d.file), d.change(Slurped(File(d.file))));
  const Ran ran = RunOrvelt({"check", dir_ + "/ORVELT"}, dir_);
  EXPECT_EQ(ran.exitCode, 1);
  // The report on damage comes on standard output and must start with the comment file's path. The
  // untouched database must not be mentioned at all.
  EXPECT_EQ(ran.out.rfind(dir_ + "/ORVELT.CMT", 0), 0u) << ran.out;
  EXPECT_EQ(ran.out.find("ORVELT.DAT"), std::string::npos) << ran.out;
}

INSTANTIATE_TEST_SUITE_P(Variants, DamagedComments, ::testing::ValuesIn(kCommentDamage),
                         [](const ::testing::TestParamInfo<Damage>& p) {
                           return std::string(p.param.name);
                         });

struct WordsCase {
  Damage damage;
  std::string said;  // after "DIR/"
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.damage.name; }

class DamageInWords : public SetCopy, public ::testing::WithParamInterface<WordsCase> {};

// The screen's "ERROR 703 0 0" and "Error HUNK: 3-1400." are the viewer's;
// the commands and the server say what they mean.
TEST_P(DamageInWords, LookupAndServeNameTheFileAndTheFault) {
  const WordsCase& c = GetParam();
  Store(File(c.damage.file), c.damage.change(Slurped(File(c.damage.file))));
  const std::string expected = dir_ + "/" + c.said;
  const Ran ran = RunOrvelt({"lookup", "2N2222", "--data", dir_}, dir_);
  EXPECT_EQ(ran.exitCode, 2);
  // The lookup's whole output on standard error must match, while the server's is only searched
  // for the same text.
  EXPECT_EQ(ran.err, "orvelt lookup: " + expected + "\n");

  e2e::ServedProgram served(dir_);
  EXPECT_EQ(served.Port(), 0);
  EXPECT_NE(served.Said().find(expected), std::string::npos) << served.Said();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamageInWords,
    ::testing::Values(
        WordsCase{{"DatabaseCut", "ORVELT.DAT", [](std::string b) { return b.substr(0, 30000); }},
                  "ORVELT.DAT: damaged data: the file ends inside a hunk (it is cut short or its "
                  "directory is wrong) "
                  "(error 703)"},
        WordsCase{{"CommentsCut", "ORVELT.CMT", [](std::string b) { return b.substr(0, 3000); }},
                  "ORVELT.CMT: damaged data: the member directory is too large or points past the "
                  "end of the file "
                  "(error 776)"},
        WordsCase{{"UnknownHunkTag", "ORVELT.DAT",
                   [](std::string b) {
                     // The directory at 2048: its length, a word, the hunk
                     // count, then one size per hunk.
                     std::size_t hunk4 = 2048 + WordAt(b, 2048);
                     // Sizes start at 2054, after three words, so hunk h has its size at 2052 +
                     // 2h. With a directory of 400 bytes and sizes 100, 200 and 300, hunk 4 would
                     // start at 2048 + 400 + 600 = 3048.
                     for (int h = 1; h <= 3; ++h) hunk4 += WordAt(b, 2048 + 4 + 2 * h);
                     // The tag is the hunk's second word, low byte first, so 03 00 is the type 3
                     // named in the message. The sizes are left alone, so the hunks are still
                     // found where they were.
                     b[hunk4 + 2] = 0x03;
                     b[hunk4 + 3] = 0x00;
                     return b;
                   }},
                  "ORVELT.DAT: damaged data: hunk 4 is damaged: its tag (type 3) is unknown, or "
                  "its contents do not "
                  "fit inside it (error HUNK 3-1400)"}),
    [](const ::testing::TestParamInfo<WordsCase>& p) { return std::string(p.param.damage.name); });

// `build --out DIR/` writes the set under its usual name, as --data DIR/ reads it.
TEST_F(SetCopy, BuildIntoADirectoryWritesTheSetsUsualNames) {
  for (const std::string& out : {dir_ + "/new/", dir_ + "/new"}) {
    // Starting each round with an empty directory keeps the second spelling from passing on files
    // the first one wrote.
    fs::remove_all(dir_ + "/new");
    fs::create_directory(dir_ + "/new");
    const Ran ran =
        RunOrvelt({"build", std::string(ORVELT_SOURCE_DIR) + "/data/sample", "--out", out}, dir_);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ + "/new"))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order. The comparison also rules out any extra
    // file left by the build.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ORVELT.CMT", "ORVELT.DAT", "ORVELT.IDX"})) << out;
    EXPECT_EQ(Slurped(dir_ + "/new/ORVELT.DAT"), Slurped(kSample + ".DAT")) << out;
    // The set is read back through the same spelling, with or without the slash, that it was built
    // with.
    EXPECT_EQ(RunOrvelt({"lookup", "2N2222", "--data", out}, dir_).exitCode, 0) << out;
  }
}

}  // namespace
}  // namespace orvelt::fault
