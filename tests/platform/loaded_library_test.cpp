/*
 * Loads functions out of a shared library by name and checks both outcomes. LoadFunctions opens
 * the file, lets a callback look up each name and returns the filled structure, whose problem text
 * is empty when all went well.
 */
#include "platform/loaded_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace orvelt {
namespace {

// The pointers start as null, so a lookup that did not happen can be told from one that did.
struct Functions {
  std::size_t (*length)(const char*) = nullptr;
  int (*other)(void) = nullptr;
  std::string problem;
};

struct Case {
  const char* name;
  const char* file;
  const char* otherName;  // a second function to look up; null: none
  const char* problem;    // how functions.problem begins; "": none
};

class LoadFunctionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(LoadFunctionsTest, GivesTheFunctionsOrSaysWhatIsWrong) {
  const Case& c = GetParam();
  const Functions f = LoadFunctions<Functions>(c.file, "test library", [&](LoadedLibrary& l, Functions& out) {
    l.Find(out.length, "strlen");
    if (c.otherName != nullptr) l.Find(out.other, c.otherName);
  });
  if (*c.problem == '\0') {
    EXPECT_EQ(f.problem, "");
    ASSERT_NE(f.length, nullptr);
    // Calling the function shows that the pointer leads to the real strlen; the assertion before
    // it keeps a null pointer from being called.
    EXPECT_EQ(f.length("abc"), 3u);
  } else {
    // Compares the beginning alone, as the system loader may add its own words after it.
    EXPECT_EQ(f.problem.rfind(c.problem, 0), 0u) << f.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LoadFunctionsTest,
    ::testing::Values(
        Case{"AllFound", "libc.so.6", nullptr, ""},
        Case{"NoSuchLibrary", "libno-such-library.so.0", nullptr,
             "cannot load the test library: libno-such-library.so.0: cannot open shared object file"},
        // The first missing name is the one reported; nothing is called.
        Case{"LacksAFunction", "libc.so.6", "orvelt_no_such_function", "the test library lacks orvelt_no_such_function"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvelt
