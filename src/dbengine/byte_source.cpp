#include "dbengine/byte_source.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/regular_file.h"

namespace orvelt {

namespace {

// The images mapped now, for the bus-error handler: a file cut short under
// its map faults on the pages it no longer holds. A slot is free while its
// begin is 0; a handler only ever reads the slots.
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<std::atomic<bool>*> cut{nullptr};
};
constexpr int kMappedRanges = 1024;
MappedRange gRanges[kMappedRanges];
std::uintptr_t gPageSize = 4096;
struct sigaction gPreviousBusHandler {};

void OnBusError(int signo, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : gRanges) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = range.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) continue;
    // What the file no longer holds reads as zeros from here on, and the
    // source says it was cut; its reader then ends with the short-read error.
    const std::uintptr_t page = address & ~(gPageSize - 1);
    const std::uintptr_t last = (end + gPageSize - 1) & ~(gPageSize - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), last - page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      if (std::atomic<bool>* cut = range.cut.load(std::memory_order_acquire)) cut->store(true);
      return;
    }
    break;
  }
  // Not a mapped data file's: what was there before ours.
  if ((gPreviousBusHandler.sa_flags & SA_SIGINFO) != 0 &&
      gPreviousBusHandler.sa_sigaction != nullptr) {
    gPreviousBusHandler.sa_sigaction(signo, info, context);
  } else if (gPreviousBusHandler.sa_handler != SIG_DFL &&
             gPreviousBusHandler.sa_handler != SIG_IGN) {
    gPreviousBusHandler.sa_handler(signo);
  } else {
    // The access faults again on return and ends the process as it would have.
    ::signal(SIGBUS, SIG_DFL);
  }
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) gPageSize = static_cast<std::uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, &gPreviousBusHandler);
  });
}

// A slot for [begin, end), else nullptr (the image is then not used).
MappedRange* Register(std::uint8_t* begin, std::size_t size, std::atomic<bool>* cut) {
  InstallBusHandler();
  const auto b = reinterpret_cast<std::uintptr_t>(begin);
  for (MappedRange& range : gRanges) {
    std::uintptr_t expected = 0;
    // Taken with a begin that cannot match until the end is set.
    if (!range.begin.compare_exchange_strong(expected, ~std::uintptr_t{0})) continue;
    range.cut.store(cut);
    range.end.store(b + size);
    range.begin.store(b, std::memory_order_release);
    return &range;
  }
  return nullptr;
}

void Unregister(MappedRange* range) {
  if (range == nullptr) return;
  range->end.store(0);
  range->cut.store(nullptr);
  range->begin.store(0, std::memory_order_release);
}

}  // namespace

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path) {
  const OpenedFile file = OpenRegularFile(path);
  if (file.fd < 0) return nullptr;
  return std::unique_ptr<FileByteSource>(
      new FileByteSource(file.fd, static_cast<std::uint64_t>(file.size)));
}

std::unique_ptr<FileByteSource> FileByteSource::FromDescriptor(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  struct stat info {};
  if (::fstat(own, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(own);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(
      new FileByteSource(own, static_cast<std::uint64_t>(info.st_size)));
}

FileByteSource::~FileByteSource() {
  Unregister(static_cast<MappedRange*>(slot_));
  if (image_ != nullptr) ::munmap(image_, static_cast<std::size_t>(size_));
  ::close(fd_);
}

std::uint8_t* FileByteSource::MapAt(std::uint64_t offset, std::size_t size) {
  if (!mapTried_) {
    mapTried_ = true;
    if (size_ > 0 && size_ <= SIZE_MAX) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE, fd_, 0);
      if (map != MAP_FAILED) {
        // Used only where a cut file's fault can be caught.
        slot_ = Register(static_cast<std::uint8_t*>(map), static_cast<std::size_t>(size_), &cut_);
        if (slot_ != nullptr) {
          image_ = static_cast<std::uint8_t*>(map);
        } else {
          ::munmap(map, static_cast<std::size_t>(size_));
        }
      }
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
    ssize_t got =
        ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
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
