// A pick-list criterion's value split into the values it names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "query/query_selection.h"

namespace orvelt::query {
namespace {

// Checks how SplitPickValues cuts a comma-separated criterion into values when a value may itself
// hold commas. The caller passes a predicate that says which strings belong to the list, and the
// table gives the pieces expected in order.
struct PickSplitCase {
  const char* name;
  std::string value;
  std::vector<std::string> picks;
};

class PickSplit : public ::testing::TestWithParam<PickSplitCase> {};

TEST_P(PickSplit, NamesEachValueOnce) {
  // A list whose values include two with a comma of their own.
  const std::set<std::string> list = {"TO-92", "SOT-23", "DIP, 8 pins", "DIP, 8 pins, wide", "A"};
  // Trims because a piece after a comma may still carry its space.
  const auto isValue = [&](std::string_view v) { return list.count(TrimSpaces(std::string(v))); };
  EXPECT_EQ(SplitPickValues(GetParam().value, isValue), GetParam().picks);
}

// In LongestValueWins both 'DIP, 8 pins' and 'DIP, 8 pins, wide' are in the list; the longer one
// is taken and leaves 'A'.
INSTANTIATE_TEST_SUITE_P(
    Values, PickSplit,
    ::testing::Values(PickSplitCase{"One", "TO-92", {"TO-92"}},
                      PickSplitCase{"Two", "TO-92, SOT-23", {"TO-92", "SOT-23"}},
                      PickSplitCase{"NoSpaces", "TO-92,SOT-23", {"TO-92", "SOT-23"}},
                      PickSplitCase{"CommaInsideAValue", "DIP, 8 pins", {"DIP, 8 pins"}},
                      PickSplitCase{"CommaValueAmongOthers",
                                    "TO-92, DIP, 8 pins, SOT-23",
                                    {"TO-92", "DIP, 8 pins", "SOT-23"}},
                      PickSplitCase{
                          "LongestValueWins", "DIP, 8 pins, wide, A", {"DIP, 8 pins, wide", "A"}},
                      PickSplitCase{"UnknownPieceKept", "TO-92, TO-3", {"TO-92", "TO-3"}},
                      PickSplitCase{"EmptyPiecesLeftOut", "TO-92,, ,", {"TO-92"}},
                      PickSplitCase{"OnlyCommas", ",", {}}),
    [](const ::testing::TestParamInfo<PickSplitCase>& p) { return std::string(p.param.name); });

TEST(PickSplit, MorePiecesThanAnyListHasIsOneValue) {
  std::string many = "A";
  // Gives kMaxPickValues + 2 pieces with the leading A. Each one is a value, yet the text comes
  // back whole and unsplit.
  for (std::size_t i = 0; i < kMaxPickValues + 1; ++i) many += ",A";
  const auto isValue = [](std::string_view v) { return TrimSpaces(std::string(v)) == "A"; };
  EXPECT_EQ(SplitPickValues(many, isValue), std::vector<std::string>{many});
}

}  // namespace
}  // namespace orvelt::query
