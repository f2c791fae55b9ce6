// The column pages of the result grid: which columns each page holds and
// where they start, for tied groups, columns wider than the screen, and the
// 25 slots and 25 pages the page block has room for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screens/result_grid.h"

namespace orvelt {
namespace {

// Order entries for columns 10, 11, ... with the given widths.
std::vector<OrderSlot> Widths(const std::vector<int>& widths, const std::vector<int>& tied = {}) {
  std::vector<OrderSlot> order;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    OrderSlot s;
    s.column = 10 + static_cast<int>(i);
    s.width = widths[i];
    for (int t : tied) s.tiedToNext = s.tiedToNext || t == static_cast<int>(i) + 1;
    order.push_back(s);
  }
  return order;
}

// (code, start column) of every slot of a page.
std::vector<std::pair<int, int>> PageSlots(const ColumnPages& pages, int page) {
  std::vector<std::pair<int, int>> slots;
  for (int k = 1; k <= pages.Count(page); ++k)
    slots.emplace_back(pages.Code(page, k), pages.Start(page, k));
  return slots;
}

using Slots = std::vector<std::pair<int, int>>;

struct LayoutCase {
  const char* name;
  int partWidth;
  bool crossRef;
  std::vector<OrderSlot> order;
  std::vector<Slots> pages;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PutsEachColumnOnItsPage) {
  const LayoutCase& c = GetParam();
  ColumnPages pages;
  const int n = LayoutColumnPages(pages, c.partWidth, c.crossRef, c.order);
  ASSERT_EQ(n, static_cast<int>(c.pages.size()));
  for (int p = 1; p <= n; ++p) {
    EXPECT_EQ(PageSlots(pages, p), c.pages[static_cast<std::size_t>(p - 1)]) << "page " << p;
    // The start column after the last slot closes the page at 79.
    EXPECT_EQ(pages.Start(p, pages.Count(p) + 1), 79) << "page " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, Layout,
    ::testing::Values(
        LayoutCase{"AllFitOnePage",
                   12,
                   false,
                   Widths({10, 10, 10}),
                   {{{3, 4}, {10, 15}, {11, 25}, {12, 35}}}},
        LayoutCase{"SecondPageStartsWithThePartNumber",
                   12,
                   false,
                   Widths({10, 10, 10, 10, 10, 10, 10, 10}),
                   {{{3, 4}, {10, 15}, {11, 25}, {12, 35}, {13, 45}, {14, 55}, {15, 65}},
                    {{3, 4}, {16, 15}, {17, 25}}}},
        LayoutCase{"CompetitorGridHasTheIndustryNumberOnPageOneOnly",
                   12,
                   true,
                   Widths({10, 10, 10, 10, 10, 10, 10, 10}),
                   {{{255, 4}, {3, 15}, {10, 27}, {11, 37}, {12, 47}, {13, 57}, {14, 67}},
                    {{3, 4}, {15, 15}, {16, 25}, {17, 35}}}},
        // Column 15 alone would fit at 65; tied to 16 the pair does not.
        LayoutCase{"TiedColumnsAreNeverSplit",
                   12,
                   false,
                   Widths({10, 10, 10, 10, 10, 5, 10}, {6}),
                   {{{3, 4}, {10, 15}, {11, 25}, {12, 35}, {13, 45}, {14, 55}},
                    {{3, 4}, {15, 15}, {16, 20}}}},
        LayoutCase{"ColumnWiderThanTheScreenIsSkipped",
                   12,
                   false,
                   Widths({10, 70, 10}),
                   {{{3, 4}, {10, 15}}, {{3, 4}}, {{3, 4}, {12, 15}}}},
        LayoutCase{"NothingButThePartNumber", 12, false, {}, {{{3, 4}}}},
        LayoutCase{"CompetitorGridWithNothingElse", 12, true, {}, {{{255, 4}, {3, 15}}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GridPages, APageHoldsAtMost25Slots) {
  ColumnPages pages;
  // Part number width 4: 31 columns of width 2 would all fit in 79 columns.
  const int n = LayoutColumnPages(pages, 4, false, Widths(std::vector<int>(31, 2)));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pages.Count(1), 25);
  EXPECT_EQ(pages.Code(1, 25), 10 + 23);
  EXPECT_EQ(pages.Start(1, 26), 79);
  // The rest goes on the next page, after the part number again.
  EXPECT_EQ(pages.Count(2), 1 + 31 - 24);
  EXPECT_EQ(pages.Code(2, 1), 3);
  EXPECT_EQ(pages.Code(2, 2), 10 + 24);
  EXPECT_EQ(pages.Code(2, 8), 10 + 30);
}

TEST(GridPages, TheLayoutStopsAt25Pages) {
  ColumnPages pages;
  // Each too-wide column costs a page of its own.
  const int n = LayoutColumnPages(pages, 12, false, Widths(std::vector<int>(31, 70)));
  EXPECT_EQ(n, 25);
  for (int p = 1; p <= 25; ++p) EXPECT_EQ(PageSlots(pages, p), (Slots{{3, 4}})) << "page " << p;
  // Pages past the block read as empty.
  EXPECT_EQ(pages.Count(26), 0);
}

TEST(GridPages, AGroupTooLongForOnePageIsSkippedNotLooped) {
  ColumnPages pages;
  // Columns 10 to 40 all tied: 31 slots cannot fit one page.
  std::vector<int> tied;
  for (int i = 1; i < 31; ++i) tied.push_back(i);
  const int n = LayoutColumnPages(pages, 4, false, Widths(std::vector<int>(31, 2), tied));
  // Pages 1 to 7 each drop the group's first column; from column 17 on the
  // rest of the group fills page 8's 24 free slots.
  ASSERT_EQ(n, 8);
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(PageSlots(pages, p), (Slots{{3, 4}})) << "page " << p;
  EXPECT_EQ(pages.Count(8), 25);
  EXPECT_EQ(pages.Code(8, 2), 17);
  EXPECT_EQ(pages.Code(8, 25), 40);
}

TEST(GridPages, EachLayoutStartsFromClearedPages) {
  ColumnPages pages;
  ASSERT_EQ(LayoutColumnPages(pages, 12, false, Widths({10, 10, 10, 10, 10, 10, 10, 10})), 2);
  ASSERT_EQ(LayoutColumnPages(pages, 12, false, Widths({10})), 1);
  EXPECT_EQ(PageSlots(pages, 1), (Slots{{3, 4}, {10, 15}}));
  EXPECT_EQ(pages.Count(2), 0);
}

}  // namespace
}  // namespace orvelt
