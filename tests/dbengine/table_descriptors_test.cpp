/*
 * Starts an engine on hand-built databases and checks the table descriptors it makes from raw hunk
 * bytes. The usual path is to fill a TableImage, Build it into bytes, let DatabaseWithTables place
 * it from hunk 11 on, start an EngineRig and ask EnsureTable for the descriptor. Its values are
 * compared with the numbers that were packed in; damaged tables must end the engine with exit code
 * 1 and one exact console text. EnsureTable is asked again after a purge, since the purge drops
 * the table's hunk.
 */
#include "dbengine/table_descriptors.h"

#include <gtest/gtest.h>

#include <functional>

#include "dbengine/value_objects.h"
#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

// Hunks are numbered from 1, so filling up to ten puts table t in hunk 10 + t, provided
// BasicDatabase holds no more than ten. The purge test counts on table 1 being hunk 11, and the
// expected damage messages are written for table 3.
DatabaseImage DatabaseWithTables(const std::vector<Bytes>& tables) {
  DatabaseImage d = BasicDatabase();
  while (d.hunks.size() < 10) d.hunks.push_back(HunkHead(kOtherTag));
  for (const Bytes& t : tables) d.hunks.push_back(t);
  return d;
}

// The head is the 0xCF mark, a two-byte count with the high byte first, the type 4 and the element
// width in bits. The high count byte is fixed at 0, so at most 255 elements fit.
Bytes IntegerObject(const std::vector<std::uint32_t>& elements, int width) {
  Bytes b = {0xCF, 0, static_cast<std::uint8_t>(elements.size()), 4,
             static_cast<std::uint8_t>(width)};
  std::vector<std::pair<std::uint32_t, int>> fields;
  for (std::uint32_t e : elements) fields.push_back({e, width});
  Append(b, PackBits(fields));
  return b;
}

// Six columns: bit offsets 0, 6, 12, 20, 24, 28 in 32-bit rows.
TableImage SixColumnTable() {
  TableImage t;
  t.rowCount = 2;
  t.crossRefCount = 1;
  t.codeBits = 8;
  t.linkBits = 8;
  t.rowBits = 32;
  t.entryBits = 30;
  // Each column runs to the next offset and the last one to rowBits, which makes the widths 6, 6,
  // 8, 4, 4 and 4. The rows packed below have to use the same widths.
  t.bitOffsets = {0, 6, 12, 20, 24, 28};
  t.columnTables = {{10, 20, 30}, {}, {}, IntegerObject({100, 4095}, 12), {}, {}};
  // Count byte 0xC3: the list is skipped with all 195 bytes, three count.
  t.criteriaCountByte = 0xC3;
  t.criteria = {0x04, 0x24, 0xC5};
  t.criteria.resize(195, 0);
  t.display = {0x01, 0x43, 0x84, 0x06};
  t.rows = PackBits({{5, 6},
                     {33, 6},
                     {200, 8},
                     {3, 4},
                     {7, 4},
                     {15, 4},
                     {1, 6},
                     {2, 6},
                     {3, 8},
                     {4, 4},
                     {5, 4},
                     {6, 4}});
  // One entry of 30 bits, as entryBits says: codes 9, 10 and 11 in the widths of columns 1 to 3,
  // then the 8 bits RowLink returns and the 2 bits LinkCode returns.
  t.crossRefs = PackBits({{9, 6}, {10, 6}, {11, 8}, {2, 8}, {1, 2}});
  t.headingBits = 8;
  t.footnotes = 2;
  t.formats[3] = 0x42;
  t.formats[31] = 0x07;
  t.headingArrays = {Bytes{7, 8}, Bytes{1, 2, 3}, Bytes{4}, Bytes{5}};
  return t;
}

