/*
 * Exercises the block table on a headless platform whose heap is a byte budget, so that exact
 * sizes set off each purge or failure. Blocks taken under a non-zero tag are tracked: they can be
 * found by tag, and a purge drops them and clears their loaded flags. Tag 0 marks working memory,
 * which a purge leaves alone. Calls that end the program arrive as an exception, which lets a test
 * check the exit code and then the message left on the screen.
 */
#include "dbengine/block_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"

namespace orvelt {
namespace {

class BlockTableTest : public ::testing::Test {
 protected:
  // Gives the test a table over a heap of this many bytes. Start has to run before the test asks
  // for blocks.
  void Make(std::int64_t heap) {
    HeadlessOptions options;
    options.heap = heap;
    platform_ = std::make_unique<HeadlessPlatform>(options);
    fatal_ = std::make_unique<Fatal>(*platform_);
    table_ = std::make_unique<BlockTable>(*platform_, *fatal_);
    table_->Start();
  }
  // Runs a call that must end the program; returns its exit code.
  template <typename F>
  int Ends(F call) {
    try {
      call();
    } catch (const ProgramEnded& end) {
      return end.code;
    }
    // Reached only when the call returned normally. The -1 also makes the caller's comparison with
    // exit code 1 fail.
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  // Declared in order of dependence: members are destroyed in reverse, so the table gives its
  // blocks back while the platform still exists.
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Fatal> fatal_;
  std::unique_ptr<BlockTable> table_;
};

TEST_F(BlockTableTest, TrackedBlocksAreFoundNewestFirstAndZeroFilled) {
  Make(1'000'000);
  std::uint8_t* first = table_->AllocBlock(10, 11);
  first[0] = 0xAA;
  std::uint8_t* second = table_->AllocBlock(30, 11);
  std::uint8_t* other = table_->AllocBlock(5, 12);
  EXPECT_EQ(table_->Count(), 3);
  // Both blocks under tag 11 keep their entries; the search returns the later one, with its 30
  // bytes, and not the 10-byte one.
  EXPECT_EQ(table_->FindBlock(11), second);
  EXPECT_EQ(table_->BlockSize(11), 30);
  EXPECT_EQ(table_->FindBlock(12), other);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(second[i], 0) << i;
  // A tag without an entry has size 0, whereas FindBlock ends the program for it.
  EXPECT_EQ(table_->BlockSize(13), 0);
}

TEST_F(BlockTableTest, UntrackedBlocksAreNeverEnteredPurgedOrFound) {
  Make(1'000'000);
  std::uint8_t* work = table_->AllocBlock(100, 0);
  work[99] = 7;
  table_->AllocBlock(100, 11);
  EXPECT_EQ(table_->Count(), 1);
  table_->PurgeBlocks();
  EXPECT_EQ(table_->Count(), 0);
  EXPECT_EQ(work[99], 7);
  EXPECT_EQ(Ends([&] { table_->FindBlock(0); }), 1);
}

TEST_F(BlockTableTest, FindBlockWithoutEntryIsError905AtColumn25) {
  Make(1'000'000);
  table_->AllocBlock(8, 11);
  EXPECT_EQ(Ends([&] { table_->FindBlock(12); }), 1);
  // Index 24 in the row's text is column 25, counted from 1.
  EXPECT_EQ(platform_->ScreenText(13).substr(24, 30), "ERROR      905       0       0");
}

TEST_F(BlockTableTest, PurgeBlocksClearsTheLoadedFlagOfEveryTag) {
  Make(1'000'000);
  table_->AllocBlock(8, 11);
  table_->SetLoaded(11, true);
  table_->AllocBlock(8, 20);
  table_->SetLoaded(20, true);
  table_->SetLoaded(3, true);  // a hunk without a block keeps its flag
  table_->PurgeBlocks();
  EXPECT_FALSE(table_->Loaded(11));
  EXPECT_FALSE(table_->Loaded(20));
  EXPECT_TRUE(table_->Loaded(3));
  EXPECT_EQ(Ends([&] { table_->FindBlock(11); }), 1);
}

TEST_F(BlockTableTest, OneByteBelowTheMarkPurgesBeforeTakingTheBlock) {
  Make(100'000);
  std::uint8_t* work = table_->AllocBlock(60'000, 0);
  work[0] = 0x55;
  // 60,000 and 20,001 bytes leave 19,999 free, one below the mark of 20,000. The next request
  // therefore purges tag 11 first, although its 100 bytes would have fitted.
  table_->AllocBlock(20'001, 11);
  table_->SetLoaded(11, true);
  ASSERT_EQ(platform_->LargestFreeBlock(), 19'999);
  std::uint8_t* fresh = table_->AllocBlock(100, 12);
  EXPECT_EQ(table_->Count(), 1);
  EXPECT_EQ(table_->FindBlock(12), fresh);
  EXPECT_FALSE(table_->Loaded(11));
  EXPECT_EQ(work[0], 0x55);
  EXPECT_EQ(platform_->LargestFreeBlock(), 100'000 - 60'000 - 100);
}

TEST_F(BlockTableTest, AtTheMarkNothingIsPurged) {
  Make(100'000);
  table_->AllocBlock(60'000, 0);
  table_->AllocBlock(20'000, 11);
  ASSERT_EQ(platform_->LargestFreeBlock(), 20'000);
  // The mark is compared before the block is taken: 20,000 is not below it, and the 19,900 left
  // afterwards does not purge anything by itself.
  table_->AllocBlock(100, 12);
  EXPECT_EQ(table_->Count(), 2);
}

TEST_F(BlockTableTest, RequestLargerThanTheHeapEndsWithInsufficientMemory) {
  Make(50'000);
  table_->AllocBlock(30'000, 11);
  EXPECT_EQ(Ends([&] { table_->AllocBlock(60'000, 12); }), 1);
  // The cache went first, then the request still did not fit.
  EXPECT_EQ(table_->Count(), 0);
  EXPECT_EQ(platform_->ScreenText(13).substr(30, 20), "Insufficient Memory.");
  // Char counts columns from 1, so this is the blank just before the message, which starts in
  // column 31.
  EXPECT_EQ(platform_->Char(30, 13), ' ');
}

TEST_F(BlockTableTest, RequestThatFitsAfterThePurgeSucceeds) {
  Make(50'000);
  table_->AllocBlock(30'000, 11);
  // The 20,000 bytes free are not below the mark; it is the size of the request that forces the
  // purge. With tag 11 gone, 50,000 are free and 40,000 fit.
  std::uint8_t* big = table_->AllocBlock(40'000, 12);
  EXPECT_NE(big, nullptr);
  EXPECT_EQ(table_->Count(), 1);
}

TEST_F(BlockTableTest, SixtySixthRequestIsError300EvenUntracked) {
  Make(10'000'000);
  for (int i = 0; i < BlockTable::kEntries; ++i) table_->AllocBlock(4, 11);
  EXPECT_EQ(table_->Count(), 65);
  // The limit applies before the tag matters: with 65 entries in use, even a block that would not
  // be entered is refused. The large heap keeps a purge from emptying the table on the way.
  EXPECT_EQ(Ends([&] { table_->AllocBlock(4, 0); }), 1);
  EXPECT_EQ(platform_->ScreenText(13).substr(24, 30), "ERROR      300       0       0");
}

TEST_F(BlockTableTest, FreeTrackedBlocksKeepsEntriesAndCanRunTwice) {
  Make(1'000'000);
  table_->AllocBlock(1000, 11);
  table_->AllocBlock(500, 12);
  table_->AllocBlock(250, 0);
  table_->FreeTrackedBlocks();
  // The entries outlive their memory, so they have to record that it has been returned; otherwise
  // the second call would free it again.
  EXPECT_EQ(table_->Count(), 2);
  EXPECT_EQ(platform_->Allocated(), 250);
  table_->FreeTrackedBlocks();  // no double free
  EXPECT_EQ(platform_->Allocated(), 250);
}

TEST_F(BlockTableTest, DestructionReturnsEveryBlock) {
  Make(1'000'000);
  table_->AllocBlock(1000, 11);
  table_->AllocBlock(300, 0);
  // A request for no bytes must be accepted too.
  table_->AllocBlock(0, 0);
  table_.reset();
  EXPECT_EQ(platform_->Allocated(), 0);
}

TEST_F(BlockTableTest, FreeMemoryAtStartIsTheBudgetCappedAt640K) {
  struct Case {
    std::int64_t heap;
    std::int32_t expected;
  };
  // 640K is 655,360 bytes, so the larger heap is reported as that and the smaller one in full.
  for (Case c : {Case{100'000, 100'000}, Case{10'000'000, 655'360}}) {
    Make(c.heap);
    EXPECT_EQ(table_->FreeMemoryAtStart(), c.expected) << c.heap;
  }
}

TEST_F(BlockTableTest, FreeMemoryFigureCanBeGivenApartFromTheHeap) {
  HeadlessOptions options;
  options.freeMemory = 250'000;
  HeadlessPlatform platform(options);
  Fatal fatal(platform);
  BlockTable table(platform, fatal);
  table.Start();
  EXPECT_EQ(table.FreeMemoryAtStart(), 250'000);
}

TEST_F(BlockTableTest, LoadedFlagsOutsideTheHunkRangeAreIgnored) {
  Make(1'000'000);
  // 65 is the last tag with a flag. Outside the range a write does nothing and a read gives false.
  table_->SetLoaded(66, true);
  table_->SetLoaded(-1, true);
  EXPECT_FALSE(table_->Loaded(66));
  EXPECT_FALSE(table_->Loaded(-1));
  table_->SetLoaded(65, true);
  EXPECT_TRUE(table_->Loaded(65));
  table_->AllocBlock(4, 200);  // a tag beyond the flags must not write past them
  table_->PurgeBlocks();
  EXPECT_TRUE(table_->Loaded(65));
}

TEST_F(BlockTableTest, AMappedHunkIsCountedAndPurgedLikeAReadOneButNeverFreed) {
  Make(100'000);
  std::vector<std::uint8_t> image(50'000, 5);
  const std::int32_t free = platform_->LargestFreeBlock();
  // The callback supplies the address of the mapped bytes. The table enters that address without
  // allocating, but still charges 50,000 bytes to the budget.
  const BlockTable::HunkPlace place =
      table_->AllocHunkBlock(50'000, 11, [&] { return image.data(); });
  EXPECT_TRUE(place.mapped);
  EXPECT_EQ(place.bytes, image.data());
  EXPECT_EQ(table_->FindBlock(11), image.data());
  EXPECT_EQ(table_->BlockSize(11), 50'000);
  EXPECT_EQ(platform_->LargestFreeBlock(), free - 50'000);
  // Too little left for the next block: the budget purges the mapped one.
  table_->AllocBlock(60'000, 12);
  EXPECT_EQ(table_->Count(), 1);
  EXPECT_EQ(table_->BlockSize(11), 0);
  EXPECT_EQ(platform_->LargestFreeBlock(), free - 60'000);
  // The purge returned the 50,000 bytes to the budget only; the image still belongs to the vector.
  EXPECT_EQ(image[0], 5);
  EXPECT_EQ(image[49'999], 5);
}

TEST_F(BlockTableTest, AHunkThatCannotBeMappedGetsABlockOfItsOwn) {
  Make(100'000);
  const std::int32_t free = platform_->LargestFreeBlock();
  bool asked = false;
  // A null result means no mapping, and the table falls back on an ordinary block charged to the
  // heap.
  const BlockTable::HunkPlace place = table_->AllocHunkBlock(300, 11, [&]() -> std::uint8_t* {
    asked = true;
    return nullptr;
  });
  EXPECT_TRUE(asked);
  EXPECT_FALSE(place.mapped);
  ASSERT_NE(place.bytes, nullptr);
  EXPECT_EQ(table_->FindBlock(11), place.bytes);
  EXPECT_EQ(platform_->LargestFreeBlock(), free - 300);
  place.bytes[299] = 1;  // the whole block is the caller's to fill
}

TEST_F(BlockTableTest, AHunkThatCannotFitEndsBeforeTheFileIsMapped) {
  Make(30'000);
  bool asked = false;
  EXPECT_EQ(Ends([&] {
              table_->AllocHunkBlock(40'000, 11, [&]() -> std::uint8_t* {
                asked = true;
                return nullptr;
              });
            }),
            1);
  // The size is checked before the callback runs, so a hunk of 40,000 bytes on a heap of 30,000
  // never causes a mapping.
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace orvelt
