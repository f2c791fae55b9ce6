/*
 * Checks the words that explain to the user why the program ended. FailureCodes is a sorted table
 * that FindFailureCode searches, and FailureWords falls back to a general phrase for a code it
 * lacks. EndLine turns a whole EndReport into one line, adding the file concerned and the error
 * number, or gives an empty line when nothing needs saying. The hunk helpers split the second
 * number of a hunk error into a hunk or a table number.
 */
#include "core/failure_words.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <string>

namespace orvelt {
namespace {

// Starting from 0 and demanding a strict rise also rules out duplicate codes and codes below 1.
// The look-up is compared by address, so it must return the table's own entry and not a copy.
TEST(FailureWords, EveryCodeOfTheTableIsFoundAndSaysSomething) {
  std::set<std::string_view> seen;
  int previous = 0;
  for (const FailureCode& c : FailureCodes()) {
    EXPECT_GT(c.code, previous) << "the table must stay sorted for the look-up";
    previous = c.code;
    EXPECT_EQ(FindFailureCode(c.code), &c) << c.code;
    EXPECT_FALSE(c.words.empty()) << c.code;
    EXPECT_TRUE(seen.insert(c.words).second) << c.code << " says the same as another code";
  }
  EXPECT_EQ(FindFailureCode(702), nullptr);
  EXPECT_EQ(FailureWords(12345678), "an unexplained failure");
}

// The report is filled by position: kind, code, the two hunk numbers, message text, base name,
// file, and the reason that goes with the file.
struct LineCase {
  const char* name;
  EndReport end;
  std::string line;
};

class EndLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(EndLineTest, SaysWhatIsWrongAndInWhichFile) {
  EXPECT_EQ(EndLine(GetParam().end), GetParam().line);
}

using Kind = EndReport::Kind;

// An error code decides which file is named: 703 adds ".DAT" to the base name, 776 adds ".CMT",
// and 366 names none because the fault is in the program. A platform failure names a file just
// when the report carries one. The user's exit and an interrupt give an empty line. So does a
// message already shown on the screen, unless the report also has a file and a reason, which the
// message did not tell.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndLineTest,
    ::testing::Values(
        LineCase{"ShortHunk",
                 {Kind::kError, 703, 0, 0, "", "/d/NEW", "", ""},
                 "/d/NEW.DAT: the file ends inside a hunk (it is cut short or its directory is "
                 "wrong) (error 703)"},
        LineCase{"CommentDirectory",
                 {Kind::kError, 776, 0, 0, "", "/d/NEW", "", ""},
                 "/d/NEW.CMT: the member directory is too large or points past the end of the file "
                 "(error 776)"},
        LineCase{"ProgramFault",
                 {Kind::kError, 366, 0, 0, "", "/d/NEW", "", ""},
                 "the screen stack is full (error 366)"},
        LineCase{
            "BeforeTheBaseNameIsKnown",
            {Kind::kError, 703, 0, 0, "", "", "", ""},
            "the file ends inside a hunk (it is cut short or its directory is wrong) (error 703)"},
        LineCase{"UnknownTag",
                 {Kind::kHunk, 0, 3, 1400, "", "NEW", "", ""},
                 "NEW.DAT: hunk 4 is damaged: its tag (type 3) is unknown, or its contents do not "
                 "fit inside it "
                 "(error HUNK 3-1400)"},
        LineCase{"TableFirstPart",
                 {Kind::kHunk, 0, 1, 1510, "", "NEW", "", ""},
                 "NEW.DAT: table 5 is damaged: its first part does not start with its tag (CB01) "
                 "(error HUNK 1-1510)"},
        LineCase{"TableSecondPart",
                 {Kind::kHunk, 0, 2, 1320, "", "NEW", "", ""},
                 "NEW.DAT: table 3 is damaged: its second part does not start with its tag (CB02) "
                 "(error HUNK 2-1320)"},
        LineCase{"ReadError",
                 {Kind::kPlatform, 5, 0, 0, "", "NEW", "", ""},
                 "Input/output error (error 5)"},
        LineCase{"HeapExhausted",
                 {Kind::kPlatform, 203, 0, 0, "", "NEW", "", ""},
                 "out of memory (error 203)"},
        LineCase{"QuitSignal",
                 {Kind::kPlatform, 128 + SIGQUIT, 0, 0, "", "NEW", "", ""},
                 "ended by signal Quit (error 131)"},
        LineCase{"UsersExit", {Kind::kUserExit, 0, 0, 0, "", "NEW", "", ""}, ""},
        LineCase{"Interrupt", {Kind::kInterrupt, SIGINT, 0, 0, "", "NEW", "", ""}, ""},
        LineCase{"FileOfSettings",
                 {Kind::kPlatform, 21, 0, 0, "", "NEW", "/h/NEW.USR", ""},
                 "/h/NEW.USR: Is a directory (error 21)"},
        LineCase{"FileThatIsNoRegularFile",
                 {Kind::kPlatform, 22, 0, 0, "", "NEW", "/h/NEW.USR",
                  "not a regular file (a named pipe)"},
                 "/h/NEW.USR: not a regular file (a named pipe) (error 22)"},
        LineCase{
            "MessageOnScreen", {Kind::kMessage, 0, 0, 0, "NEW.DAT not found", "NEW", "", ""}, ""},
        LineCase{"MessageOnScreenOfAFileThatIsThere",
                 {Kind::kMessage, 0, 0, 0, "NEW.DAT not found", "NEW", "/d/NEW.DAT",
                  "not a regular file (a named pipe)"},
                 "/d/NEW.DAT: not a regular file (a named pipe)"}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// In these cases the number is 1000 plus 100 times the hunk or table, and the tens digit tells
// which: 1400 has 0 there and gives hunk 4, while 1310 has 1 and gives table 3. Table numbers may
// exceed 9, as (6420 - 1020) / 100 = 54 shows. Each helper returns 0 when the number belongs to
// the other kind, and a number such as 77, which fits neither, gets the general words.
TEST(HunkErrorWords, TellsTheHunkOrTheTableFromTheSecondNumber) {
  EXPECT_EQ(HunkOfHunkError(1400), 4);
  EXPECT_EQ(TableOfHunkError(1400), 0);
  EXPECT_EQ(HunkOfHunkError(1310), 0);
  EXPECT_EQ(TableOfHunkError(1310), 3);
  EXPECT_EQ(TableOfHunkError(6420), 54);
  EXPECT_EQ(HunkOfHunkError(1000), 0);  // hunk 0: the header, never a tagged hunk
  EXPECT_EQ(HunkErrorWords(0, 77), "a damaged hunk");
}

}  // namespace
}  // namespace orvelt