TEST(EnsureTable, ReadsTheParts) {
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({SixColumnTable().Build()}));
  const TableDescriptor& d = rig.engine.EnsureTable(1);
  EXPECT_EQ(d.columnCount, 6);
  EXPECT_EQ(d.rowCount, 2);
  EXPECT_EQ(d.crossRefCount, 1);
  // Column 2 of row 1: bits 6 to 11 of the first two bytes.
  EXPECT_EQ(d.RowCode(1, 2), 33);
  const std::uint16_t row1[] = {5, 33, 200, 3, 7, 15};
  const std::uint16_t row2[] = {1, 2, 3, 4, 5, 6};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(d.RowCode(1, j), row1[j - 1]) << j;
    EXPECT_EQ(d.RowCode(2, j), row2[j - 1]) << j;
  }
  EXPECT_EQ(d.RowCode(0, 1), 0);  // row 0 is no row
  EXPECT_EQ(d.RowCode(1, 7), 0);  // no column 7 in this table
  EXPECT_EQ(d.CrossRefCode(1, 1), 9);
  EXPECT_EQ(d.CrossRefCode(1, 3), 11);
  EXPECT_EQ(d.RowLink(1), 2);
  EXPECT_EQ(d.LinkCode(1), 1);
  EXPECT_EQ(d.CodeElement(1, 2), 20);
  EXPECT_EQ(d.ColumnTableBytes(1), 3u);
  EXPECT_EQ(ElementCount(d.ColumnTable(4), 4), 2);
  EXPECT_EQ(rig.engine.Values().IntegerAt(d.ColumnTable(4), 2), 4095);
  // Heading arrays are numbered from 0 and the numbers inside them from 1, so (0, 2) is the 8 of
  // {7, 8}.
  EXPECT_EQ(d.HeadingNumber(0, 2), 8);
  EXPECT_EQ(d.HeadingNumber(1, 3), 3);
  EXPECT_EQ(d.HeadingNumber(3, 1), 5);
  EXPECT_EQ(d.FormatByte(3), 0x42);
  EXPECT_EQ(d.FormatByte(31), 0x07);
  EXPECT_EQ(d.HeadingBits(), 8);
  EXPECT_EQ(d.FootnoteCount(), 2);
  EXPECT_EQ(d.DisplayCount(), 4);
  EXPECT_EQ(d.DisplayEntry(2), 0x43);
  EXPECT_EQ(d.DisplayEntry(4), 0x06);
}

TEST(EnsureTable, RewritesTheCriteriaList) {
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({SixColumnTable().Build()}));
  const TableDescriptor& d = rig.engine.EnsureTable(1);
  EXPECT_EQ(d.CriteriaCount(), 3);
  // The stored bytes are 0x04, 0x24 and 0xC5. The first gains bit 0x40, the second, which carries
  // 0x20, stays as it is, and the third loses 0x80 and keeps its 0x40.
  EXPECT_EQ(d.CriteriaEntry(1), 0x44);
  EXPECT_EQ(d.CriteriaEntry(2), 0x24);
  EXPECT_EQ(d.CriteriaEntry(3), 0x45);
}

TEST(EnsureTable, FieldShiftsFollowTheBitOffsets) {
  TableImage t;
  t.rowBits = 20;
  t.bitOffsets = {0, 6, 12};
  t.columnTables = {{}, {}, {}};
  t.display = {1, 2, 3};
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({t.Build()}));
  const TableDescriptor& d = rig.engine.EnsureTable(1);
  // A shift is 16 minus the column's width: 16 - 6 = 10 for columns 1 and 2, and 16 - (20 - 12) =
  // 8 for the last, which ends at rowBits. Index 0 belongs to no column.
  EXPECT_EQ(d.fieldShifts[0], 0);
  EXPECT_EQ(d.fieldShifts[1], 10);
  EXPECT_EQ(d.fieldShifts[2], 10);
  EXPECT_EQ(d.fieldShifts[3], 8);
}

