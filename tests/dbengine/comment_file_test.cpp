/*
 * Opens comment files held in memory and checks the banner, the directory of named members, the
 * reads and the codes that end the program on misuse or damage. Members are numbered from 1.
 * FindMember returns the number and also opens the member, which the calls for its size, rewinding
 * and closing depend on. Every member keeps its own read position, so reads of two members can be
 * mixed.
 */
#include "dbengine/comment_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

// A comment file opened on its own, without a database.
struct CommentRig {
  // The order of these fields matters: fatal is built on platform, and comments on both.
  FakePlatform platform;
  Fatal fatal{platform};
  CommentFile comments{platform, fatal};
  std::unique_ptr<MemoryByteSource> source;

  CommentRig() { fatal.InstallExitHandler(); }

  void Open(const Bytes& bytes) {
    source = std::make_unique<MemoryByteSource>(bytes);
    comments.Start();
    // Only a raw pointer is handed over, so the rig keeps the source alive for the later reads.
    comments.OpenCommentFile(source.get());
  }
};

CommentImage ThreeMembers() {
  CommentImage c;
  c.banner = "AB\x1A";
  c.members = {{"SORT.WRD", {1, 2, 3, 4, 5}}, {"PRO5.DAT", {9, 9}}, {"small", {7}}};
  return c;
}

TEST(CommentFile, TheBannerEndsOneByteAfter0x1A) {
  CommentRig rig;
  rig.Open(ThreeMembers().Build());
  // Three banner characters, the last of them 0x1A, and the one byte after it make 4.
  EXPECT_EQ(rig.comments.BannerLength(), 4u);
  EXPECT_EQ(rig.comments.MemberCount(), 3);
}

TEST(CommentFile, LengthPrefixedNumbers) {
  // Banner "X", 0x1A, one more byte; count 1, 2 (two members); a length of
  // 2, 0x10, 0x27 is 10000.
  Bytes b = {'X', 0x1A, 0x00, 1, 2, 1, 'A', 2, 0x10, 0x27, 1, 'B', 0};
  // The bytes above number 13, so the data of A starts at 13 and that of B at 13 + 10000 = 10013.
  // That is also the end of the file, which is allowed because B is empty.
  b.resize(b.size() + 10000, 0x55);
  CommentRig rig;
  rig.Open(b);
  ASSERT_EQ(rig.comments.MemberCount(), 2);
  EXPECT_EQ(rig.comments.FindMember("A"), 1);
  EXPECT_EQ(rig.comments.MemberSize(1), 10000u);
  EXPECT_EQ(rig.comments.MemberAt(1)->start, 13u);
  EXPECT_EQ(rig.comments.FindMember("B"), 2);
  EXPECT_EQ(rig.comments.MemberSize(2), 0u);
  EXPECT_EQ(rig.comments.MemberAt(2)->start, 10013u);
}

TEST(CommentFile, FindMemberComparesInCapitalsAndTheLastMatchWins) {
  CommentImage c = ThreeMembers();
  c.members.push_back({"PRO5.DAT", {1}});
  CommentRig rig;
  rig.Open(c.Build());
  EXPECT_EQ(rig.comments.FindMember("sort.wrd"), 1);
  EXPECT_EQ(rig.comments.FindMember("pro5.dat"), 4);
  EXPECT_EQ(rig.comments.FindMember("small"), -1);  // stored in small letters
  EXPECT_EQ(rig.comments.FindMember("PRO6.DAT"), -1);
}

TEST(CommentFile, NamesAreCutToTwelveCharacters) {
  CommentImage c;
  c.members = {{"ABCDEFGHIJKLMNOP", {1, 2}}, {"NEXT", {3}}};
  CommentRig rig;
  rig.Open(c.Build());
  EXPECT_EQ(rig.comments.MemberAt(1)->name, "ABCDEFGHIJKL");
  EXPECT_EQ(rig.comments.FindMember("ABCDEFGHIJKL"), 1);
  // Only the stored name is cut. The name asked for is compared whole, so the sixteen letters do
  // not match the twelve kept.
  EXPECT_EQ(rig.comments.FindMember("ABCDEFGHIJKLMNOP"), -1);
  // The whole name was skipped: the next entry and the data are in place.
  int next = rig.comments.FindMember("NEXT");
  std::array<std::uint8_t, 4> buffer{};
  // Four bytes are asked for but the member has one, so the result is 1.
  EXPECT_EQ(rig.comments.ReadMember(next, buffer, 4), 1);
  EXPECT_EQ(buffer[0], 3);
}

