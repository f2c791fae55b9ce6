/*
 * Checks how the terminal display module is found and loaded from an ordered list of paths.
 * LoadTerminalScreen returns a screen, or null with a message in error; the tests give it paths
 * that do not exist, a damaged file ahead of the built module, and a missing path ahead of the
 * built module.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal/display.h"

namespace orvelt {
namespace {

const std::string kBuiltModule = std::string(ORVELT_BINARY_DIR) + "/" + kTerminalModuleName;

// A private directory holding a file that only looks like the module.
class TerminalModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvelt-module-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // mkdtemp writes the chosen name into pattern, so it can be copied only after the call.
    dir_ = pattern;
    damaged_ = dir_ + "/" + kTerminalModuleName;
    std::ofstream(damaged_) << "not a shared object\n";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string dir_;
  std::string damaged_;
};

TEST_F(TerminalModuleTest, NoModuleInAnyPlaceNamesItThePlacesAndTheReason) {
  const std::vector<std::string> places{dir_ + "/a/" + kTerminalModuleName,
                                        dir_ + "/b/" + kTerminalModuleName};
  std::string error;
  EXPECT_EQ(LoadTerminalScreen(places, error), nullptr);
  EXPECT_NE(error.find(std::string("cannot load the terminal display ") + kTerminalModuleName),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  for (const std::string& place : places) EXPECT_NE(error.find(place), std::string::npos) << error;
}

TEST_F(TerminalModuleTest, ADamagedModuleIsReportedWithTheLoadersReason) {
  // Found first, it is the one meant: no quiet fall-back to another build's.
  std::string error;
  // The built module stands second, so a search that went on past the damaged file could still
  // return a screen and fail this test.
  EXPECT_EQ(LoadTerminalScreen({damaged_, kBuiltModule}, error), nullptr);
  EXPECT_EQ(error.rfind("cannot load the terminal display: " + damaged_ + ": ", 0), 0u) << error;
}

TEST_F(TerminalModuleTest, TheFirstPlaceThatHoldsTheModuleGivesTheScreen) {
  // A module that was never built gets its own message, apart from one that is there but does not
  // load.
  if (access(kBuiltModule.c_str(), F_OK) != 0) GTEST_FAIL() << kBuiltModule << " is not built";
  std::string error;
  TerminalScreen* screen =
      LoadTerminalScreen({dir_ + "/none/" + kTerminalModuleName, kBuiltModule}, error);
  EXPECT_NE(screen, nullptr) << error;
}

}  // namespace
}  // namespace orvelt
