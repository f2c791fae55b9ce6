// Sorting by runs against the plain sort, and the candidate index, whose
// entries it sorts, against a scan of every number: inputs of several
// interleaved, reversed, short and equal-key runs.
#include "query/sorted_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "query/closest_match.h"

namespace orvelt::query {
namespace {

// A key and the item's place in the input, which breaks ties: equal keys
// keep their input order.
struct Item {
  int key;
  int place;
};
bool operator==(const Item& a, const Item& b) { return a.key == b.key && a.place == b.place; }
bool Less(const Item& a, const Item& b) {
  return a.key != b.key ? a.key < b.key : a.place < b.place;
}

std::vector<int> Ascending(int from, int count, int step = 1) {
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) keys.push_back(from + i * step);
  return keys;
}
std::vector<int> Descending(int from, int count) {
  std::vector<int> keys = Ascending(from, count);
  std::reverse(keys.begin(), keys.end());
  return keys;
}
std::vector<int> Joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> keys;
  for (const auto& p : parts) keys.insert(keys.end(), p.begin(), p.end());
  return keys;
}
// Runs of 1 to 5 keys in no order, from a fixed seed.
std::vector<int> ShortRuns(int count, int range, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> keys;
  while (static_cast<int>(keys.size()) < count) {
    std::vector<int> run(1 + random() % 5);
    for (int& k : run) k = static_cast<int>(random() % static_cast<unsigned>(range));
    std::sort(run.begin(), run.end());
    keys.insert(keys.end(), run.begin(), run.end());
  }
  return keys;
}

struct RunsCase {
  const char* name;
  std::vector<int> keys;
  std::size_t minRun;
};

class SortRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(SortRunsTest, GivesWhatTheSortGives) {
  const RunsCase& c = GetParam();
  std::vector<Item> items;
  for (int k : c.keys) items.push_back({k, static_cast<int>(items.size())});
  std::vector<Item> expected = items;
  std::sort(expected.begin(), expected.end(), Less);
  SortRuns(items, Less, c.minRun);
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ASSERT_EQ(items[i], expected[i])
        << "at " << i << ": key " << items[i].key << " place " << items[i].place;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SortRunsTest,
    ::testing::Values(
        RunsCase{"Empty", {}, 4}, RunsCase{"One", {7}, 4}, RunsCase{"OneRun", Ascending(0, 300), 4},
        // Two tables whose numbers lie between each other's.
        RunsCase{"TwoInterleaved", Joined({Ascending(0, 100, 2), Ascending(1, 100, 2)}), 4},
        // Five, an odd count: the last run waits a round.
        RunsCase{"FiveInterleaved",
                 Joined({Ascending(0, 60, 5), Ascending(1, 60, 5), Ascending(2, 60, 5),
                         Ascending(3, 60, 5), Ascending(4, 60, 5)}),
                 4},
        RunsCase{"SevenInterleavedLongRuns",
                 Joined({Ascending(0, 150, 7), Ascending(3, 150, 7), Ascending(6, 150, 7),
                         Ascending(1, 150, 7), Ascending(5, 150, 7), Ascending(2, 150, 7),
                         Ascending(4, 150, 7)}),
                 64},
        RunsCase{"Reversed", Descending(0, 200), 4},
        RunsCase{
            "ReversedRunsBetweenSorted",
            Joined({Ascending(0, 50), Descending(25, 50), Ascending(10, 50), Descending(0, 7)}), 4},
        RunsCase{"RunsThatDoNotOverlap",
                 Joined({Ascending(200, 50), Ascending(100, 50), Ascending(0, 50)}), 4},
        RunsCase{"OverlapOnlyAtTheEnds",
                 Joined({Ascending(0, 50), Ascending(45, 50), Ascending(90, 50)}), 4},
        // Equal keys across runs and within them keep their input order.
        RunsCase{"EqualKeys",
                 Joined({std::vector<int>(40, 5),
                         Ascending(0, 10),
                         std::vector<int>(30, 5),
                         {5, 5, 4, 5, 6, 5}}),
                 4},
        RunsCase{"AllEqual", std::vector<int>(500, 1), 64},
        RunsCase{"ShortRuns", ShortRuns(400, 50, 1), 4},
        RunsCase{"ShortRunsDefaultMinimum", ShortRuns(2000, 300, 2), 64},
        RunsCase{"ShortRunsAfterLongOnes",
                 Joined({Ascending(0, 300, 3), Ascending(1, 300, 3), ShortRuns(500, 900, 3),
                         Ascending(2, 100, 9)}),
                 64}),
    [](const ::testing::TestParamInfo<RunsCase>& p) { return std::string(p.param.name); });

// The index on numbers from tables of interleaved ranges, a table in
// reverse order, competitors' short lists and the same number in several
// tables: every key finds, through rule 1, exactly the numbers a scan of
// the whole list finds, in table order.
TEST(IndexAgainstAScan, EveryKeyFindsWhatTheScanFinds) {
  std::vector<IndexedNumber> numbers;
  auto add = [&](int table, bool competitor, const std::string& text, int linked = 1) {
    const int number = static_cast<int>(numbers.size()) + 1;
    numbers.push_back(
        {table, competitor, number, competitor ? linked : number, CountedString(text)});
  };
  auto name = [](const char* prefix, int n) {
    std::string digits = std::to_string(n);
    return prefix + std::string(4 - digits.size(), '0') + digits;
  };
  for (int i = 0; i < 300; i += 2) add(1, false, name("OV", i));
  for (int i = 1; i < 300; i += 2) add(2, false, name("OV", i));
  for (int i = 0; i < 300; i += 3)
    add(3, false, name("OV", i));                             // the same numbers as tables 1 and 2
  for (int i = 200; i-- > 0;) add(4, false, name("OV-", i));  // reversed; keys equal to tables 1-3
  std::mt19937 random(7);
  for (int list = 0; list < 80; ++list) {
    const int size = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < size; ++k) {
      const int i = static_cast<int>(random() % 300);
      // Some lead to no device: a scan leaves those out too.
      add(5, true, name(k % 2 == 0 ? "OV" : "ZX", i), static_cast<int>(random() % 3));
    }
  }
  const ClosestMatchIndex index(numbers);
  ASSERT_EQ(index.Size(), numbers.size());

  using Found = std::tuple<int, bool, int>;
  for (int i = 0; i < 300; ++i) {
    for (const char* prefix : {"OV", "ZX"}) {
      const std::string key = name(prefix, i);
      std::vector<Found> scanned;
      for (const IndexedNumber& n : numbers) {
        if (ClosestMatchIndex::Compact(std::string(n.text)) == key &&
            !(n.competitor && n.linkedRow == 0)) {
          scanned.emplace_back(n.table, n.competitor, n.number);
        }
      }
      // Typed with a dash in front, which no stored number has: every
      // number of that key is a candidate of rule 1.
      std::vector<Found> found;
      for (const Candidate& c : index.Closest("-" + key, numbers.size())) {
        if (c.rule == MatchRule::kPunctuation) found.emplace_back(c.table, c.competitor, c.number);
      }
      ASSERT_EQ(found, scanned) << key;
    }
  }
}

}  // namespace
}  // namespace orvelt::query