TEST(CommentFile, ReadMemberDeliversTheRestThenNothing) {
  CommentRig rig;
  rig.Open(ThreeMembers().Build());
  int m = rig.comments.FindMember("SORT.WRD");
  // Finding a member sets lastCount to 2048 before anything is read; the read at the end of the
  // data brings it to 0.
  EXPECT_EQ(rig.comments.MemberAt(m)->lastCount, 2048);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(rig.comments.ReadMember(m, buffer, 3), 3);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(rig.comments.ReadMember(m, buffer, 10), 2);  // only 4 and 5 are left
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(rig.comments.ReadMember(m, buffer, 10), 0);
  EXPECT_EQ(rig.comments.MemberAt(m)->lastCount, 0);
  // Another member read in between keeps its own position.
  int other = rig.comments.FindMember("PRO5.DAT");
  // Opening an open member again rewinds it, so the next read starts at byte 1 and not at the end.
  rig.comments.OpenMember(m);
  EXPECT_EQ(rig.comments.ReadMember(other, buffer, 1), 1);
  EXPECT_EQ(rig.comments.ReadMember(m, buffer, 2), 2);
  EXPECT_EQ(buffer[0], 1);
  // One of the two bytes was taken before the reads of m, so one is left however many are asked
  // for.
  EXPECT_EQ(rig.comments.ReadMember(other, buffer, 5), 1);
  EXPECT_EQ(buffer[0], 9);
}

TEST(CommentFile, ReadMemberNeverWritesPastTheBuffer) {
  CommentRig rig;
  rig.Open(ThreeMembers().Build());
  int m = rig.comments.FindMember("SORT.WRD");
  std::array<std::uint8_t, 2> buffer{};
  // The result is the smallest of the count, the buffer size and what is left: here 5, 2 and 5
  // give 2.
  EXPECT_EQ(rig.comments.ReadMember(m, buffer, 5), 2);
  EXPECT_EQ(rig.comments.ReadMember(9, buffer, 5), 0);  // no such member
}

TEST(CommentFile, CloseAndReopen) {
  CommentRig rig;
  rig.Open(ThreeMembers().Build());
  int m = rig.comments.FindMember("PRO5.DAT");
  rig.comments.CloseMember(m);
  EXPECT_FALSE(rig.comments.MemberAt(m)->open);
  // Finding a closed member opens it again under the same number.
  EXPECT_EQ(rig.comments.FindMember("PRO5.DAT"), m);
  EXPECT_TRUE(rig.comments.MemberAt(m)->open);
}

// One misuse of an opened comment file and the code it must end with. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct MemberErrorCase {
  const char* name;
  std::function<void(CommentFile&)> call;
  int code;
};

class MemberErrorTest : public ::testing::TestWithParam<MemberErrorCase> {};

