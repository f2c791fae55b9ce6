#include "core/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvelt {

namespace {

// "out" gives ".", "/out" gives "/" and "/a/out" gives "/a", so the result can always be opened as
// a directory name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than it was given, so the rest is offered again until none is left.
// On false, errno still holds the reason for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-orvelt";
constexpr std::size_t kUniqueLetters = 6;  // mkstemp's XXXXXX
constexpr time_t kOrphanAfterSeconds = 60;

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The writer's process id when name is one of stem's temporaries, else 0.
pid_t TemporaryWriter(std::string_view name, const std::string& stem) {
  if (name.size() <= stem.size() + 1 || name.substr(0, stem.size()) != stem ||
      name[stem.size()] != '.')
    return 0;
  name.remove_prefix(stem.size() + 1);
  for (std::string_view side : {"-journal", "-wal", "-shm"}) {
    if (name.size() > side.size() && name.substr(name.size() - side.size()) == side) {
      name.remove_suffix(side.size());
      break;
    }
  }
  if (name.size() <= kTemporaryMark.size() ||
      name.substr(name.size() - kTemporaryMark.size()) != kTemporaryMark) {
    return 0;
  }
  name.remove_suffix(kTemporaryMark.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || name.size() - dot - 1 != kUniqueLetters)
    return 0;
  long pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9' || pid > 1'000'000'000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

std::vector<std::pair<std::string, pid_t>> ListTemporaries(const std::string& place) {
  std::vector<std::pair<std::string, pid_t>> found;
  const std::string dir = DirectoryOf(place);
  const std::string stem = BaseNameOf(place);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = readdir(listing)) {
    if (const pid_t pid = TemporaryWriter(entry->d_name, stem); pid > 0) {
      found.emplace_back(
          place.find('/') == std::string::npos ? entry->d_name : dir + "/" + entry->d_name, pid);
    }
  }
  closedir(listing);
  std::sort(found.begin(), found.end());
  return found;
}

// The file a replacement of target renames over: a link's file.
std::string PlaceOf(const std::string& target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) return resolved;
  }
  return target;
}

}  // namespace

std::vector<std::string> TemporariesOf(const std::string& target) {
  std::vector<std::string> paths;
  for (auto& [path, pid] : ListTemporaries(PlaceOf(target))) paths.push_back(path);
  return paths;
}

std::vector<std::string> RemoveOrphanTemporaries(const std::string& target) {
  std::vector<std::string> removed;
  const time_t now = time(nullptr);
  for (auto& [path, pid] : ListTemporaries(PlaceOf(target))) {
    // A writer still running (or one we may not signal) keeps its files;
    // so does a file changed lately, which a writer in another process
    // namespace may be filling.
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        now - info.st_mtime < kOrphanAfterSeconds)
      continue;
    if (unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

// The user's link stays; the file it names gets the new version.
FileReplacement::FileReplacement(const std::string& target)
    : target_(target), place_(PlaceOf(target)) {}

FileReplacement::~FileReplacement() { Discard(); }

// The error number comes in by value, so the close and unlink in Discard cannot change the reason
// reported. Always returns false, so that callers can return its result.
bool FileReplacement::Fail(const std::string& what, int error, std::string& message) {
  message = target_ + ": " + what + ": " + std::strerror(error != 0 ? error : EIO);
  Discard();
  return false;
}

bool FileReplacement::Create(std::string& error) { return Open("cannot create", error); }

bool FileReplacement::Open(const std::string& what, std::string& error) {
  Discard();
  RemoveOrphanTemporaries(place_);
  temporary_ = place_ + "." + std::to_string(getpid()) + ".XXXXXX" + std::string(kTemporaryMark);
  // mkstemp creates with O_EXCL: a name that exists, a link included, is
  // never opened.
  fd_ = mkostemps(temporary_.data(), static_cast<int>(kTemporaryMark.size()), O_CLOEXEC);
  if (fd_ < 0) {
    const int why = errno;
    temporary_.clear();
    return Fail(what, why, error);
  }
  struct stat old {};
  if (stat(place_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // A replaced file keeps its owner where we may give it, then its
    // permissions (set-id bits are not carried over to new contents).
    if (fchown(fd_, old.st_uid, old.st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not ours to give: the new file is the writer's, as any file it makes.
    }
    fchmod(fd_, old.st_mode & 0777);
  } else {
    // mkstemp makes the file private; a new file is made as any other.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool FileReplacement::Write(std::string_view bytes, std::string& error) {
  if (fd_ < 0 && !Open("cannot write", error)) return false;
  if (!WriteAll(fd_, bytes)) return Fail("cannot write", errno, error);
  return true;
}

bool FileReplacement::Finish(std::string& error) {
  // A replacement with nothing written becomes an empty file. When the temporary is already
  // finished, both tests fail and the call does nothing, which lets Commit follow an explicit
  // Finish.
  if (fd_ < 0 && temporary_.empty() && !Open("cannot write", error)) return false;
  if (fd_ >= 0) {
    if (fsync(fd_) != 0) return Fail("cannot write", errno, error);
    const int fd = fd_;
    // Forgotten before the close, so that a failing close does not lead Discard to close the same
    // descriptor again.
    fd_ = -1;
    if (close(fd) != 0) return Fail("cannot write", errno, error);
  }
  return true;
}

bool FileReplacement::Commit(std::string& error) {
  if (!Finish(error)) return false;
  if (rename(temporary_.c_str(), place_.c_str()) != 0) return Fail("cannot replace", errno, error);
  // The temporary's name is gone after the rename; clearing it keeps the destructor from unlinking
  // it.
  temporary_.clear();
  // The rename itself reaches the disk with its directory.
  const int dir = open(DirectoryOf(place_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool ReplacedWhole(const std::string& path) {
  // /dev/stdout and its kind name a descriptor the caller opened, maybe on
  // a regular file: renaming over it would take the caller's file away.
  if (path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0) return false;
  struct stat info {};
  // Only a missing name counts as replaceable here. Any other stat failure returns false, and
  // WriteFileWhole then meets the reason when it opens the path.
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  if (ReplacedWhole(path)) {
    FileReplacement file(path);
    return file.Write(bytes, error) && file.Commit(error);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = path + ": cannot write: it is a directory";
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0 && WriteAll(fd, bytes);
  int why = errno;
  // The close is made in any case, but its error counts only when the writing went well, so the
  // first failure is the one reported.
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (!ok) error = path + ": cannot write: " + std::strerror(why != 0 ? why : EIO);
  return ok;
}

void ReportOversizedWrites() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace orvelt
