// The commands' warm lookup (a number in, the device it answers out, from
// the index of numbers, in one process) against the in-memory floors over
// the same numbers: a std::unordered_map holding every answer, and the
// binary search of the limit program's sorted key array.
//
//   bench_index_lookup [BASE] [--rounds N] [--step K]
//
// BASE defaults to the stress database of the build (BUILD/bench-data/STRESS,
// with STRESS.IDX and STRESS.keys beside it). Every K-th maker's and
// competitor's number of the index and ten misses are looked up; each round
// times one pass of every side in turn, so that the sides share the
// machine's load. Before any timing the three sides answer every number and
// the program exits 1 when two answers differ.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "query/number_index.h"
#include "query/part_record.h"
#include "query/query_database.h"
#include "tables/text_rules.h"

namespace {

using namespace orvelt;

struct Answer {
  int table = 0, row = 0;
  bool operator==(const Answer&) const = default;
};

double CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The limit program's key file: 12-byte entries sorted by their text.
struct KeyFile {
  struct Entry {
    std::uint32_t offset;
    std::uint16_t length;
    std::uint8_t table, kind;
    std::uint16_t row, zero;
  };
  std::string bytes;
  const Entry* entries = nullptr;
  std::uint32_t count = 0;
  const char* pool = nullptr;

  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < 16 || bytes.compare(0, 8, "OVKEYS01") != 0) return false;
    std::uint32_t poolAt = 0;
    std::memcpy(&count, bytes.data() + 8, 4);
    std::memcpy(&poolAt, bytes.data() + 12, 4);
    if (16 + std::uint64_t{count} * sizeof(Entry) > poolAt || poolAt > bytes.size()) return false;
    entries = reinterpret_cast<const Entry*>(bytes.data() + 16);
    pool = bytes.data() + poolAt;
    return true;
  }
  std::string_view Key(std::uint32_t i) const {
    return {pool + entries[i].offset, entries[i].length};
  }
  Answer Find(std::string_view wanted) const {
    std::uint32_t low = 0, high = count;
    while (low < high) {
      const std::uint32_t mid = low + (high - low) / 2;
      if (Key(mid) < wanted)
        low = mid + 1;
      else
        high = mid;
    }
    if (low < count && Key(low) == wanted) return {entries[low].table, entries[low].row};
    return {};
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = std::string(ORVELT_BINARY_DIR) + "/bench-data/STRESS";
  int rounds = 15, step = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (a == "--step" && i + 1 < argc)
      step = std::max(1, std::atoi(argv[++i]));
    else
      base = a;
  }
  query::QueryDatabase db;
  if (!db.Open(base)) {
    std::fprintf(stderr, "%s: %s\n", base.c_str(), db.Error().c_str());
    return 2;
  }
  std::vector<std::string> notes;
  auto index = query::OpenNumberIndex(db, base, notes, query::IndexChecks::kAsRead);
  if (!index || !index->AnswersLookups()) {
    std::fprintf(stderr, "%s: no index that answers lookups\n", base.c_str());
    return 2;
  }
  db.ShareNumberIndex(index);
  KeyFile keys;
  if (!keys.Load(base + ".keys")) {
    std::fprintf(stderr, "%s.keys: cannot read it (ninja bench_data writes it)\n", base.c_str());
    return 2;
  }

  // The numbers as the lookup prints them, which is how a user types them.
  std::vector<std::string> numbers;
  for (int t = 1; t <= index->TableCount(); ++t) {
    for (int r = 1; r <= index->RowCount(t); r += step)
      numbers.emplace_back(index->PartNumber(t, r));
    for (int e = 1; e <= index->CrossRefCount(t); e += step)
      numbers.emplace_back(index->CompetitorNumber(t, e));
  }
  for (const char* miss :
       {"ZZQ99999X", "0", "2N2222AX", "XAA", "00000", "OV", "~", "XCB", "XAA10000000", "Q1"})
    numbers.emplace_back(miss);

  query::PartRecords records(db, 1);
  auto ours = [&](const std::string& typed) {
    Answer a;
    const int row = records.FindRow(typed);
    if (row > 0) a = {db.Table().Table(), row};
    return a;
  };
  std::unordered_map<std::string, Answer> map;
  std::vector<Answer> expected;
  bool same = true;
  if (!db.Run([&] {
        for (const std::string& n : numbers) {
          const Answer a = ours(n);
          expected.push_back(a);
          if (a.row != 0) map.emplace(n, a);
          const Answer k = keys.Find(n);
          if (!(k == a)) {
            std::fprintf(stderr, "%s: ours %d|%d, the key array %d|%d\n", n.c_str(), a.table, a.row,
                         k.table, k.row);
            same = false;
          }
        }
      })) {
    std::fprintf(stderr, "%s: %s\n", base.c_str(), db.Error().c_str());
    return 2;
  }
  if (!same) return 1;

  std::vector<double> oursNs, mapNs, keysNs;
  long sink = 0;
  const double n = static_cast<double>(numbers.size());
  db.Run([&] {
    for (int round = 0; round < rounds; ++round) {
      double t0 = CpuNs();
      for (const std::string& s : numbers) sink += ours(s).row;
      double t1 = CpuNs();
      oursNs.push_back((t1 - t0) / n);
      t0 = CpuNs();
      for (const std::string& s : numbers) {
        const auto at = map.find(s);
        sink += at == map.end() ? 0 : at->second.row;
      }
      t1 = CpuNs();
      mapNs.push_back((t1 - t0) / n);
      t0 = CpuNs();
      for (const std::string& s : numbers) sink += keys.Find(s).row;
      t1 = CpuNs();
      keysNs.push_back((t1 - t0) / n);
    }
  });
  const double o = Median(oursNs), m = Median(mapNs), k = Median(keysNs);
  std::printf("%zu numbers (%zu found), %d rounds, CPU ns a lookup (median of rounds)\n",
              numbers.size(), map.size(), rounds);
  std::printf("index lookup   %8.1f\n", o);
  std::printf("hash map       %8.1f   ours / hash map  %.2f\n", m, o / m);
  std::printf("key array      %8.1f   ours / key array %.2f\n", k, o / k);
  return sink == -1 ? 3 : 0;
}
