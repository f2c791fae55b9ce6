/*
 * Turns the numbers a failed run leaves behind into one readable line. EndLine picks the wording
 * by the kind of end: plain codes go through FailureWords, which asks the sorted table first and
 * the system second, and hunk errors go through HunkErrorWords, which unpacks the hunk or table
 * number from b. The file name in front comes from the table entry's file or from the report
 * itself. Nothing here keeps state, so the functions can be called in any order.
 */
#include "core/failure_words.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace orvelt {

namespace {

using enum FailureFile;

// Sorted by code. Codes that guard the program's own bookkeeping can only
// come from a fault in the program or from data it cannot lay out.
constexpr FailureCode kCodes[] = {
    {100, kNone, "a file ended before the bytes the program had to read"},
    {203, kNone, "out of memory"},
    {204, kNone, "invalid pointer operation"},
    {300, kNone, "the memory block table is full, or a window number is out of range"},
    {301, kNone, "a window that is not open was used"},
    {302, kNone, "a window was opened with a number out of range"},
    {303, kNone, "a window was opened twice"},
    {304, kNone, "a window was closed with a number out of range"},
    {305, kNone, "a list was opened with an unknown mode"},
    {306, kNone, "a list was opened while another was being filled"},
    {307, kNone, "a list got more items than it was opened for"},
    {308, kNone, "a list item was filled twice"},
    {309, kNone, "no window is current"},
    {310, kNone, "a list needs more than 50 columns"},
    {321, kDatabase, "a family number outside the families of the file"},
    {322, kDatabase, "a family lists more than 42 tables"},
    {323, kDatabase, "a table number outside 1 to 65"},
    {366, kNone, "the screen stack is full"},
    {367, kNone, "the screen stack is empty"},
    {372, kDatabase, "a table's display list has more than 30 columns"},
    {392, kDatabase, "a table value points outside its list of values"},
    {393, kDatabase, "a text number above the count of its string table"},
    {394, kDatabase, "the file holds more than 54 tables"},
    {401, kNone, "a list was used with a window number out of range"},
    {402, kNone, "a list that does not exist was used"},
    {403, kNone, "a list was opened twice"},
    {500, kDatabase, "a column number above 31"},
    {502, kDatabase, "the hunk directory lists more than 64 hunks"},
    {703, kDatabase, "the file ends inside a hunk (it is cut short or its directory is wrong)"},
    {704, kDatabase, "a text number above the count of its compressed text hunk"},
    {710, kDatabase, "a word number above the count of the dictionary"},
    {770, kComments, "a member that is not open was read"},
    {771, kComments, "a member number out of range was read"},
    {772, kComments, "a member that is not open was closed"},
    {773, kComments, "a member number out of range was closed"},
    {774, kComments, "the size of a member that is not open was asked for"},
    {775, kComments, "the size of a member number out of range was asked for"},
    {776, kComments, "the member directory is too large or points past the end of the file"},
    {777, kComments, "no memory for the member directory"},
    {778, kComments, "the file was used before it was opened"},
    {888, kNone, "the screen stack overflowed"},
    {905, kNone, "a memory block that is not there was asked for"},
    {998, kComments, "a table's compatibility member is missing"},
    {999, kComments, "the word list member SORT.WRD is missing or too large"},
    {1000, kNone, "the graphics driver could not be registered"},
};

// The second number of a hunk error is 1000 + 100 × number + part. Part 0 means a hunk, 10 or 20
// the first or second part of a table: 1500 is hunk 5, 1510 and 1520 are the two parts of table 5.
constexpr int kHunkBase = 1000;
constexpr int kFirstPart = 10;
constexpr int kSecondPart = 20;

}  // namespace

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const FailureCode> FailureCodes() { return kCodes; }

// Binary search, so a new entry must go in at its place by code or lookups start to miss.
// lower_bound gives the first code not below the one asked for, hence the equality test: 320 lands
// on 321 and yields nullptr, 1001 lands on the end.
const FailureCode* FindFailureCode(int code) {
  const auto* found =
      std::lower_bound(std::begin(kCodes), std::end(kCodes), code,
                       [](const FailureCode& c, int value) { return c.code < value; });
  return found != std::end(kCodes) && found->code == code ? found : nullptr;
}

