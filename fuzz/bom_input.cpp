// Any bytes as a bill of materials: the reader either refuses them with a
// message naming the input, or gives lines that each have a field for every
// header, none longer than the limit, in order, with the part-number column
// among them.
#include "query/bom_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_bom_input: %s\n", what);
    std::abort();
  }
}

std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

void ReadAll(const std::string& path, const char* column) {
  orvelt::query::BomInput input;
  if (!input.Open(path, column)) {
    Check(input.Error().rfind(path, 0) == 0, "a refusal that does not name the input");
    return;
  }
  const auto& headers = input.Headers();
  Check(!headers.empty(), "no header");
  Check(input.PartColumn() < headers.size(), "a part-number column past the header");
  orvelt::query::BomLine line;
  std::size_t count = 0;
  int last = 0;
  while (input.Next(line)) {
    ++count;
    Check(line.fields.size() == headers.size(), "a line without a field for every header");
    Check(line.line > last, "lines out of order");
    last = line.line;
    for (const auto& field : line.fields)
      Check(Characters(field) <= orvelt::query::kMaxBomField, "a field too long");
  }
  Check(count == input.LineCount(), "a count that is not the lines read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("bom", 0);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ReadAll(path, "");
  ReadAll(path, "2");
  close(fd);
  return 0;
}
