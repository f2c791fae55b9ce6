#include "startup/settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/file_replacement.h"
#include "core/regular_file.h"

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

}  // namespace

void Settings::RemoveStaleTemporaries(const std::string& place) {
  const std::size_t slash = place.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : place.substr(0, slash);
  const std::string prefix = place.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kTemporarySuffix || name.rfind(prefix, 0) != 0) continue;
    const std::string suffix = name.substr(prefix.size());
    // mkstemp's six letters and digits; a name of small letters only is
    // more likely the user's own (ORVELT.USR.backup) and is left alone.
    const bool alnum = std::all_of(suffix.begin(), suffix.end(),
                                   [](unsigned char c) { return std::isalnum(c) != 0; });
    const bool lowerOnly = std::all_of(suffix.begin(), suffix.end(),
                                       [](unsigned char c) { return std::islower(c) != 0; });
    if (!alnum || lowerOnly) continue;
    const std::string path = dir + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_size > static_cast<off_t>(UserSettings::kSize) ||
        now - info.st_mtime < kStaleAfterSeconds)
      continue;
    unlink(path.c_str());
  }
  closedir(listing);
}

void Settings::Start() {
  record_ = UserSettings{};
  loaded_ = false;
}

void Settings::LoadUserSettings(bool monochromeDisplay) {
  const std::string place = FileName();
  RemoveStaleTemporaries(place);
  // Settings kept away from a data directory the user cannot write start
  // from the file in that directory, until the first save makes their own.
  const std::string beside = UserSettingsBesideData(baseName_);
  const std::string source = place != beside && access(place.c_str(), F_OK) != 0 ? beside : place;
  const OpenedFile opened = OpenRegularFile(source);
  // No file (or none we may read) is a first run; a file that is no
  // regular file is said, never waited on or read without end.
  if (opened.fd < 0 && (opened.error == EISDIR || opened.error == EINVAL)) {
    fatal_.FileFailure(opened.error, source, opened.error == EINVAL ? opened.why : std::string());
  }
  const int fd = opened.fd;
  if (fd >= 0) {
    std::size_t got = 0;
    bool ok = ReadUpTo(fd, record_.bytes.data(), UserSettings::kSize, got);
    int error = errno;
    close(fd);
    // A read error is the platform's I/O failure; loaded_ stays false, so
    // the half-read record is never saved.
    if (!ok) fatal_.FileFailure(error > 0 ? error : kFailureIo, source);
  }
  record_.bytes[UserSettings::kRecordMark] = 2;
  ClampTo(record_.currentFamily(), 15);
  ClampTo(record_.displayMode(), 4);
  ClampTo(record_.printerKind(), 3);
  ClampTo(record_.colourScheme(), 4);
  ClampTo(record_.columnSetCode(), 5);
  chosenScheme_ = record_.colourScheme();
  if (monochromeDisplay) record_.colourScheme() = 4;
  record_.monochromeDisplay = monochromeDisplay;
  record_.monochromeLook = monochromeDisplay || record_.colourScheme() == 4;
  record_.textColourKind = record_.colourScheme();
  record_.columnSetFlag = record_.columnSetCode() != 1;
  loaded_ = true;
}

void Settings::SaveUserSettings() {
  if (!loaded_) return;
  FileReplacement file(FileName());
  std::string unreported;
  auto bytes = record_.bytes;
  // The monochrome display is this run's choice (--mono, NO_COLOR): the
  // scheme the user chose stays for the runs in colour.
  if (record_.monochromeDisplay && record_.colourScheme() == 4)
    bytes[UserSettings::kColourScheme] = chosenScheme_;
  file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), UserSettings::kSize),
             unreported) &&
      file.Commit(unreported);
}

}  // namespace orvelt
