#include "cli/temporary_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvelt::cli {

TemporaryOutput::~TemporaryOutput() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool TemporaryOutput::Make(const std::string& target, std::string& problem) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    problem = target + ": cannot replace: " + (S_ISDIR(info.st_mode) ? "it is a directory" : "not a regular file");
    return false;
  }
  std::string pattern = target + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    problem = target + ": cannot create: " + std::strerror(errno);
    return false;
  }
  // mkstemp's 0600 is too private for a file the user asked for.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  target_ = target;
  path_ = pattern;
  return true;
}

bool TemporaryOutput::Commit(std::string& problem) {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) {
    problem = target_ + ": cannot replace: " + std::strerror(errno);
    return false;
  }
  path_.clear();
  return true;
}

}  // namespace orvelt::cli
