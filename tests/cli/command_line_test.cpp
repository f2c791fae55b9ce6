/*
 * Runs the built orvelt program as a child process and checks its exit code, standard output and
 * standard error; the tests at the end check option parsing in-process instead. The fixture gives
 * each test a temporary directory that holds the captured streams and the data directories, key
 * files and snapshots the test makes. Orvelt() forks, redirects the standard streams, executes the
 * program, waits, and reads the streams back into a Result. Headless screens come out as text,
 * which LastSnapshot() cuts into lines. A second run in one test writes over the capture files, so
 * each Result carries its own copy of the text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace orvelt {
namespace {

namespace fs = std::filesystem;

struct Result {
  // Stays -1 until the child has been waited for; Orvelt() then stores an exit status, or 128 plus
  // a signal number, and neither is negative.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Binary, so zero bytes and line ends arrive as they were written. A file that cannot be opened
// reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class CommandLine : public ::testing::Test {
 protected:
  CommandLine() {
    // A writable array and not a pointer to a literal, because mkdtemp() replaces the six X's in
    // place with the name it made.
    char pattern[] = "/tmp/orvelt-cli-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~CommandLine() override {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the whole test process.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs orvelt with the arguments, no terminal, and collects its output.
  // stdoutPath: where standard output goes instead of a file read back.
  Result Orvelt(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    fs::path out = stdoutPath.empty() ? dir_ / "stdout" : fs::path(stdoutPath);
    fs::path err = dir_ / "stderr";
    // From here two processes run this code: the child goes into the branch below and never leaves
    // it, the parent skips it and waits.
    pid_t pid = fork();
    if (pid == 0) {
      freopen("/dev/null", "r", stdin);
      // execv() keeps open descriptors, so the program starts with these files as its standard
      // streams. Opening with "w" empties what an earlier run in the same test left there.
      freopen(out.c_str(), "w", stdout);
      freopen(err.c_str(), "w", stderr);
      // The pointers borrow the text of args, which outlives the call. The casts are needed
      // because execv() takes pointers to non-const characters, and the list must end with a null
      // pointer.
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ORVELT_EXE));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ORVELT_EXE, argv.data());
      // Reached only when execv() fails. _exit() skips the exit handlers and stream flushing that
      // belong to the test process; 127 is the shell's code for a command that could not be run.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // A crash cannot pass for one of the codes the tests expect: an abort, signal 6, gives 134.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A path given by the caller is not read back, and out stays empty. Reading /dev/full would
    // never end, as it supplies zero bytes without limit.
    if (stdoutPath.empty()) r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  // The rows of the last snapshot in a snapshot text.
  static std::vector<std::string> LastSnapshot(const std::string& text) {
    // The search runs from the end, so earlier snapshots are skipped. The marker line becomes
    // element 0, which puts screen row n at element n. Text without a marker gives an empty
    // vector.
    std::size_t at = text.rfind("--- snapshot ");
    std::istringstream in(at == std::string::npos ? "" : text.substr(at));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(CommandLine, HelpListsEveryOption) {
  Result r = Orvelt({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option :
       {"--headless", "--data", "--keys", "--keys-file", "--snapshot", "--attrs", "--printer",
        "--printer-status", "--mono", "--no-mouse", "--free-memory", "--heap", "--dos-version",
        "--program", "--splash-out", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

TEST_F(CommandLine, VersionPrintsTheVersion) {
  Result r = Orvelt({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(r.out.rfind("orvelt ", 0), 0u);
}

TEST_F(CommandLine, BadInvocationsExitWith2AndUsage) {
  // Cases with an empty --keys value already have a valid script, which leaves the option after it
  // as the one thing to refuse.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--headless"},                                     // no key script
      {"--headless", "--keys", "a", "--keys-file", "f"},  // two scripts
      {"--headless", "--keys", "<Nope>"},                 // bad token
      {"--headless", "--keys", "", "--dos-version", "x.y"},
      {"--headless", "--keys", "", "--printer-status", "1FF"},
      {"--headless", "--keys", "", "--heap", "-5"},
      {"--headless", "--keys-file", "/nonexistent/keys"},
      {"--attrs"},  // headless only
      {"--data"},   // needs a value
  };
  for (const auto& args : cases) {
    Result r = Orvelt(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.exitCode, 2) << joined;
    EXPECT_FALSE(r.err.empty()) << joined;
  }
}

// `help` and `help COMMAND` are the same as the --help options.
TEST_F(CommandLine, HelpCommandAnswersAsTheHelpOption) {
  const Result main = Orvelt({"--help"});
  const Result word = Orvelt({"help"});
  EXPECT_EQ(word.exitCode, 0);
  EXPECT_EQ(word.out, main.out);
  for (const char* command : {"lookup", "search", "xref", "families", "tables", "select", "export",
                              "build", "check", "dump"}) {
    // The two forms are run separately and compared with each other, so the help text can change
    // without touching this test; only its first words are fixed below.
    const Result option = Orvelt({command, "--help"});
    const Result asked = Orvelt({"help", command});
    EXPECT_EQ(asked.exitCode, 0) << command;
    EXPECT_EQ(asked.err, "") << command;
    EXPECT_EQ(asked.out, option.out) << command;
    EXPECT_EQ(asked.out.rfind(std::string("usage: orvelt ") + command, 0), 0u) << asked.out;
  }
  const Result unknown = Orvelt({"help", "lokup"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "orvelt: unknown command lokup (orvelt --help lists the commands)\n");
  // help takes one command at most; a second word is a usage error even when both are real
  // commands.
  EXPECT_EQ(Orvelt({"help", "lookup", "search"}).exitCode, 2);
}

// The options a user of the terminal program needs come first; the virtual
// PC's follow under a heading of their own.
TEST_F(CommandLine, MainHelpPutsTheVirtualPcOptionsInTheirOwnSection) {
  const std::string help = Orvelt({"--help"}).out;
  const std::size_t section = help.find("\nVirtual-PC test options:\n");
  // Must stop here on failure: npos is the largest size, so with it as the section every option
  // that is found would seem to come before the heading.
  ASSERT_NE(section, std::string::npos) << help;
  const std::size_t commands = help.find("\nCommands:\n");
  ASSERT_NE(commands, std::string::npos) << help;
  // The line break and two blanks tie the match to the start of a list entry, and the blank after
  // the name keeps --keys from matching --keys-file.
  auto listed = [&](const std::string& option) { return help.find("\n  " + option + " "); };
  for (const char* option : {"--data", "--printer", "--mono", "--version"}) {
    // Also fails for an option that is not listed, since npos is not less than any position.
    EXPECT_LT(listed(option), section) << option;
  }
  for (const char* option :
       {"--headless", "--keys", "--keys-file", "--snapshot", "--attrs", "--printer-status",
        "--no-mouse", "--free-memory", "--heap", "--dos-version", "--program", "--splash-out"}) {
    EXPECT_GT(listed(option), section) << option;
    // The upper bound also catches an option that is not listed: npos would pass the check above
    // but not this one.
    EXPECT_LT(listed(option), commands) << option;
  }
}

// Usage errors say what is wrong with which option or argument, then the
// command's help, and end with 2.
TEST_F(CommandLine, UsageErrorsNameTheOptionOrArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // A table number has to be digits only, above zero and in range: a sign, a trailing blank and
  // 99999999999, which does not fit in 32 bits, are each refused and quoted as typed. An empty
  // value after --data= is refused too, although an empty --keys is a valid script.
  const Case cases[] = {
      {{"lookup", "--table"}, "orvelt lookup: --table needs a value"},
      {{"search", "--table", "x", "2222"}, "orvelt search: --table needs a table number, not 'x'"},
      {{"search", "--table", "0", "2222"}, "orvelt search: --table needs a table number, not '0'"},
      {{"search", "--table", "+5", "2222"},
       "orvelt search: --table needs a table number, not '+5'"},
      {{"search", "--table", "5 ", "2222"},
       "orvelt search: --table needs a table number, not '5 '"},
      {{"search", "--table", "99999999999", "2222"},
       "orvelt search: --table needs a table number, not '99999999999'"},
      {{"search", "-X"}, "orvelt search: unknown option -X"},
      {{"search", "a", "b"}, "orvelt search: give one TEXT to search for"},
      {{"families", "x"}, "orvelt families: takes no arguments"},
      {{"select", "--table", "5", "--where"}, "orvelt select: --where needs a value"},
      {{"export", "--format", "json"}, "orvelt export: give the OUT file or directory"},
      {{"export", "--format", "json", "a", "b"}, "orvelt export: give one OUT"},
      {{"build", "src"}, "orvelt build: --out BASE is required"},
      {{"build", "--bogus"}, "orvelt build: unknown option --bogus"},
      {{"check"}, "orvelt check: give one BASE"},
      {{"dump", "a", "b"}, "orvelt dump: give one BASE"},
      {{"dump", "a", "--force"}, "orvelt dump: --force goes with --sources DIR"},
      {{"--data="}, "orvelt: --data: needs a path"},
      {{"--attrs"}, "orvelt: --attrs is an option of --headless"},
      {{"--headless", "--keys", "a", "--keys", "b"}, "orvelt: give --keys or --keys-file once"},
      {{"--headless", "--keys", "", "--heap", "-5"}, "orvelt: --heap: needs a byte count"},
  };
  for (const Case& c : cases) {
    const Result r = Orvelt(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.exitCode, 2) << joined;
    // Only the first line is compared. If there is no line break, find() gives npos and the whole
    // text is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine) << joined;
    // The line break in front makes the usage start a line of its own after the message.
    EXPECT_NE(r.err.find("\nusage: orvelt"), std::string::npos) << joined;
    EXPECT_EQ(r.out, "") << joined;
  }
}

// After "--" every word is an argument, even one that starts with a dash.
TEST_F(CommandLine, DoubleDashEndsTheOptions) {
  // Without the "--" the same -X is an unknown option and ends with 2, as in the table above. Here
  // it reaches the search as text, which ends with 1 and no message.
  const Result r = Orvelt({"search", "--data", ORVELT_BINARY_DIR, "--", "-X"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(CommandLine, AKeyFileThatCannotBeReadIsNamedWithTheReason) {
  Result r = Orvelt({"--headless", "--keys-file", "/nonexistent/keys"});
  EXPECT_EQ(r.exitCode, 2);
  // The words after the last colon are the system's text for the error, so the user sees why the
  // file could not be read.
  EXPECT_EQ(r.err,
            "orvelt: /nonexistent/keys: cannot read the key file: No such file or directory\n");
}

TEST_F(CommandLine, AWordThatIsNoCommandIsNamedAsSuch) {
  Result r = Orvelt({"lokup", "2N2222"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "orvelt: unknown command lokup (orvelt --help lists the commands)\n");
  EXPECT_EQ(r.out, "");
}

// A full disk under the output is a failure, not a success.
TEST_F(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
  // /dev/full opens normally but refuses each write as if the disk were full. Not every system has
  // it, hence the skip.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string data = ORVELT_BINARY_DIR;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Output may sit in a buffer until it is flushed, so the program can only report these failures
  // if it also checks the final flush.
  const Case cases[] = {
      {{"tables", "--data", data}, "orvelt tables: cannot write to standard output\n"},
      {{"lookup", "--json", "2N2222", "--data", data},
       "orvelt lookup: cannot write to standard output\n"},
      {{"export", "--format", "json", "-", "--data", data},
       "orvelt export: standard output: cannot write\n"},
  };
  for (const Case& c : cases) {
    Result r = Orvelt(c.args, "/dev/full");
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
    EXPECT_EQ(r.err, c.message);
  }
}

// A reader that leaves early (`| head`) did not want the rest: the command
// ends quietly with its own exit code.
TEST_F(CommandLine, AReaderThatLeavesEarlyIsNoFailure) {
  const std::string data = ORVELT_BINARY_DIR;
  const fs::path err = dir_ / "err";
  for (const char* command : {"search OV", "export --format json -"}) {
    // popen() uses sh, which need not know PIPESTATUS, so the pipeline runs in bash. The exe, data
    // directory and error file arrive as $0, $1 and $2. head closes the pipe after 10 bytes, and
    // PIPESTATUS[0] is orvelt's own code, not head's. Death by SIGPIPE would show as 141 (128 +
    // 13).
    const std::string line = "bash -c '\"$0\" " + std::string(command) +
                             " --data \"$1\" 2>\"$2\" | head -c 10 >/dev/null; "
                             "echo ${PIPESTATUS[0]}' '" +
                             std::string(ORVELT_EXE) + "' '" + data + "' '" + err.string() + "'";
    std::string status;
    if (FILE* pipe = popen(line.c_str(), "r")) {
      // Only the echoed status comes through this pipe, since head's output goes to /dev/null.
      char buffer[64];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) status += buffer;
      pclose(pipe);
    }
    EXPECT_EQ(status, "0\n") << command;
    EXPECT_EQ(ReadFile(err), "") << command;
  }
}

TEST_F(CommandLine, EmptyDirectoryEndsWithNotFoundAndWritesTheSettings) {
  fs::path empty = dir_ / "EMPTYDIR";
  fs::create_directory(empty);
  Result r = Orvelt({"--headless", "--data", empty.string(), "--keys", ""});
  EXPECT_EQ(r.exitCode, 1);
  std::vector<std::string> snap = LastSnapshot(r.out);
  // The marker line and 25 screen rows.
  ASSERT_EQ(snap.size(), 26u) << r.out;
  std::string message = empty.string() + "/ORVELT.DAT not found";
  // The 1-based column of a centred message on an 80-column row. A message of 52 characters starts
  // at (82 - 52) / 2 = 15, with 14 blanks on either side; with an odd length the extra blank falls
  // on the right.
  std::size_t column = (82 - message.size()) / 2;
  EXPECT_EQ(snap[13], std::string(column - 1, ' ') + message +
                          std::string(80 - (column - 1) - message.size(), ' '));
  std::string saved = ReadFile(empty / "ORVELT.USR");
  // Stops the test before the bytes below are indexed if the file is missing or short.
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[1], 2);
  EXPECT_EQ(saved[0], 1);     // colour scheme
  EXPECT_EQ(saved[3], 1);     // printer kind
  EXPECT_EQ(saved[4], 1);     // family
  EXPECT_EQ(saved[0x20], 1);  // display mode
  EXPECT_EQ(saved[0x25], 1);  // column-set code
}

TEST_F(CommandLine, SnapshotFileWithAttributesAndKeysFile) {
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the child starts.
  std::ofstream(dir_ / "keys.txt") << "abc\n<Enter>\n";
  fs::path snapshot = dir_ / "snap.txt";
  Result r = Orvelt({"--headless", "--data", (dir_ / "none").string(), "--keys-file",
                     (dir_ / "keys.txt").string(), "--snapshot", snapshot.string(), "--attrs"});
  EXPECT_EQ(r.exitCode, 1);
  // With --snapshot the screen goes to the named file and nothing to standard output.
  EXPECT_TRUE(r.out.empty());
  std::vector<std::string> snap = LastSnapshot(ReadFile(snapshot));
  // The marker line, 25 rows of text and, because of --attrs, 25 rows of attributes.
  ASSERT_EQ(snap.size(), 51u);
  EXPECT_EQ(snap[0], "--- snapshot 1 --- cursor=1,24 beeps=0");
  // An attribute row has two characters for each of the 80 cells, so 160 in all; the attributes of
  // screen row n are at element 25 + n.
  std::string blankRow;
  for (int i = 0; i < 80; ++i) blankRow += "07";
  for (int row = 26; row <= 50; ++row) EXPECT_EQ(snap[row], blankRow) << row;
}

TEST_F(CommandLine, DosVersionBelow2IsRefused) {
  fs::create_directory(dir_ / "d");
  Result r = Orvelt(
      {"--headless", "--data", (dir_ / "d").string(), "--keys", "", "--dos-version", "1.25"});
  EXPECT_EQ(r.exitCode, 1);
  // The message has 25 characters and is centred like the one above: (82 - 25) / 2 = 28, so 27
  // blanks come first. at() throws when the snapshot is too short, which fails the test instead of
  // reading past the end.
  EXPECT_EQ(LastSnapshot(r.out).at(13).substr(27, 25), "Error: DOS 2.0+ required.");
  // The refusal comes before settings are saved, unlike a missing database, where the file is
  // still written.
  EXPECT_FALSE(fs::exists(dir_ / "d" / "ORVELT.USR"));
}

// --mono is this run's display: the saved scheme stays the user's.
TEST_F(CommandLine, MonoKeepsTheChosenSchemeInTheSavedFile) {
  fs::create_directory(dir_ / "m");
  std::string record(288, '\0');
  // Byte 0 is the colour scheme. 2 differs from the 1 that a fresh file gets, so finding it
  // afterwards shows that neither the default nor --mono replaced it.
  record[0] = 2;
  std::ofstream(dir_ / "m" / "ORVELT.USR", std::ios::binary) << record;
  Result r = Orvelt({"--headless", "--data", (dir_ / "m").string(), "--keys", "", "--mono"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(dir_ / "m" / "ORVELT.USR")[0], 2);
}

TEST_F(CommandLine, ProgramPathGivesTheBaseName) {
  struct Case {
    std::string program;
    std::string base;
  };
  // An .EXE ending is dropped before .DAT is added, and a name without one is kept whole. The
  // directories do not exist, so the message on the screen reveals the base that was used.
  const Case cases[] = {
      {(dir_ / "APPS" / "ORVELT.EXE").string(), (dir_ / "APPS" / "ORVELT").string()},
      {(dir_ / "bin" / "orvelt").string(), (dir_ / "bin" / "orvelt").string()},
  };
  for (const Case& c : cases) {
    Result r = Orvelt({"--headless", "--program", c.program, "--keys", ""});
    EXPECT_EQ(r.exitCode, 1) << c.program;
    EXPECT_NE(r.out.find(c.base + ".DAT not found"), std::string::npos) << c.program << r.out;
  }
}

TEST(ViewerOptions, ValuesAreParsed) {
  // Values are given both after an equals sign and as the next argument.
  ViewerOptions o = ParseViewerOptions(
      {"--headless", "--keys=ab",  "--dos-version", "3.30",          "--printer-status",
       "0x90",       "--heap",     "40000",         "--free-memory", "250000",
       "--no-mouse", "--program",  "/p/ORVELT.EXE", "--data",        "/d",
       "--printer",  "/tmp/p.prn", "--splash-out",  "s.pbm",         "--mono"});
  ASSERT_TRUE(o.error.empty()) << o.error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.machine.keys, "ab");
  // The major number is in the low byte and the minor in the high byte: 3 + 30 * 256 = 7683.
  EXPECT_EQ(o.machine.dosVersion, 3 | 30 << 8);
  EXPECT_EQ(o.machine.printerStatus, 0x90);
  EXPECT_EQ(o.machine.heap, 40000);
  EXPECT_EQ(o.machine.freeMemory, 250000);
  EXPECT_TRUE(o.machine.noMouse);
  EXPECT_TRUE(o.machine.mono);
  EXPECT_EQ(o.machine.programPath, "/p/ORVELT.EXE");
  EXPECT_EQ(o.program.dataPath, "/d");
  EXPECT_EQ(o.machine.printerPath, "/tmp/p.prn");
  EXPECT_EQ(o.machine.splashOut, "s.pbm");
}

TEST(ViewerOptions, AnEmptyValueAfterTheEqualsSignIsAnEmptyScript) {
  ViewerOptions o = ParseViewerOptions({"--headless", "--keys=", "--data=/d"});
  ASSERT_TRUE(o.error.empty()) << o.error;
  // A separate flag, because an empty script cannot be told from a missing one by the text alone,
  // and --headless without a script is an error.
  EXPECT_TRUE(o.haveKeys);
  EXPECT_EQ(o.machine.keys, "");
  EXPECT_EQ(o.program.dataPath, "/d");
}

TEST(ViewerOptions, TerminalProgramTakesDataPrinterAndMono) {
  // None of these three needs --headless, and the printer value is stored as typed, with its
  // leading bar.
  ViewerOptions o = ParseViewerOptions({"--data", "x", "--printer", "|lpr", "--mono"});
  EXPECT_TRUE(o.error.empty()) << o.error;
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.machine.printerPath, "|lpr");
}

}  // namespace
}  // namespace orvelt
