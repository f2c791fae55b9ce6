#include "startup/splash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbengine/database_engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"

namespace orvelt {
namespace {

constexpr std::size_t kMemory = 0x4000;  // both banks, as on the adapter
constexpr std::uint8_t kUntouched = 0xAA;

// A picture as stored in hunk 1: length word n, tag word, then `body`
// (the optional head byte and the code bytes). n counts the body plus 5.
std::vector<std::uint8_t> Picture(const std::vector<std::uint8_t>& body) {
  const int n = static_cast<int>(body.size()) + 5;
  std::vector<std::uint8_t> p = {static_cast<std::uint8_t>(n & 0xFF),
                                 static_cast<std::uint8_t>(n >> 8), 0x01, 0x00};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& picture) {
  std::vector<std::uint8_t> memory(kMemory, kUntouched);
  DecodeSplashPicture(picture, memory);
  return memory;
}

// Picture byte `linear` (row * 80 + byte) read back from the banked memory.
std::uint8_t At(const std::vector<std::uint8_t>& memory, int linear) {
  return memory[Mode6Offset(linear / 80, linear % 80)];
}

TEST(Mode6Offset, EvenRowsInFirstBankOddRowsInSecond) {
  EXPECT_EQ(Mode6Offset(0, 0), 0u);
  EXPECT_EQ(Mode6Offset(1, 0), 0x2000u);
  EXPECT_EQ(Mode6Offset(2, 5), 85u);
  EXPECT_EQ(Mode6Offset(199, 79), 0x2000u + 80 * 99 + 79);
}

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> body;
  std::vector<std::uint8_t> first;  // the first picture bytes in order
};

class SplashDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SplashDecode, WritesTheExpectedBytesAndNothingAfterThem) {
  const DecodeCase& c = GetParam();
  const auto memory = Decode(Picture(c.body));
  for (std::size_t i = 0; i < c.first.size(); ++i) {
    EXPECT_EQ(At(memory, static_cast<int>(i)), c.first[i]) << "picture byte " << i;
  }
  EXPECT_EQ(At(memory, static_cast<int>(c.first.size())), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SplashDecode,
    ::testing::Values(
        // A run of 31 set pixels after a skipped head byte: 3 full bytes and
        // 7 pending pixels padded with one 0 bit.
        DecodeCase{"ShortRun", {0x00, 0x5F}, {0xFF, 0xFF, 0xFF, 0xFE}},
        // A literal gives its seven bits b6..b0; the final byte is padded.
        DecodeCase{"Literal", {0x00, 0x81}, {0x02}},
        // A head byte that is a code (0x41, above 15) is decoded: one set
        // pixel.
        DecodeCase{"HeadByteIsACode", {0x41}, {0x80}},
        // Head bytes 0x80..0xFF read as negative numbers and are skipped.
        DecodeCase{"NegativeHeadByteSkipped", {0x90, 0x48}, {0xFF, 0x00}},
        // Run of clear pixels then a literal: 0 x 4 then 1111111 -> 0x0F 0xE0.
        DecodeCase{"ClearRunThenLiteral", {0x00, 0x04, 0xFF}, {0x0F, 0xE0}},
        // A run length of 0 draws no pixel; only the final zero byte.
        DecodeCase{"ZeroRun", {0x00, 0x40}, {0x00}},
        // Nothing pending at the end still writes one zero byte.
        DecodeCase{"EightPixelsThenZeroByte", {0x00, 0x48}, {0xFF, 0x00}},
        // Runs that begin inside a byte: 0000001 then 20 set pixels, and
        // 0011111 then 10 clear ones.
        DecodeCase{"SetRunFromMidByte", {0x00, 0x81, 0x54}, {0x03, 0xFF, 0xFF, 0xE0}},
        DecodeCase{"ClearRunFromMidByte", {0x00, 0x9F, 0x0A}, {0x3E, 0x00, 0x00}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SplashDecode, LongRunCountsItsSecondByteAsCode) {
  // 0x7F 0xFF: 31 * 256 + 255 = 8191 set pixels, then a literal 0x80 (seven
  // clear pixels) which must still be decoded after the run's second byte.
  const auto memory = Decode(Picture({0x00, 0x7F, 0xFF, 0x80}));
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(At(memory, i), 0xFF) << i;
  // 7 set pixels pending, then 7 clear ones: 1111111 0 | 000000 padded.
  EXPECT_EQ(At(memory, 1023), 0xFE);
  EXPECT_EQ(At(memory, 1024), 0x00);
  EXPECT_EQ(At(memory, 1025), kUntouched);
}

TEST(SplashDecode, RowsContinueInTheOtherBank) {
  // 648 set pixels: pixel row 0 whole, then the first byte of row 1.
  const auto memory = Decode(Picture({0x00, 0x62, 0x88}));
  for (int b = 0; b < 80; ++b) ASSERT_EQ(memory[b], 0xFF) << b;
  EXPECT_EQ(memory[80], kUntouched);  // row 2 is not next
  EXPECT_EQ(memory[0x2000], 0xFF);
  EXPECT_EQ(memory[0x2001], 0x00);
}

// Set pixels filling exactly `bytes` picture bytes with long runs.
std::vector<std::uint8_t> FillRuns(int bytes) {
  std::vector<std::uint8_t> body = {0x00};
  int pixels = bytes * 8;
  while (pixels > 0) {
    const int run = std::min(pixels, 8191);
    body.push_back(static_cast<std::uint8_t>(0x60 | (run >> 8)));
    body.push_back(static_cast<std::uint8_t>(run & 0xFF));
    pixels -= run;
  }
  return body;
}

TEST(SplashDecode, StopsAtThePositionLimitCountedInPictureBytes) {
  // Exactly 15993 bytes are filled; the literal after them is not taken,
  // so the final byte is a zero byte and the last six stay untouched.
  auto body = FillRuns(kSplashPositionLimit);
  body.push_back(0xFF);
  const auto memory = Decode(Picture(body));
  EXPECT_EQ(At(memory, 0), 0xFF);
  EXPECT_EQ(At(memory, 8000), 0xFF);  // rows past 100: not cut by the banked address
  EXPECT_EQ(At(memory, kSplashPositionLimit - 1), 0xFF);
  EXPECT_EQ(At(memory, kSplashPositionLimit), 0x00);
  for (int i = kSplashPositionLimit + 1; i < 16000; ++i) EXPECT_EQ(At(memory, i), kUntouched) << i;
}

TEST(SplashDecode, ARunPastTheLastRowIsDropped) {
  // 16 long runs are more pixels than the picture holds: nothing is written
  // outside the 200 rows, and memory the picture does not use stays as it was.
  std::vector<std::uint8_t> body = {0x00};
  for (int i = 0; i < 16; ++i) {
    body.push_back(0x7F);
    body.push_back(0xFF);
  }
  const auto memory = Decode(Picture(body));
  for (int i = 0; i < 16000; ++i) ASSERT_EQ(At(memory, i), 0xFF) << i;
  for (std::size_t o = 8000; o < 0x2000; ++o) ASSERT_EQ(memory[o], kUntouched) << o;
  for (std::size_t o = 0x2000 + 8000; o < kMemory; ++o) ASSERT_EQ(memory[o], kUntouched) << o;
}

TEST(SplashDecode, SmallerMemoryIsNeverWrittenPastItsEnd) {
  std::vector<std::uint8_t> body = {0x00};
  for (int i = 0; i < 16; ++i) {
    body.push_back(0x7F);
    body.push_back(0xFF);
  }
  std::vector<std::uint8_t> memory(kGraphicsScreenBytes + 16, kUntouched);
  DecodeSplashPicture(Picture(body), std::span<std::uint8_t>(memory.data(), kGraphicsScreenBytes));
  for (std::size_t o = kGraphicsScreenBytes; o < memory.size(); ++o)
    EXPECT_EQ(memory[o], kUntouched);
}

TEST(SplashDecode, LengthWordBiggerThanThePictureReadsOnlyWhatIsThere) {
  auto picture = Picture({0x00, 0x5F});
  picture[0] = 0xFF;  // claims 255 - 6 code bytes
  picture[1] = 0x00;
  const auto memory = Decode(picture);
  EXPECT_EQ(At(memory, 3), 0xFE);
  EXPECT_EQ(At(memory, 4), kUntouched);
}

TEST(SplashDecode, LongRunCutOffByTheEndTakesZeroForItsSecondByte) {
  // 0x61 with its second byte missing: 1 * 256 + 0 = 256 set pixels.
  const auto memory = Decode(Picture({0x00, 0x61}));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(At(memory, i), 0xFF) << i;
  EXPECT_EQ(At(memory, 32), 0x00);
}

TEST(SplashDecode, TooShortLengthWordDrawsNothing) {
  for (int n : {0, 4, 5, 6}) {
    auto picture = Picture({0x00, 0x5F});
    picture[0] = static_cast<std::uint8_t>(n);
    const auto memory = Decode(picture);
    EXPECT_EQ(At(memory, 0), kUntouched) << "n = " << n;
  }
  EXPECT_EQ(Decode({0x07, 0x00, 0x01})[0], kUntouched);  // no code bytes at all
}

TEST(WriteMode6Pbm, WritesRowsInScreenOrder) {
  std::vector<std::uint8_t> memory(kMemory, 0);
  memory[Mode6Offset(0, 0)] = 0x80;
  memory[Mode6Offset(1, 79)] = 0x01;
  memory[Mode6Offset(199, 0)] = 0xC0;
  const std::string path = ::testing::TempDir() + "splash_test.pbm";
  ASSERT_TRUE(WriteMode6Pbm(memory, path));
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "P4\n640 200\n";
  ASSERT_EQ(data.size(), header.size() + 16000);
  EXPECT_EQ(data.substr(0, header.size()), header);
  const auto px = [&](int linear) {
    return static_cast<std::uint8_t>(data[header.size() + linear]);
  };
  EXPECT_EQ(px(0), 0x80);
  EXPECT_EQ(px(80 + 79), 0x01);
  EXPECT_EQ(px(199 * 80), 0xC0);
  EXPECT_EQ(px(1), 0x00);
  std::remove(path.c_str());
}

TEST(WriteMode6Pbm, FailsForAnUnwritablePath) {
  std::vector<std::uint8_t> memory(kMemory, 0);
  EXPECT_FALSE(WriteMode6Pbm(memory, "/nonexistent-dir/x.pbm"));
}

struct SplashRig {
  explicit SplashRig(bool mono) : platform(Options(mono)) {
    settings.monochromeDisplay = mono;
    platform.SetVideoMode(kModeColourText);
  }
  static HeadlessOptions Options(bool mono) {
    HeadlessOptions o;
    o.mono = mono;
    return o;
  }
  HeadlessPlatform platform;
  Fatal fatal{platform};
  UserSettings settings;
  Splash splash{platform, fatal, settings};
};

TEST(DrawSplash, ColourDisplayDecodesIntoModeSixAndReturnsToText) {
  SplashRig rig(false);
  rig.splash.DrawSplash(Picture({0x00, 0x5F}));
  EXPECT_EQ(rig.platform.VideoMode(), kModeCga640);
  const std::uint8_t* memory = rig.platform.GraphicsMemory();
  EXPECT_EQ(memory[0], 0xFF);
  EXPECT_EQ(memory[3], 0xFE);
  // No EGA or VGA is detected here: set pixels are light blue.
  EXPECT_EQ(rig.platform.GraphicsPalette(), 9);
  rig.splash.EndSplash();
  EXPECT_EQ(rig.platform.VideoMode(), kModeColourText);
}

TEST(DrawSplash, MonochromeDisplayDrawsTheTextArtAndStaysInTextMode) {
  SplashRig rig(true);
  // First byte 1010 0000: blocks in columns 1 and 3; last byte all set.
  rig.settings.bytes[UserSettings::kMonoPicture] = 0xA0;
  rig.settings.bytes[UserSettings::kMonoPicture + UserSettings::kMonoPictureBytes - 1] = 0xFF;
  rig.splash.DrawSplash(Picture({0x00, 0x5F}));
  EXPECT_EQ(rig.platform.VideoMode(), kModeColourText);
  EXPECT_EQ(rig.platform.Char(1, 1), 0xDB);
  EXPECT_EQ(rig.platform.Char(2, 1), ' ');
  EXPECT_EQ(rig.platform.Char(3, 1), 0xDB);
  EXPECT_EQ(rig.platform.Attr(1, 1), 0x0F);
  // 1992 cells: rows 1 to 24 and the first 72 cells of row 25.
  for (int c = 65; c <= 72; ++c) EXPECT_EQ(rig.platform.Char(c, 25), 0xDB) << c;
  EXPECT_EQ(rig.platform.Char(73, 25), ' ');
  EXPECT_EQ(rig.platform.Char(1, 2), ' ');
  rig.splash.EndSplash();
  EXPECT_EQ(rig.platform.VideoMode(), kModeColourText);
}

// The picture is made visible as soon as it is drawn: the resident hunks
// load after it without a key wait, where a display is otherwise updated.
TEST(DrawSplash, ThePictureIsFlushedOnceItIsComplete) {
  struct FlushRecorder : HeadlessPlatform {
    explicit FlushRecorder(HeadlessOptions o) : HeadlessPlatform(std::move(o)) {}
    void Flush() override {
      ++flushes;
      mode = VideoMode();
      firstGraphicsByte = GraphicsMemory()[3];
      firstChar = Char(1, 1);
    }
    int flushes = 0;
    std::uint8_t mode = 0;
    std::uint8_t firstGraphicsByte = 0;
    std::uint8_t firstChar = 0;
  };
  for (bool mono : {false, true}) {
    FlushRecorder platform{HeadlessOptions{}};
    Fatal fatal{platform};
    UserSettings settings;
    settings.monochromeDisplay = mono;
    settings.bytes[UserSettings::kMonoPicture] = 0x80;
    Splash splash{platform, fatal, settings};
    splash.DrawSplash(Picture({0x00, 0x5F}));
    EXPECT_EQ(platform.flushes, 1) << mono;
    if (mono) {
      EXPECT_EQ(platform.firstChar, 0xDB);
    } else {
      EXPECT_EQ(platform.mode, kModeCga640);
      EXPECT_EQ(platform.firstGraphicsByte, 0xFE);  // the last byte of the picture is in
    }
  }
}

// The sample database's picture decodes to the picture its sources hold.
TEST(DrawSplash, SampleDatabasePictureDecodesToItsSource) {
  const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
  std::ifstream source(std::string(ORVELT_SOURCE_DIR) + "/data/sample/splash.pbm",
                       std::ios::binary);
  if (!std::ifstream(base + ".DAT") || !source) GTEST_SKIP() << "the sample database is not built";
  const std::string expected((std::istreambuf_iterator<char>(source)),
                             std::istreambuf_iterator<char>());
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  BlockTable blocks{platform, fatal};
  DatabaseEngine engine{platform, fatal, blocks};
  blocks.Start();
  engine.Start();
  std::vector<std::uint8_t> memory(kMemory, 0);
  int calls = 0;
  engine.SetSplashHook([&](std::span<const std::uint8_t> picture) {
    ++calls;
    DecodeSplashPicture(picture, memory);
  });
  engine.StartUp(base);
  ASSERT_EQ(calls, 1);
  const std::string path = ::testing::TempDir() + "sample_splash.pbm";
  ASSERT_TRUE(WriteMode6Pbm(memory, path));
  std::ifstream in(path, std::ios::binary);
  const std::string decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(decoded == expected);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orvelt
