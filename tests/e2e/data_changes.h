// Ways a data file changes under a running program, for the tests that
// check it ends with a message and a whole document.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvelt::e2e {

struct DataChange {
  const char* name;
  void (*apply)(const std::filesystem::path& dat, const std::filesystem::path& other);
};

inline void CutShort(const std::filesystem::path& dat, const std::filesystem::path&) {
  std::filesystem::resize_file(dat, 8192);
}

inline void CutToNothing(const std::filesystem::path& dat, const std::filesystem::path&) {
  std::filesystem::resize_file(dat, 0);
}

// As `cp` writes over a file: the same inode, emptied, then other bytes.
inline void WrittenOver(const std::filesystem::path& dat, const std::filesystem::path& other) {
  std::ifstream in(other, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Another data set's bytes, every one changed so that no hunk reads the same.
  for (char& c : bytes) c = static_cast<char>(c ^ 0x5A);
  std::ofstream(dat, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads from fd until it holds text or ends.
inline std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  char buffer[4096];
  while (got.find(text) == std::string::npos) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace orvelt::e2e
