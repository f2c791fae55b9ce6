/*
 * Starts the whole engine, from a .DAT and .CMT pair on disk or from images in memory, and checks
 * what is ready afterwards or how the start ended. The word list member of the comment file is
 * checked before the database header is reached, so a fault there leaves no picture. The last test
 * runs the engine's start step by itself to show that it clears what an earlier start filled.
 */
#include "dbengine/database_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class StartUpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not find each other's
    // files. The missing-file tests depend on that.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvelt-dbengine-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The base name has no extension; StartUp adds .DAT and .CMT to it.
    base_ = (dir_ / "ORVELT").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string base_;
};

TEST_F(StartUpFiles, ReadsTheDataFileSetBesideTheBaseName) {
  WriteFile(base_ + ".DAT", BasicDatabase().Build());
  WriteFile(base_ + ".CMT", DefaultComments().Build());
  EngineRig rig;
  rig.engine.StartUp(base_);
  EXPECT_EQ(rig.engine.GetText(3, 1), "Main menu");
  EXPECT_EQ(rig.engine.GetText(16, 1), "Pin-to-pin");
  EXPECT_EQ(rig.engine.WordListMember(), 1);
  EXPECT_TRUE(rig.engine.Comments().MemberAt(1)->open);
  EXPECT_EQ(rig.engine.MemberBuffer().size(), 2048u);
  EXPECT_EQ(rig.pictures.size(), 1u);
  // Texts come back after a purge from the file that stays open.
  rig.blocks.PurgeBlocks();
  EXPECT_EQ(rig.engine.GetText(3, 2), "Select,Exit.");
}

TEST_F(StartUpFiles, AMissingDatabaseFileNamesItself) {
  WriteFile(base_ + ".CMT", DefaultComments().Build());
  EngineRig rig;
  EngineEnded end = EndOf([&] { rig.engine.StartUp(base_); });
  EXPECT_EQ(end.code, 1);
  // The message holds the whole path as it was put together, unlike the fixed text for the comment
  // file.
  EXPECT_EQ(rig.platform.console, base_ + ".DAT not found");
}

TEST_F(StartUpFiles, AMissingCommentFileHasItsFixedText) {
  WriteFile(base_ + ".DAT", BasicDatabase().Build());
  EngineRig rig;
  EngineEnded end = EndOf([&] { rig.engine.StartUp(base_); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, "ORVELT.CMT file not found");
}

TEST(StartUp, NoWordListMemberEnds999) {
  CommentImage c;
  c.members.push_back({"PRO5.DAT", {1, 2, 3}});
  EngineRig rig;
  EndOf([&] { rig.StartUp(BasicDatabase().Build(), c.Build()); });
  EXPECT_EQ(rig.platform.console, ErrorLine(999));
  EXPECT_TRUE(rig.pictures.empty());  // the database header was not reached
}

TEST(StartUp, AWordListOf64KiBOrMoreEnds999) {
  CommentImage c;
  // 65536 is the first size that no longer fits in 16 bits.
  c.members.push_back({"SORT.WRD", Bytes(65536, 0)});
  EngineRig rig;
  EndOf([&] { rig.StartUp(BasicDatabase().Build(), c.Build()); });
  EXPECT_EQ(rig.platform.console, ErrorLine(999));
}

TEST(StartUp, AWordListShorterThanItsCountWordEnds710) {
  CommentImage c;
  // The count word takes two bytes, so a single byte cannot hold it.
  c.members.push_back({"SORT.WRD", Bytes{1}});
  EngineRig rig;
  EndOf([&] { rig.StartUp(BasicDatabase().Build(), c.Build()); });
  EXPECT_EQ(rig.platform.console, ErrorLine(710));
}

TEST(StartUp, TheEngineStartStepSetsTextModeAndEmptiesTheRegistries) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  ASSERT_EQ(rig.engine.GetTexts().TextCount(3), 5);
  // StartUp has already set the mode, so the counter is cleared to count only the call below.
  rig.platform.videoModeSets = 0;
  rig.engine.Start();
  EXPECT_EQ(rig.platform.videoModeSets, 1);
  EXPECT_EQ(rig.platform.VideoMode(), kModeColourText);
  // The five texts seen above are gone, because the start step empties the registries without
  // reading a file again.
  EXPECT_EQ(rig.engine.GetTexts().TextCount(3), 0);
  EXPECT_EQ(rig.engine.Hunks().HunkCount(), 0);
  EXPECT_FALSE(rig.engine.Hunks().Loaded(4));
  EXPECT_EQ(rig.engine.Tables().FamilyCount(), 0);
}

}  // namespace
}  // namespace orvelt::testing
