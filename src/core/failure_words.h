// What each failure code means, in words: shown on standard error after
// the terminal program ends on a failure, and by the database checker.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/fatal.h"

namespace orvelt {

// Which file of the set a failure code is about.
enum class FailureFile { kNone, kDatabase, kComments };

struct FailureCode {
  int code;
  FailureFile file;
  std::string_view words;
};

// Every code that FatalError is called with, and the platform's own.
std::span<const FailureCode> FailureCodes();
// nullptr for a code outside the table.
const FailureCode* FindFailureCode(int code);
// The words for a FatalError or platform failure code; a system error
// number gets the system's own words.
std::string FailureWords(int code);
// HunkError(a, b): b names the hunk (100 × hunk + 1000) or the table
// (100 × table + 1010 or + 1020), a the tag or the part.
std::string HunkErrorWords(int a, int b);
// The hunk that HunkError(a, b) names; 0 when b names a table.
int HunkOfHunkError(int b);
// The table that HunkError(a, b) names; 0 when b names a hunk.
int TableOfHunkError(int b);

// One line in words for a program that ended on a failure code or a
// damaged hunk, "BASE.DAT: what is wrong (error 703)"; empty for any other
// end, whose screen says all there is.
std::string EndLine(const EndReport& end);

}  // namespace orvelt
