/*
 * Opens the two files of a data set, holds their descriptors and remembers device, inode, size and
 * modification time of each. Open takes these from the descriptors it keeps; StillAtPaths later
 * compares them with what the paths name, and Unchanged with the open files themselves. A file
 * renamed over a path therefore fails the first test but not by itself the second.
 */
#include "query/data_set_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvelt::query {

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<std::int64_t>(info.st_size);
  identity.modifiedNs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return identity;
}

// An open descriptor of a data file, else -1 with why.
int OpenDataFile(const std::string& path, FileIdentity& identity, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  // Asked of the descriptor rather than the path, so the answer is about the very file opened,
  // even if the path is renamed over meanwhile.
  if (::fstat(fd, &info) != 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    why = "cannot open: it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    why = "cannot open: it is not a regular file";
  } else if (info.st_size == 0) {
    why = "the file is empty";
  } else {
    // The one way out that keeps the descriptor; all other branches fall through to the close.
    identity = IdentityOf(info);
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

bool IdentityAt(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  identity = IdentityOf(info);
  return true;
}

std::shared_ptr<const DataSetFiles> DataSetFiles::Open(const std::string& baseName,
                                                       std::string& error) {
  // The constructor is private, out of reach of make_shared.
  std::shared_ptr<DataSetFiles> files(new DataSetFiles());
  files->baseName_ = baseName;
  std::string why;
  files->dat_ = OpenDataFile(baseName + ".DAT", files->datIdentity_, why);
  if (files->dat_ < 0) {
    error = baseName + ".DAT: " + why;
    return nullptr;
  }
  files->cmt_ = OpenDataFile(baseName + ".CMT", files->cmtIdentity_, why);
  // Returning here drops the last reference, and the destructor closes the first file.
  if (files->cmt_ < 0) {
    error = baseName + ".CMT: " + why;
    return nullptr;
  }
  return files;
}

DataSetFiles::~DataSetFiles() {
  if (dat_ >= 0) ::close(dat_);
  if (cmt_ >= 0) ::close(cmt_);
}

bool DataSetFiles::StillAtPaths() const {
  FileIdentity dat, cmt;
  return IdentityAt(baseName_ + ".DAT", dat) && dat == datIdentity_ &&
         IdentityAt(baseName_ + ".CMT", cmt) && cmt == cmtIdentity_;
}

bool DataSetFiles::Unchanged() const {
  struct stat dat {
  }, cmt{};
  return ::fstat(dat_, &dat) == 0 && IdentityOf(dat) == datIdentity_ && ::fstat(cmt_, &cmt) == 0 &&
         IdentityOf(cmt) == cmtIdentity_;
}

std::string DataSetFiles::Edition() const {
  // The edition shows whole seconds only, while the identity compares nanoseconds.
  const std::time_t seconds = static_cast<std::time_t>(datIdentity_.modifiedNs / 1'000'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(when) + ", " + std::to_string(datIdentity_.size) + " bytes";
}

}  // namespace orvelt::query
