/*
 * Checks how functions are looked up in a shared library at run time and how a failure is put into
 * words. One suite loads a library through LoadFunctions and tests either the filled pointers or
 * the beginning of the problem text. The other hands file names and a ready-made loader message to
 * PackageOfLibrary and LoadProblem, in place of a real failed load.
 */
#include "platform/loaded_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace orvelt {
namespace {

// LoadFunctions returns one of these after the callback has filled it; problem stays empty when
// the library and each name were found.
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
  const Functions f =
      LoadFunctions<Functions>(c.file, "test library", [&](LoadedLibrary& l, Functions& out) {
        l.Find(out.length, "strlen");
        if (c.otherName != nullptr) l.Find(out.other, c.otherName);
      });
  if (*c.problem == '\0') {
    EXPECT_EQ(f.problem, "");
    // A null pointer has to stop the test here, as the next line calls through it.
    ASSERT_NE(f.length, nullptr);
    EXPECT_EQ(f.length("abc"), 3u);
  } else {
    // Searching backwards from index 0 can match only at index 0, so this is a test of the
    // beginning: the loader may add its own reason after the expected words.
    EXPECT_EQ(f.problem.rfind(c.problem, 0), 0u) << f.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LoadFunctionsTest,
    ::testing::Values(Case{"AllFound", "libc.so.6", nullptr, ""},
                      Case{"NoSuchLibrary", "libno-such-library.so.0", nullptr,
                           "cannot load the test library: libno-such-library.so.0: cannot open "
                           "shared object file"},
                      // The first missing name is the one reported; nothing is called.
                      Case{"LacksAFunction", "libc.so.6", "orvelt_no_such_function",
                           "the test library lacks orvelt_no_such_function"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

struct PackageCase {
  const char* file;
  const char* package;
};

class LibraryPackage : public ::testing::TestWithParam<PackageCase> {};

// The package recommends these libraries; a missing one names what to install.
TEST_P(LibraryPackage, IsNamedWhenTheLoadFails) {
  const PackageCase& c = GetParam();
  EXPECT_EQ(PackageOfLibrary(c.file), c.package);
  const std::string problem =
      LoadProblem("library", c.file, std::string(c.file) + ": cannot open shared object file");
  EXPECT_EQ(problem.rfind(std::string("cannot load the library: ") + c.file +
                              ": cannot open shared object file",
                          0),
            0u);
  // An empty package name marks a library that no package is known for; its message must then not
  // speak of a package at all.
  if (*c.package != '\0') {
    EXPECT_NE(problem.find(std::string("(it comes with the package ") + c.package + ")"),
              std::string::npos)
        << problem;
  } else {
    EXPECT_EQ(problem.find("package"), std::string::npos) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryPackage,
                         ::testing::Values(PackageCase{"libsqlite3.so.0", "libsqlite3-0"},
                                           PackageCase{"libxlsxwriter.so.4", "libxlsxwriter4"},
                                           PackageCase{"libminizip.so.1", "libminizip1"},
                                           PackageCase{"libzip.so.4", "libzip4"},
                                           PackageCase{"libno-such-library.so.0", ""}));

}  // namespace
}  // namespace orvelt
