// A data file opened for reading: the database file and the comment file.
// Reads are by explicit offset, so hunks and members can be read in any
// order; a memory-backed source serves the tests and the fuzz targets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvelt {

// Platform failure codes of file reads.
inline constexpr int kReadPastEnd = 100;
inline constexpr int kReadFailed = 5;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to buffer.size() bytes from offset; returns how many came
  // (fewer only at the end of the file). A failing device returns -1.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // The platform's error number of the last failed read (0: none known).
  virtual int LastError() const { return 0; }
  // The size bytes at offset inside a private, writable image of the whole
  // file, when the source has one and they lie in it; else nullptr, and the
  // caller reads them with ReadAt. Writes stay in this process.
  virtual std::uint8_t* MapAt(std::uint64_t /*offset*/, std::size_t /*size*/) { return nullptr; }
  // Set once the file under the image was found cut short (its missing
  // pages then read as zeros); nullptr for a source without an image.
  virtual const std::atomic<bool>* CutFlag() const { return nullptr; }
};

// The platform failure code for a read that failed or came up short.
int ReadFailureCode(const ByteSource& source, std::int64_t got);

class FileByteSource : public ByteSource {
 public:
  // nullptr when the file cannot be opened for reading.
  static std::unique_ptr<FileByteSource> Open(const std::string& path);
  // A source of its own over a file already open (fd stays the caller's);
  // nullptr when it is not a regular file.
  static std::unique_ptr<FileByteSource> FromDescriptor(int fd);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  int LastError() const override { return lastError_; }
  // Mapped on first use; pages are read in only when touched.
  // Pages of a file cut short while mapped fault: a handler of the bus
  // error maps zeros there and sets CutFlag(), instead of the process ending.
  std::uint8_t* MapAt(std::uint64_t offset, std::size_t size) override;
  const std::atomic<bool>* CutFlag() const override { return &cut_; }

 private:
  FileByteSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
  int lastError_ = 0;
  bool mapTried_ = false;
  std::uint8_t* image_ = nullptr;
  void* slot_ = nullptr;  // the image's entry among those the handler knows
  std::atomic<bool> cut_{false};
};

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryByteSource(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace orvelt