TEST(EnsureTable, AFieldWiderThan16BitsReadsAsZero) {
  TableImage t;
  t.rowCount = 1;
  t.rowBits = 40;
  t.bitOffsets = {0, 20};  // column 2 is 20 bits wide
  t.columnTables = {{}, {}};
  // Both fields are all ones, so that any part of the wide column that was read would show as
  // something other than 0.
  t.rows = PackBits({{0xFFFFF, 20}, {0xFFFFF, 20}});
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({t.Build()}));
  EXPECT_EQ(rig.engine.EnsureTable(1).RowCode(1, 2), 0);
}

TEST(EnsureTable, APurgeBetweenTwoCallsGivesIdenticalCodes) {
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({SixColumnTable().Build()}));
  // Asks EnsureTable anew on each call, because that is what reads a purged hunk in again. The
  // criteria and display loops start at entry 0, below the first real one, so its value is
  // compared too.
  auto snapshot = [&] {
    const TableDescriptor& d = rig.engine.EnsureTable(1);
    std::vector<int> codes;
    for (std::uint16_t r = 1; r <= d.rowCount; ++r)
      for (int j = 1; j <= d.columnCount; ++j) codes.push_back(d.RowCode(r, j));
    codes.push_back(d.CrossRefCode(1, 2));
    codes.push_back(d.RowLink(1));
    codes.push_back(d.CodeElement(1, 3));
    codes.push_back(d.HeadingNumber(1, 2));
    codes.push_back(d.FormatByte(3));
    for (int i = 0; i <= d.CriteriaCount(); ++i) codes.push_back(d.CriteriaEntry(i));
    for (int i = 0; i <= d.DisplayCount(); ++i) codes.push_back(d.DisplayEntry(i));
    return codes;
  };
  std::vector<int> before = snapshot();
  const std::uint8_t* firstCopy = rig.engine.EnsureTable(1).bytes.Data();
  rig.blocks.PurgeBlocks();
  EXPECT_FALSE(rig.engine.Hunks().Loaded(11));
  // Something else takes the heap first, so the hunk lands elsewhere.
  rig.engine.GetText(3, 1);
  std::vector<int> after = snapshot();
  EXPECT_TRUE(rig.engine.Hunks().Loaded(11));
  EXPECT_EQ(after, before);
  (void)firstCopy;
  // A second call without a purge changes nothing either.
  EXPECT_EQ(snapshot(), before);
}

// A start on another file builds the table again from that file's hunk.
TEST(EnsureTable, AStartOnAnotherFileBuildsItsTableAgain) {
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({SixColumnTable().Build()}));
  EXPECT_EQ(rig.engine.EnsureTable(1).RowCode(1, 1), 5);
  const std::vector<int> criteria = {rig.engine.EnsureTable(1).CriteriaEntry(1),
                                     rig.engine.EnsureTable(1).CriteriaEntry(3)};
  TableImage other = SixColumnTable();
  // The first byte holds 5 in its top six bits and the first two bits of 33: 0001 0110. Flipping
  // the top two makes it 1101 0110, and 110101 is 53.
  other.rows[0] = static_cast<std::uint8_t>(other.rows[0] ^ 0xC0);  // row 1, column 1: 53
  // Both files keep table 1 in hunk 11, so a descriptor left over from the first start would still
  // answer 5.
  rig.engine.Start();
  rig.StartUp(DatabaseWithTables({other.Build()}));
  const TableDescriptor& d = rig.engine.EnsureTable(1);
  EXPECT_EQ(d.RowCode(1, 1), 53);
  // The new copy's criteria list is rewritten once, as the first was.
  EXPECT_EQ(std::vector<int>({d.CriteriaEntry(1), d.CriteriaEntry(3)}), criteria);
}

