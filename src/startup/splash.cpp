#include "startup/splash.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace orvelt {

namespace {

constexpr int kPictureBytes = kSplashBytesPerRow * kSplashHeight;  // 16000
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kWhiteOnBlack = 0x0F;

// Collects pixels into bytes and stores each finished byte at the next
// picture position, dropping whatever falls past the last row.
class PixelWriter {
 public:
  explicit PixelWriter(std::span<std::uint8_t> memory) : memory_(memory) {}

  int Position() const { return position_; }
  bool Full() const { return position_ >= kPictureBytes; }

  void Add(bool set) {
    pending_ = static_cast<std::uint8_t>((pending_ << 1) | (set ? 1 : 0));
    if (++pendingCount_ == 8) {
      Store(pending_);
      pending_ = 0;
      pendingCount_ = 0;
    }
  }

  // length pixels alike, stopping once the picture is full; whole bytes at
  // once where the run covers them (the start decodes 128,000 pixels).
  void AddRun(bool set, int length) {
    while (length > 0 && !Full()) {
      if (pendingCount_ == 0 && length >= 8) {
        Store(set ? 0xFF : 0x00);
        length -= 8;
      } else {
        Add(set);
        --length;
      }
    }
  }

  // The last byte, padded on the right with 0 bits.
  void Finish() { Store(static_cast<std::uint8_t>(pending_ << (8 - pendingCount_))); }

 private:
  void Store(std::uint8_t value) {
    if (position_ < kPictureBytes) {
      const std::size_t offset =
          Mode6Offset(position_ / kSplashBytesPerRow, position_ % kSplashBytesPerRow);
      if (offset < memory_.size()) memory_[offset] = value;
    }
    ++position_;
  }

  std::span<std::uint8_t> memory_;
  int position_ = 0;
  std::uint8_t pending_ = 0;
  int pendingCount_ = 0;
};

}  // namespace

void DecodeSplashPicture(std::span<const std::uint8_t> picture, std::span<std::uint8_t> memory) {
  if (picture.size() < 5) return;
  const int n = picture[0] | (picture[1] << 8);
  // A head byte that reads as a signed number of 15 or less is no code.
  const bool headByte = static_cast<std::int8_t>(picture[4]) <= 15;
  const std::size_t start = headByte ? 5 : 4;
  const int count = headByte ? n - 6 : n - 5;
  if (count <= 0) return;
  const std::size_t end = std::min(picture.size(), start + static_cast<std::size_t>(count));

  PixelWriter writer(memory);
  for (std::size_t i = start; i < end;) {
    if (writer.Position() >= kSplashPositionLimit) break;
    const std::uint8_t b = picture[i++];
    if (b & 0x80) {
      for (int bit = 6; bit >= 0; --bit) writer.Add((b >> bit) & 1);
      continue;
    }
    const bool set = (b & 0x40) != 0;
    int length = b & 0x1F;
    if (b & 0x20) {
      // The low byte of a long run is a code byte too; one cut off by the
      // end of the picture counts as 0.
      const int low = i < end ? picture[i] : 0;
      ++i;
      length = length * 256 + low;
    }
    writer.AddRun(set, length);
  }
  writer.Finish();
}

bool WriteMode6Pbm(std::span<const std::uint8_t> memory, const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) return false;
  if (std::fprintf(file.get(), "P4\n%d %d\n", kSplashWidth, kSplashHeight) < 0) return false;
  std::uint8_t row[kSplashBytesPerRow];
  for (int r = 0; r < kSplashHeight; ++r) {
    for (int b = 0; b < kSplashBytesPerRow; ++b) {
      const std::size_t offset = Mode6Offset(r, b);
      row[b] = offset < memory.size() ? memory[offset] : 0;
    }
    if (std::fwrite(row, 1, sizeof row, file.get()) != sizeof row) return false;
  }
  return std::fflush(file.get()) == 0;
}

void Splash::DrawSplash(std::span<const std::uint8_t> picture) {
  if (settings_.monochromeDisplay) {
    DrawMonoPicture();
    // Shown now: the hunks load without a key wait, where a display is
    // otherwise brought up to date.
    platform_.Flush();
    return;
  }
  if (!platform_.RegisterGraphicsDriver(kCgaDriver) ||
      !platform_.RegisterGraphicsDriver(kEgaDriver)) {
    fatal_.FatalError(kSplashGraphicsError);
  }
  const GraphicsInit init = platform_.InitGraph();
  platform_.SetVideoMode(kModeCga640);
  const bool egaOrVga =
      init.result >= 0 && (init.driver == kEgaDriver || init.driver == kVgaDriver);
  // Set pixels are white on an EGA or VGA, light blue on anything else.
  platform_.SetGraphicsPalette(egaOrVga ? 1 : 9);
  DecodeSplashPicture(picture,
                      std::span<std::uint8_t>(platform_.GraphicsMemory(), kGraphicsScreenBytes));
  platform_.Flush();
}

void Splash::DrawMonoPicture() {
  std::uint8_t* screen = platform_.TextMemory();
  for (std::size_t i = 0; i < kTextScreenBytes; i += 2) {
    screen[i] = ' ';
    screen[i + 1] = kWhiteOnBlack;
  }
  platform_.SetCursorPos(1, 1);
  std::string art;
  art.reserve(UserSettings::kMonoPictureBytes * 8);
  for (std::size_t i = 0; i < UserSettings::kMonoPictureBytes; ++i) {
    const std::uint8_t b = settings_.bytes[UserSettings::kMonoPicture + i];
    for (int bit = 7; bit >= 0; --bit) art.push_back((b >> bit) & 1 ? kFullBlock : ' ');
  }
  platform_.ConsoleWrite(art, kWhiteOnBlack);
}

void Splash::EndSplash() {
  if (!settings_.monochromeDisplay) platform_.CloseGraph();
  platform_.SetVideoMode(kModeColourText);
}

}  // namespace orvelt
