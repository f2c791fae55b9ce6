// The physical limit of a lookup in a fresh process: the data file and a
// sorted key array mapped, one binary search, linked statically.
//
//   limit_lookup DATA-FILE KEYS-FILE NUMBER...   or   ... KEYS-FILE -
//
// Prints "table|row" for a number found, an empty line for a miss. The key
// file is written by bench/make_anchors.py.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct Entry {
  std::uint32_t offset;
  std::uint16_t length;
  std::uint8_t table;
  std::uint8_t kind;
  std::uint16_t row;
  std::uint16_t zero;
};
static_assert(sizeof(Entry) == 12);

const std::uint8_t* Map(const char* path, std::size_t& size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size == 0) {
    close(fd);
    return nullptr;
  }
  size = static_cast<std::size_t>(st.st_size);
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  return bytes == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(bytes);
}

struct Keys {
  const Entry* entries = nullptr;
  std::uint32_t count = 0;
  const char* pool = nullptr;
  std::string_view Key(std::uint32_t i) const {
    return {pool + entries[i].offset, entries[i].length};
  }
};

bool Answer(const Keys& keys, const char* typed) {
  char key[512];
  std::size_t n = 0;
  while (*typed != 0 && std::isspace(static_cast<unsigned char>(*typed))) ++typed;
  for (; typed[n] != 0 && n < sizeof key; ++n)
    key[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[n])));
  while (n > 0 && std::isspace(static_cast<unsigned char>(key[n - 1]))) --n;
  const std::string_view wanted(key, n);
  std::uint32_t low = 0, high = keys.count;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    if (keys.Key(mid) < wanted)
      low = mid + 1;
    else
      high = mid;
  }
  if (low < keys.count && keys.Key(low) == wanted) {
    std::printf("%d|%d\n", keys.entries[low].table, keys.entries[low].row);
    return true;
  }
  std::fputs("\n", stdout);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: limit_lookup DATA-FILE KEYS-FILE NUMBER... | ... KEYS-FILE -\n", stderr);
    return 2;
  }
  std::size_t dataSize = 0, keySize = 0;
  const std::uint8_t* data = Map(argv[1], dataSize);
  const std::uint8_t* file = Map(argv[2], keySize);
  if (data == nullptr || file == nullptr || keySize < 16 || std::memcmp(file, "OVKEYS01", 8) != 0) {
    std::fputs("limit_lookup: cannot map the data or key file\n", stderr);
    return 2;
  }
  // The data file's header is read, as any lookup of the real program reads it.
  volatile std::uint8_t first = data[0];
  (void)first;
  Keys keys;
  std::uint32_t poolOffset = 0;
  std::memcpy(&keys.count, file + 8, 4);
  std::memcpy(&poolOffset, file + 12, 4);
  if (16 + static_cast<std::uint64_t>(keys.count) * sizeof(Entry) > poolOffset ||
      poolOffset > keySize) {
    std::fputs("limit_lookup: damaged key file\n", stderr);
    return 2;
  }
  keys.entries = reinterpret_cast<const Entry*>(file + 16);
  keys.pool = reinterpret_cast<const char*>(file + poolOffset);
  bool all = true;
  if (std::strcmp(argv[3], "-") == 0) {
    char line[512];
    while (std::fgets(line, sizeof line, stdin) != nullptr) all = Answer(keys, line) && all;
  } else {
    for (int i = 3; i < argc; ++i) all = Answer(keys, argv[i]) && all;
  }
  return all ? 0 : 1;
}