TEST(EnsureTable, EveryTableOfTheDatabase) {
  TableImage second = SixColumnTable();
  second.rows = PackBits({{7, 6}, {7, 6}, {7, 8}, {7, 4}, {7, 4}, {7, 4}, {0, 32}});
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({SixColumnTable().Build(), second.Build()}));
  EXPECT_EQ(rig.engine.EnsureTable(2).RowCode(1, 3), 7);
  EXPECT_EQ(rig.engine.EnsureTable(1).RowCode(1, 3), 200);
}

// The table is given as a function, so its bytes are built inside the test that uses them and not
// when the cases are registered. The message is the complete console text.
struct BadTableCase {
  const char* name;
  std::function<Bytes()> table;
  std::string message;  // for table 3
};

class BadTableTest : public ::testing::TestWithParam<BadTableCase> {};

TEST_P(BadTableTest, EndsWithTheChosenCode) {
  EngineRig rig;
  Bytes good = SixColumnTable().Build();
  rig.StartUp(DatabaseWithTables({good, good, GetParam().table()}));
  rig.engine.EnsureTable(1);
  EngineEnded end = EndOf([&] { rig.engine.EnsureTable(3); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, GetParam().message);
}

Bytes Modified(std::function<void(TableImage&)> change) {
  TableImage t = SixColumnTable();
  change(t);
  return t.Build();
}

// Changes the finished bytes, where Modified changes the image before Build, so offsets and
// lengths can be made to disagree with the content.
Bytes Patched(std::function<void(Bytes&)> change) {
  Bytes b = SixColumnTable().Build();
  change(b);
  return b;
}

// Start of the first part within the hunk. Its first word, low byte first, is the distance from
// here to the second part, and 20 bytes on stand the column offsets, one word for each column.
constexpr std::size_t kP1 = 4;
const std::string kFirstPart = "Error HUNK: 1-1310.";
const std::string kSecondPart = "Error HUNK: 2-1320.";

// The two counts of 5000 leave the data as it was: 5000 rows of 32 bits would need 20000 bytes,
// and 5000 entries of 30 bits 18750. In the offset list, byte 2 is column 2's word and byte 10
// column 6's. A display list of 31 has a numbered error of its own.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadTableTest,
    ::testing::Values(
        BadTableCase{"FirstPartTag",
                     [] { return Modified([](TableImage& image) { image.firstTag = 0xCB03; }); },
                     kFirstPart},
        BadTableCase{"SecondPartTag",
                     [] { return Modified([](TableImage& image) { image.secondTag = 0; }); },
                     kSecondPart},
        BadTableCase{"TooShortForItsHeader", [] { return Bytes{0, 0, 0, 0, 0, 0, 0x01, 0xCB}; },
                     kFirstPart},
        BadTableCase{"CodeBitsZero",
                     [] { return Modified([](TableImage& image) { image.codeBits = 0; }); },
                     kFirstPart},
        BadTableCase{
            "DisplayListLongerThan30",
            [] { return Modified([](TableImage& image) { image.display.assign(31, 1); }); },
            ErrorLine(372)},
        BadTableCase{"DisplayEntryOnColumnZero",
                     [] { return Modified([](TableImage& image) { image.display = {0x40}; }); },
                     kFirstPart},
        BadTableCase{"DisplayEntryAboveTheColumnCount",
                     [] { return Modified([](TableImage& image) { image.display = {7}; }); },
                     kFirstPart},
        BadTableCase{"MoreThan31Criteria",
                     [] {
                       return Modified([](TableImage& image) {
                         // The fixture's count byte 0xC3 counts three entries however long the
                         // list is, so it has to be replaced for all 32 to be counted.
                         image.criteria.assign(32, 1);
                         image.criteriaCountByte = -1;
                       });
                     },
                     kFirstPart},
        BadTableCase{"CriterionOnColumnThree",
                     [] {
                       return Modified([](TableImage& image) {
                         image.criteria = {0x03};
                         image.criteriaCountByte = -1;
                       });
                     },
                     kFirstPart},
        BadTableCase{"ListsPastTheHunk",
                     [] { return Patched([](Bytes& b) { b.resize(kP1 + 20 + 12 + 1); }); },
                     kFirstPart},
        BadTableCase{"RowAreaShorterThanItsRows",
                     [] { return Modified([](TableImage& image) { image.rowCount = 5000; }); },
                     kFirstPart},
        BadTableCase{"CrossReferencesPastTheHunk",
                     [] { return Modified([](TableImage& image) { image.crossRefCount = 5000; }); },
                     kFirstPart},
        BadTableCase{"ColumnOffsetsDecrease",
                     [] { return Patched([](Bytes& b) { SetWord(b, kP1 + 20 + 2, 0); }); },
                     kFirstPart},
        BadTableCase{"ColumnTablePastTheRowArea",
                     [] { return Patched([](Bytes& b) { SetWord(b, kP1 + 20 + 10, 0xFFF0); }); },
                     kFirstPart},
        BadTableCase{"SecondPartOutsideTheHunk",
                     [] { return Patched([](Bytes& b) { SetWord(b, kP1, 0xFF00); }); },
                     kSecondPart},
        BadTableCase{"MoreThan29Footnotes",
                     [] { return Modified([](TableImage& image) { image.footnotes = 30; }); },
                     kSecondPart},
        BadTableCase{"HeadingArrayOutsideTheHunk",
                     [] {
                       return Patched([](Bytes& b) {
                         std::size_t p2 = kP1 + (b[kP1] | (b[kP1 + 1] << 8));
                         SetWord(b, p2 + 8, 0x7FFF);
                       });
                     },
                     kSecondPart}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(EnsureTable, ATableNumberOutsideTheDatabaseEnds323) {
  // The database holds one table, so 2 is the first number past the end. Each number gets its own
  // rig because the engine has ended and its console text is compared whole.
  for (int t : {0, 2, 55, -1}) {
    EngineRig rig;
    rig.StartUp(DatabaseWithTables({SixColumnTable().Build()}));
    EngineEnded end = EndOf([&] { rig.engine.EnsureTable(t); });
    EXPECT_EQ(end.code, 1) << t;
    EXPECT_EQ(rig.platform.console, ErrorLine(323)) << t;
  }
}

TEST(EnsureTable, AColumnCountOf32OrMoreIsReadAs31) {
  TableImage t;
  t.rowBits = 31;
  for (int j = 0; j < 31; ++j) t.bitOffsets.push_back(static_cast<std::uint8_t>(j));
  t.columnTables.assign(31, Bytes{});
  // The word in the hunk says 40 while 31 one-bit columns are laid out, which is what the capped
  // count describes. A display entry on column 31 is then still accepted.
  t.columnCountWord = 40;
  t.display = {31};
  EngineRig rig;
  rig.StartUp(DatabaseWithTables({t.Build()}));
  const TableDescriptor& d = rig.engine.EnsureTable(1);
  EXPECT_EQ(d.columnCount, 31);
  EXPECT_EQ(d.DisplayEntry(1), 31);
}

TEST(Families, NamesAndTableLists) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());  // lists (2: 3, 5) and (1: 7), names A and B
  TableDescriptors& tables = rig.engine.Tables();
  EXPECT_EQ(tables.FamilyCount(), 2);
  EXPECT_EQ(tables.FamilyName(1), "A");
  EXPECT_EQ(tables.FamilyName(2), "B");
  EXPECT_EQ(tables.FamilyName(3), "");
  HunkView list = tables.FamilyTableList(1);
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(list.Byte(0), 2);
  EXPECT_EQ(list.Byte(1), 3);
  EXPECT_EQ(list.Byte(2), 5);
  EXPECT_EQ(tables.FamilyTableList(2).Byte(1), 7);
  // Kept for the whole run, whatever is purged.
  rig.blocks.PurgeBlocks();
  EXPECT_EQ(tables.FamilyName(2), "B");
}

}  // namespace
}  // namespace orvelt::testing
