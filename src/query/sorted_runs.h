// Sorting a list that mostly comes in sorted runs (each table keeps its
// numbers in order): the runs are merged pairwise, which costs less than
// sorting the whole. A short run (a list in another order) is sorted with
// what follows it into one of at least minRun items.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace orvelt::query {

// less must be a strict total order (ties broken, e.g. by position), so
// that the result is the one std::sort gives.
template <typename T, typename Less>
void SortRuns(std::vector<T>& items, Less less, std::size_t minRun = 64) {
  const std::size_t n = items.size();
  auto at = [&](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  auto inOrderUpTo = [&](std::size_t end) {
    while (end < n && !less(items[end], items[end - 1])) ++end;
    return end;
  };
  std::vector<std::size_t> runs{0};
  for (std::size_t start = 0; start < n;) {
    std::size_t end = inOrderUpTo(start + 1);
    if (end - start < minRun && end < n) {
      end = std::min(n, start + minRun);
      std::sort(at(start), at(end), less);
      end = inOrderUpTo(end);
    }
    runs.push_back(end);
    start = end;
  }
  while (runs.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      const std::size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
      const auto mid = at(runs[r + 1]);
      if (r + 2 < runs.size() && less(*mid, *(mid - 1))) {
        // What already lies in place at either end stays out of the merge:
        // runs that do not overlap merge at no cost.
        const auto first = std::upper_bound(at(runs[r]), mid, *mid, less);
        const auto last = std::lower_bound(mid, at(end), *(mid - 1), less);
        std::inplace_merge(first, mid, last, less);
      }
      merged.push_back(end);
    }
    runs = std::move(merged);
  }
}

}  // namespace orvelt::query
