/*
 * Starts an engine on generated database images and checks how the hunk directory becomes resident
 * hunks, tables read on demand and text or family registries. Hunks count from 1, while the
 * image's vector counts from 0, so hunks[3] is hunk 4. The first ten places are read at the start;
 * later hunks get only a table number and an offset. A purge drops blocks that can be read again
 * and moves the epoch, and a damaged image ends the start with a fixed message.
 */
#include "dbengine/hunks.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

// N hunks: the basic six, then "other" hunks up to 10, then table hunks.
DatabaseImage DatabaseOf(int n) {
  DatabaseImage d = BasicDatabase();
  // For n below 6 only the first n basic hunks stay; otherwise all six do and the loop adds the
  // rest.
  d.hunks.resize(static_cast<std::size_t>(n < 6 ? n : 6));
  while (static_cast<int>(d.hunks.size()) < n) {
    Bytes filler = HunkHead(kOtherTag);
    // Each filler carries its own hunk number in the word after the head, so a test can tell which
    // hunk it was given.
    PutWord(filler, static_cast<unsigned>(d.hunks.size() + 1));
    d.hunks.push_back(filler);
  }
  return d;
}

TEST(ReadDatabase, ThreeHunksAreResidentAndTheEndRecordIsReadAsHunkFour) {
  EngineRig rig;
  rig.StartUp(DatabaseOf(3));
  HunkStore& hunks = rig.engine.Hunks();
  EXPECT_EQ(hunks.HunkCount(), 3);
  EXPECT_EQ(hunks.TableCount(), 0);
  // With three hunks the end record takes place 4, which is within the first ten and so is read
  // like a hunk.
  for (int h = 1; h <= 4; ++h) EXPECT_TRUE(hunks.Loaded(h)) << h;
  EXPECT_EQ(hunks.HunkSize(4), 6);
  Bytes file = DatabaseOf(3).Build();
  // The end record's six bytes are the last in the file.
  EXPECT_EQ(hunks.HunkOffset(4) + 6, file.size());
  EXPECT_EQ(hunks.Hunk(4).View().Word(2), kEndTag);
}

TEST(ReadDatabase, HunksAfterTenBecomeTablesWithoutBeingRead) {
  EngineRig rig;
  DatabaseImage d = DatabaseOf(12);
  rig.StartUp(d);
  HunkStore& hunks = rig.engine.Hunks();
  EXPECT_EQ(hunks.TableCount(), 2);
  EXPECT_EQ(hunks.TableHunk(1), 11);
  EXPECT_EQ(hunks.TableHunk(2), 12);
  // Zero stands for no such table, here the one after the last.
  EXPECT_EQ(hunks.TableHunk(3), 0);
  for (int h = 1; h <= 10; ++h) EXPECT_TRUE(hunks.Loaded(h)) << h;
  EXPECT_FALSE(hunks.Loaded(11));
  EXPECT_FALSE(hunks.Loaded(12));
  EXPECT_FALSE(hunks.Loaded(13));  // the end record is neither read nor a table
  // Offsets follow the directory sizes.
  std::uint32_t expected = 2048 + 6 + 2 * 12;
  // Hunk 1 starts at 2048 + 6 + 24 = 2078, right after the twelve size words, and each later hunk
  // starts where the one before it ends. Place 13 is the end record, whose offset is known
  // although it was not read.
  for (int h = 1; h <= 13; ++h) {
    EXPECT_EQ(hunks.HunkOffset(h), expected) << h;
    expected += hunks.HunkSize(h);
  }
  // A table hunk read on demand holds the file's bytes at its offset.
  Bytes file = d.Build();
  HunkView table = hunks.LoadHunk(12).View();
  ASSERT_EQ(table.Size(), d.hunks[11].size());
  EXPECT_TRUE(
      std::equal(d.hunks[11].begin(), d.hunks[11].end(), file.begin() + hunks.HunkOffset(12)));
  // The word at byte 4 is the number DatabaseOf wrote, so the loaded block is hunk 12 and not a
  // neighbour.
  EXPECT_EQ(table.Word(4), 12);
}

