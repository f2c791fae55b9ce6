/*
 * Puts bytes on disk either through a temporary that is renamed over the target or, for what must
 * not be renamed over, straight to the path. Create or the first Write opens the temporary, Finish
 * syncs and closes it, and Commit runs Finish before it renames. The pair fd_ and temporary_ is
 * the state between these calls: an open descriptor means still writing, a name without one means
 * finished, neither means nothing is begun. A failing step goes through Fail, which discards the
 * temporary.
 */
#include "core/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

}  // namespace

FileReplacement::FileReplacement(const std::string& target) : target_(target), place_(target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // The user's link stays; the file it names gets the new version.
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) place_ = resolved;
  }
}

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
  temporary_ = place_ + ".XXXXXX";
  // mkstemp creates with O_EXCL: a name that exists, a link included, is
  // never opened.
  fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int why = errno;
    // No file was made, so the name is cleared before Fail, or Discard would try to unlink it.
    temporary_.clear();
    return Fail(what, why, error);
  }
  // mkstemp makes the file private; the user's files are made as any other.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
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
