// Any bytes as a stored index of part numbers: read it back, with its
// checksums made to match so that the checks behind them are reached too,
// then ask every table for its names and numbers, search it, look numbers
// up and rank closest matches; also opened to be checked a page at a time.
#include "query/number_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace orvelt::query;
using namespace std::literals;

namespace {

std::uint64_t Get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
void Set64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void LookUp(const NumberIndex& index) {
  std::vector<ExactNumber> exact;
  for (std::string_view number : {"1"sv, "A1"sv, "XAA1000"sv, "OV2222A"sv, "-"sv}) {
    if (index.FindExact(number, exact)) {
      for (const ExactNumber& n : exact) {
        if (n.table < 1 || n.table > index.TableCount()) __builtin_trap();
      }
    }
  }
  if (const ClosestMatchIndex* matches = index.Matches()) {
    for (const char* query : {"OV2222", "2N2222ATR", "SN74HC00N", "XAA100"}) {
      (void)matches->Closest(query);
      (void)matches->WithoutReplacement(query);
    }
  }
}

void Use(const NumberIndex& index) {
  LookUp(index);
  std::vector<int> found;
  for (int t = 0; t <= index.TableCount() + 1; ++t) {
    (void)index.TableName(t);
    for (int row = 0; row <= index.RowCount(t) + 1 && row < 5000; ++row)
      (void)index.PartNumber(t, row);
    for (int e = 0; e <= index.CrossRefCount(t) + 1 && e < 5000; ++e) {
      (void)index.CompetitorNumber(t, e);
      (void)index.LinkedRow(t, e);
    }
    for (std::string_view text : {"1"sv, "22"sv, "A\0B"sv, ""sv}) {
      found.clear();
      index.FindInParts(t, text, found);
      for (int row : found) {
        if (row < 1 || row > index.RowCount(t)) __builtin_trap();
      }
      found.clear();
      index.FindInCrossRefs(t, text, found);
      for (int entry : found) {
        if (entry < 1 || entry > index.CrossRefCount(t)) __builtin_trap();
      }
    }
  }
}

void Read(const std::vector<std::uint8_t>& bytes) {
  // The identity the file names is the one expected: the checks behind it run.
  DataSetIdentity identity;
  if (bytes.size() >= 56) {
    identity.datSize = Get64(bytes.data() + 16);
    identity.cmtSize = Get64(bytes.data() + 24);
    identity.datChanged = static_cast<std::int64_t>(Get64(bytes.data() + 32));
    identity.cmtChanged = static_cast<std::int64_t>(Get64(bytes.data() + 40));
    identity.directorySum = Get64(bytes.data() + 48);
  }
  std::string why;
  if (auto index = NumberIndex::FromBytes(bytes, identity, why)) Use(*index);
  if (auto index = NumberIndex::FromBytes(bytes, identity, why, IndexChecks::kAsRead))
    LookUp(*index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  Read(bytes);
  if (bytes.size() >= 4096 + 8) {
    // The same bytes with every checksum right: the body from the second
    // page, as long as what is left holds its pages' checksums.
    const std::size_t rest = bytes.size() - 4096;
    std::size_t body = rest * 4096 / 4104;
    while (body + 8 * ((body + 4095) / 4096) > rest) --body;
    const std::size_t pages = (body + 4095) / 4096;
    bytes.resize(4096 + body + 8 * pages);
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t p = 0; p < pages; ++p) {
      Set64(bytes.data() + 4096 + body + 8 * p,
            Checksum(all.subspan(4096 + p * 4096, std::min<std::size_t>(4096, body - p * 4096))));
    }
    Set64(bytes.data() + 64, body);
    Set64(bytes.data() + 72, Checksum(all.subspan(4096 + body, 8 * pages)));
    Set64(bytes.data() + 80, Checksum(all.first(80)));
    Read(bytes);
  }
  return 0;
}
