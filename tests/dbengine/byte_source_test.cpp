/*
 * Writes real files into a temporary directory and checks what a file-backed byte source gives for
 * them, both through mapped pointers and through reads. The first tests use a source on its own;
 * the last two hand sources to an engine and look at its hunks or its console. The mapped image is
 * private to the process and stays tied to the file below it, so the order of mapping, writing and
 * cutting matters in these tests.
 */
#include "dbengine/byte_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

namespace fs = std::filesystem;

// A file of its own in a directory that is removed afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test processes apart. Tests of one process share the name, which
    // works because TearDown removes the directory before the next SetUp.
    dir_ = fs::temp_directory_path() / ("orvelt-byte-source-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(FileTest, MappedBytesAreTheFilesAndWritesStayInTheProcess) {
  const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
  const fs::path path = Write("eight", bytes);
  auto file = FileByteSource::Open(path.string());
  ASSERT_NE(file, nullptr);
  std::uint8_t* at2 = file->MapAt(2, 4);
  ASSERT_NE(at2, nullptr);
  EXPECT_EQ(Bytes(at2, at2 + 4), Bytes({3, 4, 5, 6}));
  // The two ranges must come from one image: offset 0 lies exactly two bytes below the pointer for
  // offset 2.
  EXPECT_EQ(file->MapAt(0, 8), at2 - 2);
  at2[0] = 99;
  EXPECT_EQ(Read(path), bytes);
  Bytes read(1);
  EXPECT_EQ(file->ReadAt(2, read), 1);
  EXPECT_EQ(read[0], 3);  // a read comes from the file, not the private image
}

TEST_F(FileTest, AFileCutShortUnderItsImageReadsZerosThereAndSaysSo) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  Bytes bytes(3 * page, 7);
  const fs::path path = Write("three-pages", bytes);
  auto file = FileByteSource::Open(path.string());
  ASSERT_NE(file, nullptr);
  std::uint8_t* image = file->MapAt(0, bytes.size());
  ASSERT_NE(image, nullptr);
  ASSERT_NE(file->CutFlag(), nullptr);
  EXPECT_EQ(image[2 * page], 7);
  EXPECT_FALSE(file->CutFlag()->load());
  // The cut comes after the mapping and falls on a page boundary, so the second and third pages
  // lie wholly past the new end.
  fs::resize_file(path, page);
  // The first page is still the file's; the others are gone from it.
  EXPECT_EQ(image[0], 7);
  // This is the first touch beyond the cut. The flag is checked after it, since it was still false
  // while the file was whole.
  EXPECT_EQ(image[page + 1], 0);
  EXPECT_TRUE(file->CutFlag()->load());
  EXPECT_EQ(image[2 * page + 5], 0);
}

TEST_F(FileTest, RangesPastTheEndAreNotMapped) {
  struct Case {
    std::uint64_t offset;
    std::size_t size;
  };
  const fs::path path = Write("eight", Bytes(8, 1));
  auto file = FileByteSource::Open(path.string());
  ASSERT_NE(file, nullptr);
  // Against eight bytes, 4+5 is one too many, and 9+0 starts past the end although it is empty.
  // The last case would wrap to 1 in a plain 64-bit sum and seem to fit.
  for (const Case c : {Case{0, 9}, Case{8, 1}, Case{9, 0}, Case{4, 5}, Case{~0ull, 2}}) {
    EXPECT_EQ(file->MapAt(c.offset, c.size), nullptr) << c.offset << "+" << c.size;
  }
  // An empty range exactly at the end is still allowed.
  EXPECT_NE(file->MapAt(8, 0), nullptr);
}

TEST_F(FileTest, AnEmptyFileHasNoImage) {
  auto file = FileByteSource::Open(Write("empty", {}).string());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->MapAt(0, 0), nullptr);
}

TEST_F(FileTest, HunksOfAFileLieInItsImageAndReadTheSameAfterAPurge) {
  DatabaseImage d = BasicDatabase();
  const Bytes bytes = d.Build();
  const fs::path dat = Write("TEST.DAT", bytes);
  const fs::path cmt = Write("TEST.CMT", DefaultComments().Build());
  EngineRig rig;
  auto file = FileByteSource::Open(dat.string());
  ASSERT_NE(file, nullptr);
  // Ownership moves to the engine below, but the object stays where it is, so this pointer can
  // still be used for comparison.
  FileByteSource* raw = file.get();
  rig.engine.StartUpFrom("TEST", std::move(file), FileByteSource::Open(cmt.string()));
  HunkStore& hunks = rig.engine.Hunks();
  for (int h : {1, 5, 6}) {
    const HunkBlock block = hunks.Hunk(h);
    // Equal pointers show that the block is the mapped memory itself and not a copy.
    EXPECT_EQ(block.data, raw->MapAt(hunks.HunkOffset(h), hunks.HunkSize(h))) << h;
    EXPECT_EQ(Bytes(block.data, block.data + block.size),
              Bytes(bytes.begin() + hunks.HunkOffset(h),
                    bytes.begin() + hunks.HunkOffset(h) + hunks.HunkSize(h)))
        << h;
  }
  rig.blocks.PurgeBlocks();
  EXPECT_FALSE(hunks.Loaded(5));
  const HunkBlock again = hunks.Hunk(5);
  EXPECT_TRUE(hunks.Loaded(5));
  EXPECT_EQ(Bytes(again.data, again.data + again.size),
            Bytes(bytes.begin() + hunks.HunkOffset(5),
                  bytes.begin() + hunks.HunkOffset(5) + hunks.HunkSize(5)));
}

TEST_F(FileTest, AFileCutShortStillEndsWithTheShortReadCode) {
  Bytes bytes = BasicDatabase().Build();
  bytes.resize(bytes.size() - 3);  // the end record no longer lies in the file
  const fs::path dat = Write("TEST.DAT", bytes);
  const fs::path cmt = Write("TEST.CMT", DefaultComments().Build());
  EngineRig rig;
  EngineEnded end = EndOf([&] {
    rig.engine.StartUpFrom("TEST", FileByteSource::Open(dat.string()),
                           FileByteSource::Open(cmt.string()));
  });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, ErrorLine(703));
}

}  // namespace
}  // namespace orvelt::testing
