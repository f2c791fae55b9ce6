#include "dbengine/byte_source.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelt {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(
      new FileByteSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

std::unique_ptr<FileByteSource> FileByteSource::FromDescriptor(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  struct stat info {};
  if (::fstat(own, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(own);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(new FileByteSource(own, static_cast<std::uint64_t>(info.st_size)));
}

FileByteSource::~FileByteSource() {
  if (image_ != nullptr) ::munmap(image_, static_cast<std::size_t>(size_));
  ::close(fd_);
}

std::uint8_t* FileByteSource::MapAt(std::uint64_t offset, std::size_t size) {
  if (!mapTried_) {
    mapTried_ = true;
    if (size_ > 0 && size_ <= SIZE_MAX) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, 0);
      if (map != MAP_FAILED) image_ = static_cast<std::uint8_t*>(map);
    }
  }
  // What does not lie whole in the file is read, so that it fails as a read does.
  if (image_ == nullptr || offset > size_ || size > size_ - offset) return nullptr;
  return image_ + offset;
}

std::int64_t FileByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  // A read may return fewer bytes than asked without reaching the end.
  while (done < buffer.size()) {
    ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

int ReadFailureCode(const ByteSource& source, std::int64_t got) {
  // Reading past the end is the run-time's "disk read error"; a failing
  // device reports its own number.
  if (got >= 0) return kReadPastEnd;
  return source.LastError() > 0 ? source.LastError() : kReadFailed;
}

std::int64_t MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (offset >= bytes_.size()) return 0;
  std::size_t n = bytes_.size() - static_cast<std::size_t>(offset);
  if (n > buffer.size()) n = buffer.size();
  if (n == 0) return 0;
  std::memcpy(buffer.data(), bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

}  // namespace orvelt