// The table must be asked first: its codes share the number range with signals and system errors,
// and a code listed there keeps the program's own meaning.
std::string FailureWords(int code) {
  if (const FailureCode* known = FindFailureCode(code)) return std::string(known->words);
  // Signals 1 to 63 are carried as the base plus the signal number, so subtracting the base gives
  // the number back.
  if (code > kFailureSignalBase && code < kFailureSignalBase + 64) {
    return std::string("ended by signal ") + strsignal(code - kFailureSignalBase);
  }
  // The platform's failures carry the system's error number.
  if (code > 0 && code < kFailureSignalBase) return strerror(code);
  // Left for zero, negative codes, the signal base itself and anything from base + 64 up that the
  // table does not list.
  return "an unexplained failure";
}

// 1300 gives (1300 - 1000) / 100 = 3. Exactly 1000 gives 0, which callers read as no hunk.
int HunkOfHunkError(int b) { return b >= kHunkBase && b % 100 == 0 ? (b - kHunkBase) / 100 : 0; }

// The part is taken off before dividing: 1320 gives (1320 - 1000 - 20) / 100 = 3. Any other
// remainder, or a value not above 1000, gives 0.
int TableOfHunkError(int b) {
  const int part = b % 100;
  return b > kHunkBase && (part == kFirstPart || part == kSecondPart) ? (b - kHunkBase - part) / 100
                                                                      : 0;
}

// The remainders 0, 10 and 20 exclude each other, so at most one of the two branches applies. The
// number a appears only in the hunk wording; for a table, the part is read from b. With a = 7, b =
// 1300 reads as hunk 3 with tag type 7, and b = 1320 as the second part of table 3.
std::string HunkErrorWords(int a, int b) {
  if (const int hunk = HunkOfHunkError(b); hunk > 0) {
    return "hunk " + std::to_string(hunk) + " is damaged: its tag (type " + std::to_string(a) +
           ") is unknown, or its contents do not fit inside it";
  }
  if (const int table = TableOfHunkError(b); table > 0) {
    const bool first = b % 100 == kFirstPart;
    return "table " + std::to_string(table) + " is damaged: its " + (first ? "first" : "second") +
           " part does not start with its tag (" + (first ? "CB01" : "CB02") + ")";
  }
  // Reached when b decodes to number 0 or has another remainder, such as 1000, 1010 or 1305.
  return "a damaged hunk";
}

// With no base name the line loses its file prefix but keeps the words and the number.
std::string EndLine(const EndReport& end) {
  const std::string dat = end.baseName.empty() ? std::string() : end.baseName + ".DAT: ";
  switch (end.kind) {
    case EndReport::Kind::kError: {
      const FailureCode* known = FindFailureCode(end.code);
      std::string file;
      // Only a listed code says which file it concerns. With base name X, 703 begins with "X.DAT:
      // " and 999 with "X.CMT: ", while 203 names no file.
      if (known != nullptr && !end.baseName.empty()) {
        if (known->file == kDatabase) file = dat;
        if (known->file == kComments) file = end.baseName + ".CMT: ";
      }
      return file + FailureWords(end.code) + " (error " + std::to_string(end.code) + ")";
    }
    // A reason recorded with the file is more exact than the words for the code, so it replaces
    // them; the code is still printed at the end.
    case EndReport::Kind::kPlatform:
      return (end.file.empty() ? "" : end.file + ": ") +
             (end.fileWhy.empty() ? FailureWords(end.code) : end.fileWhy) + " (error " +
             std::to_string(end.code) + ")";
    // Both raw numbers follow the words, so the pair can be matched with the one shown on the
    // screen.
    case EndReport::Kind::kHunk:
      return dat + HunkErrorWords(end.a, end.b) + " (error HUNK " + std::to_string(end.a) + "-" +
             std::to_string(end.b) + ")";
    case EndReport::Kind::kMessage:
      // The screen says "not found"; a file that is there but no regular file is told.
      return end.file.empty() ? std::string() : end.file + ": " + end.fileWhy;
    // A user exit and an interrupt end up here and give no line.
    default:
      return {};
  }
}

}  // namespace orvelt