TEST(ReadDatabase, SixtyFourHunksGiveFiftyFourTables) {
  EngineRig rig;
  rig.StartUp(DatabaseOf(64));
  // The first ten hunks are no tables, so 64 - 10 = 54. One hunk more is refused, as the next test
  // shows.
  EXPECT_EQ(rig.engine.Hunks().TableCount(), 54);
  EXPECT_EQ(rig.engine.Hunks().TableHunk(54), 64);
}

TEST(ReadDatabase, SixtyFiveHunksEndWith502) {
  EngineRig rig;
  EngineEnded end = EndOf([&] { rig.StartUp(DatabaseOf(65)); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, ErrorLine(502));
  EXPECT_TRUE(rig.pictures.empty());
}

TEST(ReadDatabase, AnUnknownTagInHunkFourIsAHunkError) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  d.hunks[3] = HunkHead(0x0003);
  EngineEnded end = EndOf([&] { rig.StartUp(d); });
  EXPECT_EQ(end.code, 1);
  // The first number is the low part of the tag, here 3, and the second is 1000 plus 100 for each
  // hunk number: hunk 4 gives 1400.
  EXPECT_EQ(rig.platform.console, "Error HUNK: 3-1400.");
  EXPECT_EQ(rig.platform.writeRow, 13);
  EXPECT_EQ(rig.platform.writeColumn, 31);
}

TEST(ReadDatabase, TheSplashHookGetsThePictureFromTheHeader) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  // The first word, 7, counts all the bytes of the picture including itself, and the hook must get
  // exactly those seven.
  d.hunks[0] = {7, 0, 0x20, 0, 0x00, 0x5F, 0x99};
  d.extraDirectory = 10;
  rig.StartUp(d);
  ASSERT_EQ(rig.pictures.size(), 1u);
  EXPECT_EQ(rig.pictures[0], (Bytes{7, 0, 0x20, 0, 0x00, 0x5F, 0x99}));
}

// A damaged database and the whole console text it must end with. The file is a function, so the
// image is built inside the test that uses it.
struct DamageCase {
  const char* name;
  std::function<Bytes()> file;
  std::string message;
};

class DamagedDatabaseTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDatabaseTest, EndsWithTheChosenCode) {
  EngineRig rig;
  EngineEnded end = EndOf([&] { rig.StartUp(GetParam().file(), DefaultComments().Build()); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, GetParam().message);
}

// The image is taken by value, so the caller's copy keeps its length.
Bytes Truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Two kinds of message appear here. Data that runs past the bytes read or past the file ends with
// code 703; a hunk that lies in the file but whose contents do not fit its own size is named in a
// hunk error. Its second number gives the hunk, so 1200 is hunk 2 and 1600 is hunk 6.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedDatabaseTest,
    ::testing::Values(
        DamageCase{"FileShorterThanTheDirectory", [] { return Bytes(2050, 0); }, ErrorLine(703)},
        DamageCase{"DirectoryPastTheBytesRead",
                   [] { return Truncated(BasicDatabase().Build(), 2060); }, ErrorLine(703)},
        DamageCase{"PicturePastTheBytesRead",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     // The length word is 0x0FFF, far more than the header bytes that were read
                     // can hold.
                     d.hunks[0] = {0xFF, 0x0F, 0x20, 0, 0};  // n = 4095
                     return d.Build();
                   },
                   ErrorLine(703)},
        DamageCase{"DirectoryOffsetBeyondTheHeader",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.extraDirectory = 3000;
                     return d.Build();
                   },
                   ErrorLine(703)},
        DamageCase{"ResidentHunkCutShortByTheEndOfTheFile",
                   [] {
                     Bytes b = BasicDatabase().Build();
                     // The end record takes six of the eight bytes removed, so the last hunk loses
                     // two.
                     return Truncated(b, b.size() - 8);
                   },
                   ErrorLine(703)},
        DamageCase{"TableHunkPastTheEndOfTheFile",
                   [] {
                     DatabaseImage d = DatabaseOf(11);
                     // The sizes are set by hand: the first ten are true, and only the eleventh is
                     // made too large. Hunk 11 is a table and is not read at the start, but the
                     // start must still end because its range does not lie in the file.
                     d.sizes.assign(11, 0);
                     for (int i = 0; i < 10; ++i)
                       d.sizes[static_cast<std::size_t>(i)] =
                           static_cast<int>(d.hunks[static_cast<std::size_t>(i)].size());
                     d.sizes[10] = 60000;
                     return d.Build();
                   },
                   ErrorLine(703)},
        DamageCase{"EndRecordMissing",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.endRecord = false;
                     return d.Build();
                   },
                   ErrorLine(703)},
        DamageCase{"HunkTooShortForItsTag",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     // The tag is the word at byte 2, so three bytes hold only half of it.
                     d.hunks[4] = {1, 2, 3};
                     return d.Build();
                   },
                   "Error HUNK: 0-1500."},
        DamageCase{"TextHunkTooShortForItsCount",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     // The head alone has no room for the count word that follows it at byte 4.
                     d.hunks[4] = HunkHead(kStringTag);
                     return d.Build();
                   },
                   "Error HUNK: 0-1500."},
        DamageCase{"StringPastTheEndOfItsHunk",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.hunks[4] = StringTableHunk(kStringTag, {"abc"});
                     // Byte 6 is the length of the first string, after the head and the count
                     // word.
                     d.hunks[4][6] = 200;  // length byte beyond the hunk
                     return d.Build();
                   },
                   "Error HUNK: 0-1500."},
        DamageCase{"CountLargerThanTheTexts",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.hunks[3] = CompressedHunk(kCompressedTag, {{Token(1, 0)}});
                     // The count at byte 4 claims 40000 texts while the hunk holds one.
                     SetWord(d.hunks[3], 4, 40000);
                     return d.Build();
                   },
                   "Error HUNK: 0-1400."},
        DamageCase{"TokenCountPastTheHunk",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.hunks[6 - 1] = CompressedHunk(kCompressedTag | 5, {{Token(1, 0)}});
                     // The word at byte 6 is the token count of the first text; it claims nine
                     // where one token follows. The subtype 5 in the tag shows up as the first
                     // number of the message.
                     SetWord(d.hunks[5], 6, 9);
                     return d.Build();
                   },
                   "Error HUNK: 5-1600."},
        DamageCase{"FamilyHunkListsPastItsEnd",
                   [] {
                     DatabaseImage d = BasicDatabase();
                     d.hunks[1] = FamilyHunkBytes({{3, 5}}, {"A"});
                     d.hunks[1][4] = 3;  // three families, one list
                     return d.Build();
                   },
                   "Error HUNK: 9-1200."},
        DamageCase{"MoreThanFifteenFamilies",
                   [] {
                     // Sixteen is one more than the fifteen families allowed. The lists themselves
                     // are well formed, so only their number is at fault.
                     std::vector<Bytes> lists(16, Bytes{1});
                     std::vector<std::string> names(16, "F");
                     DatabaseImage d = BasicDatabase();
                     d.hunks[1] = FamilyHunkBytes(lists, names);
                     return d.Build();
                   },
                   "Error HUNK: 9-1200."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadDatabase, AStringTableOfSubtypeThreeIsKeptButNotRegistered) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  d.hunks.push_back(StringTableHunk(kStringTag | 3, {"kept"}));
  rig.StartUp(d);
  // The hunk is pushed behind the basic six, which makes it hunk 7. It is read, but none of the
  // text kinds points to it.
  EXPECT_TRUE(rig.engine.Hunks().Loaded(7));
  for (int kind = 2; kind <= 17; ++kind)
    EXPECT_NE(rig.engine.Hunks().TextKind(kind).hunk, 7) << kind;
}

TEST(ReadDatabase, TheSecondStringTableOfAKindReplacesTheFirst) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  // Subtype 0 belongs to kind 9. As hunk 7 this table is read after the basic ones, and the later
  // table wins.
  d.hunks.push_back(StringTableHunk(kStringTag | 0, {"second", "table", "three"}));
  rig.StartUp(d);
  EXPECT_EQ(rig.engine.Hunks().TextKind(9).hunk, 7);
  EXPECT_EQ(rig.engine.GetTexts().TextCount(9), 3);
  EXPECT_EQ(rig.engine.GetText(9, 1), "second");
}

