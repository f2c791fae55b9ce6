// --splash-out writes the picture the headless program decoded at start.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "screens_e2e_support.h"
#include "startup/splash.h"

namespace orvelt::e2e {
namespace {

// Checks the start picture through the file that --splash-out writes: on the default display it
// must equal the sample picture, and with --mono nothing may be written while the first start
// screen still appears. Each test works on its own copy of the sample database and puts the output
// there.
TEST(ScreensSplash, SplashOutHoldsTheSamplePicture) {
  const std::string data = CopySampleDatabase();
  if (data.empty()) GTEST_SKIP() << "the sample database is not built";
  const std::string pbm = data + "/splash.pbm";
  const HeadlessRun run = RunHeadless("x", {"--splash-out", pbm}, data);
  EXPECT_EQ(run.exitCode, 3);
  const std::string written = ReadFile(pbm);
  const std::string expected = ReadFile(std::string(ORVELT_SOURCE_DIR) + "/data/sample/splash.pbm");
  const std::size_t header = std::string("P4\n640 200\n").size();
  ASSERT_EQ(written.size(), expected.size());
  ASSERT_EQ(written.substr(0, header), expected.substr(0, header));
  // Rows are compared one by one so that a failure names the pixel row. A row is 640 pixels at 8
  // to the byte, hence 80 bytes, and its last byte must also map inside the graphics screen
  // memory.
  for (int r = 0; r < kSplashHeight; ++r) {
    ASSERT_LT(Mode6Offset(r, kSplashBytesPerRow - 1), kGraphicsScreenBytes) << "pixel row " << r;
    EXPECT_EQ(written.substr(header + 80 * r, 80), expected.substr(header + 80 * r, 80))
        << "pixel row " << r;
  }
}

TEST(ScreensSplash, MonochromeDisplayNeverEntersTheGraphicsMode) {
  const std::string data = CopySampleDatabase();
  if (data.empty()) GTEST_SKIP() << "the sample database is not built";
  const std::string pbm = data + "/splash.pbm";
  const HeadlessRun run = RunHeadless("<snap>", {"--mono", "--splash-out", pbm}, data);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(ReadFile(pbm).empty());
  ASSERT_FALSE(run.snapshots.empty());
  EXPECT_TRUE(Contains(run.snapshots[0], SampleTexts(3).at(526).substr(0, 12)));
}

}  // namespace
}  // namespace orvelt::e2e
