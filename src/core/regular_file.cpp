/*
 * Opens a path for reading and hands over the descriptor only when it proves to be a regular file;
 * otherwise the result carries an error number and a reason.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvelt {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile file;
  // O_NONBLOCK: opening a pipe with no writer, or a device, returns at once.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    file.error = errno;
    file.why = std::strerror(file.error);
    return file;
  }
  struct stat info {};
  // Type and size are taken from the open descriptor, so they describe the file that will be read
  // even if the path is renamed meanwhile.
  if (fstat(fd, &info) != 0) {
    file.error = errno;
    file.why = std::strerror(file.error);
  } else if (S_ISDIR(info.st_mode)) {
    file.error = EISDIR;
    file.why = "it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    file.error = EINVAL;
    file.why = std::string("not a regular file (") + KindOf(info.st_mode) + ")";
  } else {
    // Reads should block again; from here the caller owns the descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    file.size = info.st_size;
    return file;
  }
  close(fd);
  return file;
}

}  // namespace orvelt
