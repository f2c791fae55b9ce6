// Opening a data or settings file for reading: never blocks on a named pipe
// or a device, and takes only a regular file, whose size bounds every read.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvelt {

struct OpenedFile {
  int fd = -1;      // open for reading, blocking reads, close-on-exec
  off_t size = 0;   // of the regular file
  int error = 0;    // when fd < 0: the system's error number (EISDIR for a directory)
  std::string why;  // when fd < 0: in words, "not a regular file (a named pipe)"
};

OpenedFile OpenRegularFile(const std::string& path);

}  // namespace orvelt
