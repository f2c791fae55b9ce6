#include "startup/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvelt {

namespace {

void ClampTo(std::uint8_t& value, std::uint8_t high) {
  if (value < 1 || value > high) value = 1;
}

// Reads up to size bytes; false on a read error.
bool ReadUpTo(int fd, std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = read(fd, data + got, size - got);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void Settings::Start() {
  record_ = UserSettings{};
  loaded_ = false;
}

void Settings::LoadUserSettings(bool monochromeDisplay) {
  int fd = open(FileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    std::size_t got = 0;
    bool ok = ReadUpTo(fd, record_.bytes.data(), UserSettings::kSize, got);
    int error = errno;
    close(fd);
    // A read error is the platform's I/O failure; loaded_ stays false, so
    // the half-read record is never saved.
    if (!ok) fatal_.PlatformFailure(error > 0 ? error : kFailureIo);
  }
  record_.bytes[UserSettings::kRecordMark] = 2;
  ClampTo(record_.currentFamily(), 15);
  ClampTo(record_.displayMode(), 4);
  ClampTo(record_.printerKind(), 3);
  ClampTo(record_.colourScheme(), 4);
  ClampTo(record_.columnSetCode(), 5);
  if (monochromeDisplay) record_.colourScheme() = 4;
  record_.monochromeDisplay = monochromeDisplay;
  record_.monochromeLook = monochromeDisplay || record_.colourScheme() == 4;
  record_.textColourKind = record_.colourScheme();
  record_.columnSetFlag = record_.columnSetCode() != 1;
  loaded_ = true;
}

void Settings::SaveUserSettings() {
  if (!loaded_) return;
  const std::string target = FileName();
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return;
  bool ok = WriteAll(fd, record_.bytes.data(), UserSettings::kSize) && fsync(fd) == 0;
  // mkstemp makes the file private; settings files are ordinary files.
  fchmod(fd, 0644);
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace orvelt