TEST_P(MemberErrorTest, EndsWithItsCode) {
  CommentRig rig;
  CommentImage c = ThreeMembers();
  // Three members and fifty more make 53, so 54 is the first number past the count. M0 is member
  // 4, which makes M47 member 51.
  for (int i = 0; i < 50; ++i) c.members.push_back({"M" + std::to_string(i), {1}});
  rig.Open(c.Build());
  EngineEnded end = EndOf([&] { GetParam().call(rig.comments); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, ErrorLine(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(
    Members, MemberErrorTest,
    ::testing::Values(
        MemberErrorCase{"OpenMemberNotOpen", [](CommentFile& f) { f.OpenMember(2); }, 770},
        MemberErrorCase{"OpenMemberZero", [](CommentFile& f) { f.OpenMember(0); }, 771},
        MemberErrorCase{"OpenMemberPastTheCount", [](CommentFile& f) { f.OpenMember(54); }, 771},
        MemberErrorCase{"CloseMemberNotOpen", [](CommentFile& f) { f.CloseMember(2); }, 772},
        MemberErrorCase{"CloseMemberTwice",
                        [](CommentFile& f) {
                          f.CloseMember(f.FindMember("PRO5.DAT"));
                          // PRO5.DAT is member 2, so this closes the same member a second time.
                          f.CloseMember(2);
                        },
                        772},
        MemberErrorCase{"CloseMember51", [](CommentFile& f) { f.CloseMember(51); }, 773},
        MemberErrorCase{"MemberSizeNotOpen", [](CommentFile& f) { f.MemberSize(1); }, 774},
        // Member 51 exists and is open, yet only 1..50 are allowed.
        MemberErrorCase{"MemberSize51",
                        [](CommentFile& f) {
                          // A failed assertion returns from the lambda without ending the program,
                          // and EndOf then reports that as well.
                          ASSERT_EQ(f.FindMember("M47"), 51);
                          f.MemberSize(51);
                        },
                        775},
        MemberErrorCase{"MemberSizeZero", [](CommentFile& f) { f.MemberSize(0); }, 775}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CommentFile, FindMemberBeforeTheFileIsOpenEnds778) {
  FakePlatform platform;
  Fatal fatal(platform);
  CommentFile comments(platform, fatal);
  // Start alone is not enough; a lookup needs OpenCommentFile to have run.
  comments.Start();
  EndOf([&] { comments.FindMember("SORT.WRD"); });
  EXPECT_EQ(platform.console, ErrorLine(778));
}

// A damaged file, the free memory the platform reports and the expected code. The file is a
// function, so its bytes are built only when the test runs.
struct DirectoryCase {
  const char* name;
  std::function<Bytes()> file;
  std::int32_t freeBlock;
  int code;
};

class DamagedDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DamagedDirectoryTest, EndsWithItsCode) {
  CommentRig rig;
  // This has to be set before Open, which reads the directory and compares its need for memory
  // with this figure.
  rig.platform.freeBlock = GetParam().freeBlock;
  EngineEnded end = EndOf([&] { rig.Open(GetParam().file()); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, ErrorLine(GetParam().code));
}

// Directory entries take 35 bytes each in memory. HugeCountDoesNotWrap has the count 0x0755 =
// 1877, which needs 65695 bytes; kept in 16 bits that would be 159 and look small enough, so the
// product must be formed in a wider type.
INSTANTIATE_TEST_SUITE_P(
    Directory, DamagedDirectoryTest,
    ::testing::Values(
        DirectoryCase{"LengthByteAbove4", [] { return Bytes{0x1A, 0, 5, 1, 1, 1, 1, 1}; }, 600000,
                      776},
        // 936 members need 32760 bytes.
        DirectoryCase{"MoreThan935Members",
                      [] {
                        // The count takes two bytes, low byte first: 0x03A8 = 936, one more than
                        // is allowed.
                        return Bytes{0x1A, 0, 2, 0xA8, 0x03};
                      },
                      600000, 776},
        DirectoryCase{"HugeCountDoesNotWrap", [] { return Bytes{0x1A, 0, 4, 0x55, 0x07, 0, 0}; },
                      600000, 776},
        DirectoryCase{"NotEnoughMemory",
                      [] {
                        // One hundred entries need 3500 bytes and only 3000 are free.
                        return Bytes{0x1A, 0, 1, 100};
                      },
                      3000, 777},
        DirectoryCase{"MemberPastTheEndOfTheFile",
                      [] {
                        // Member A claims 50 bytes, but only the ten added below follow the
                        // directory.
                        Bytes b = {0x1A, 0, 1, 1, 1, 'A', 1, 50};
                        b.resize(b.size() + 10);
                        return b;
                      },
                      600000, 776},
        // The end of the file inside the banner or the directory is the
        // platform's read failure.
        DirectoryCase{"NoBannerEnd", [] { return Bytes(100, 'x'); }, 600000, kReadPastEnd},
        DirectoryCase{"DirectoryCutShort", [] { return Bytes{0x1A, 0, 1, 3, 4, 'S', 'O'}; }, 600000,
                      kReadPastEnd}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace orvelt::testing