TEST(ReadDatabase, AFamilyHunkOutsideHunkTwoIsKeptForTheRun) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  // Hunk 2 is given another tag, so the family hunk pushed as hunk 7 is the only one.
  d.hunks[1] = HunkHead(kOtherTag);
  d.hunks.push_back(FamilyHunkBytes({{1}}, {"Late"}));
  rig.StartUp(d);
  rig.blocks.PurgeBlocks();
  // The block of hunk 7 is gone after the purge, so the family name below must come from data kept
  // apart from it.
  EXPECT_FALSE(rig.engine.Hunks().Loaded(7));
  EXPECT_EQ(rig.engine.Tables().FamilyName(1), "Late");
}

TEST(LoadHunk, ReadsAPurgedHunkAgainFromItsOffset) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  HunkStore& hunks = rig.engine.Hunks();
  // The bytes are copied because the purge drops the block they lie in.
  Bytes before(hunks.Hunk(5).data, hunks.Hunk(5).data + hunks.Hunk(5).size);
  rig.blocks.PurgeBlocks();
  EXPECT_FALSE(hunks.Loaded(5));
  EXPECT_TRUE(hunks.Loaded(2));  // the family hunk is never purged
  HunkBlock again = hunks.Hunk(5);
  EXPECT_TRUE(hunks.Loaded(5));
  EXPECT_EQ(Bytes(again.data, again.data + again.size), before);
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

// A device that fails every read after the first `good` ones.
class FailingSource : public ByteSource {
 public:
  FailingSource(Bytes bytes, int good) : inner_(std::move(bytes)), good_(good) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // The counter drops on every read, whatever its offset or size. With good = 7 the first seven
    // calls see 7 down to 1 and go through; the eighth sees 0 and fails.
    if (good_-- <= 0) return -1;
    return inner_.ReadAt(offset, buffer);
  }
  // This number becomes the code on the console when a read fails.
  int LastError() const override { return 5; }

 private:
  MemoryByteSource inner_;
  int good_;
};

TEST(LoadHunk, AFailingDeviceIsThePlatformsReadFailure) {
  EngineRig rig;
  Bytes file = BasicDatabase().Build();
  // The header and the six resident hunks read, then the end record fails.
  EngineEnded end = EndOf([&] {
    rig.engine.StartUpFrom("TEST", std::make_unique<FailingSource>(file, 7),
                           std::make_unique<MemoryByteSource>(DefaultComments().Build()));
  });
  EXPECT_EQ(end.code, 1);
  // A negative read result ends with the device's own error number, not with 703, which is kept
  // for files that are too short.
  EXPECT_EQ(rig.platform.console, ErrorLine(5));
  // The hunks read before the failure stay loaded.
  EXPECT_TRUE(rig.engine.Hunks().Loaded(6));
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

// The cache epoch moves at every start and every purge and never gives a
// value again: a start alone (the block table left as it was) moves it too,
// so nothing kept of the last file can match the next.
TEST(Epoch, MovesAtEveryStartAndPurgeAndNeverComesBack) {
  EngineRig rig;
  HunkStore& hunks = rig.engine.Hunks();
  rig.StartUp(BasicDatabase());
  std::vector<std::uint64_t> seen = {hunks.Epoch()};
  EXPECT_NE(seen.back(), 0u);
  // Right after a start the two values agree; they part at the next purge.
  EXPECT_EQ(hunks.StartEpoch(), seen.back());
  hunks.Hunk(5);
  EXPECT_EQ(hunks.Epoch(), seen.back()) << "a load is no purge";
  // Each new value must be greater than the last one recorded. As the recorded values only rise,
  // none of them can come back.
  auto moved = [&](const char* what) {
    EXPECT_GT(hunks.Epoch(), seen.back()) << what;
    seen.push_back(hunks.Epoch());
  };
  rig.blocks.PurgeBlocks();
  moved("purge");
  // A purge moves the epoch but not the start epoch, so comparing the two tells whether blocks
  // were dropped since the start.
  EXPECT_LT(hunks.StartEpoch(), hunks.Epoch());
  rig.engine.Start();
  moved("start without the block table");
  EXPECT_EQ(hunks.StartEpoch(), hunks.Epoch());
  rig.StartUp(BasicDatabase());
  rig.blocks.Start();
  moved("block table start");
  rig.blocks.PurgeBlocks();
  moved("second purge");
}

}  // namespace
}  // namespace orvelt::testing
