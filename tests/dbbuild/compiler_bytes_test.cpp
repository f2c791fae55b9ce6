// The compiler's output checked byte by byte against the layouts, for a
// database small enough to work out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbbuild/cp437.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"
#include "test_support.h"

namespace orvelt::dbbuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One family "F" with table 1 "T": two rows, A1 and B2, nothing else.
DatabaseSource TinySource() {
  DatabaseSource s;
  s.families.push_back({"F", {1}, {}});
  TableSource t;
  t.number = 1;
  t.title = "T";
  t.rows.push_back({"A1", {}, {}});
  t.rows.push_back({"B2", {}, {}});
  s.tables.push_back(t);
  return s;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

TEST(CompilerBytes, TinyDatabaseMatchesTheLayoutByteForByte) {
  CompiledDatabase db = CompileDatabase(TinySource());
  const Bytes& dat = db.dat;
  ASSERT_EQ(dat.size(), 2048u + 28 + 176 + 6);

  std::string banner = "Orvelt database\r\n\x1A";
  EXPECT_EQ(Slice(dat, 0, banner.size()), testing::Bytes(banner));
  EXPECT_TRUE(std::all_of(dat.begin() + static_cast<long>(banner.size()), dat.begin() + 2048,
                          [](std::uint8_t b) { return b == 0; }));
  // Directory: W = 6 + 2 x 11, a spare word, N = 11, then the 11 sizes.
  Bytes directory = {0x1C, 0, 0, 0, 11, 0, 6, 0, 10, 0, 6, 0, 10,  0,
                     8,    0, 6, 0, 6,  0, 6, 0, 6,  0, 6, 0, 106, 0};
  EXPECT_EQ(Slice(dat, 2048, 28), directory);

  std::size_t at = 2048 + 28;
  auto next = [&](std::size_t n) {
    Bytes b = Slice(dat, at, n);
    at += n;
    return b;
  };
  EXPECT_EQ(next(6), (Bytes{6, 0, 0x0A, 0xCB, 0, 0}))
      << "empty picture: length, tag, head byte, spare byte";
  EXPECT_EQ(next(10), (Bytes{10, 0, 0x09, 0xCB, 1, 0, 1, 1, 1, 'F'})) << "family hunk";
  EXPECT_EQ(next(6), (Bytes{6, 0, 0x81, 0, 0, 0})) << "empty dictionary";
  EXPECT_EQ(next(10), (Bytes{10, 0, 0x80, 0, 2, 0, 1, 'A', 1, 'B'})) << "cell texts";
  EXPECT_EQ(next(8), (Bytes{8, 0, 0x82, 0, 1, 0, 1, 'T'})) << "headings";
  for (unsigned tag : {0x40u, 0x41u, 0x46u, 0x45u, 0x47u}) {
    EXPECT_EQ(next(6), (Bytes{6, 0, static_cast<std::uint8_t>(tag), 0, 0, 0}))
        << "compressed kind, tag " << tag;
  }

  // After the prefix (hunk size, table number), the first part: length 54, tag, 2 rows,
  // 0 entries, spare, row area 50, entry area 52, code bits 8, link bits 0, row bits 5,
  // entry bits 0, 3 columns with their tables at 32, 34 and 49.
  Bytes table = {106, 0, 1, 0, 54, 0, 0x01, 0xCB, 2, 0, 0, 0, 0, 0, 50, 0, 52, 0, 8, 0, 5, 0, 3, 0,
                 32, 0, 34, 0, 49, 0,
                 0,           // no criteria
                 0,           // no display entries
                 0, 0, 2, 4,  // bit offsets of columns 1, 2, 3
                 1, 2,        // column 1: code table of texts 1 (A) and 2 (B)
                 // column 2: decimal list, 2 elements, width 1, first positive 1,
                 // base 1, no fraction, widths 1 and 1, elements 0 and 1.
                 0xCF, 0, 2, 2, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0x40,
                 0,           // column 3: no suffixes
                 0x55, 0x00,  // rows (1,1,0) and (2,2,0): 01 01 0 10 10 0
                 0, 0,        // slack after the bit streams
                 // Second part: length 48, tag, heading arrays at 43, 43, 44, 45,
                 // heading bits 1, no footnotes, format byte of column 3 (2 chars).
                 48, 0, 0x02, 0xCB, 43, 0, 43, 0, 44, 0, 45, 0, 1, 0, 2};
  table.insert(table.end(), 28, 0);  // format bytes of columns 4 to 31
  Bytes tail = {0x80, 0, 0, 0, 0};   // title number 1, empty lines 2 and 3, slack
  table.insert(table.end(), tail.begin(), tail.end());
  EXPECT_EQ(next(106), table);
  EXPECT_EQ(next(6), (Bytes{6, 0, 0x0F, 0xCB, 0, 0})) << "end record";

  std::string cmt = "Orvelt database\r\n\x1A";
  Bytes expected = testing::Bytes(cmt);
  Bytes members = {0, 1, 1, 8, 'S', 'O', 'R', 'T', '.', 'W', 'R', 'D', 1, 2, 0, 0};
  expected.insert(expected.end(), members.begin(), members.end());
  EXPECT_EQ(db.cmt, expected);
}

TEST(CompilerBytes, SameSourcesGiveTheSameBytesWhateverTheRowOrder) {
  testing::TempDir a, b;
  auto files = testing::BaseTree();
  testing::WriteTree(a, files);
  // The same rows and cross references written in another order.
  files["rows/t05.csv"] =
      "part,ic,polarity,package,price,notes,vceo,case\n"
      "OV317T,1.5,,TO-220,0.35,vceo:b,-5,\"Plastic, tab\"\n"
      "OV3055,15,NPN,TO-3,1.50,,60,Metal\n"
      "OV2907A,-0.6,PNP,TO-92,0.14,a 10:b,-60,Plastic\n"
      "OV2222A,0.8,NPN,TO-92,0.12,a,40.0,Plastic\n";
  files["xref/t05.csv"] =
      "competitor,replacement,link,pin,electrical,remark\n"
      "BC337,,3,*,,\n"
      "2N3055,OV3055,,No,E,\n"
      "2N2222A,OV2222A,0,Yes,I,\n"
      "2N2222,OV2222A,2,Yes,FE,Hermetic\n";
  testing::WriteTree(b, files);
  CompiledDatabase first = CompileDatabase(ReadSourceTree(a.Path()));
  CompiledDatabase again = CompileDatabase(ReadSourceTree(a.Path()));
  CompiledDatabase shuffled = CompileDatabase(ReadSourceTree(b.Path()));
  EXPECT_EQ(first.dat, again.dat);
  EXPECT_EQ(first.cmt, again.cmt);
  EXPECT_EQ(first.dat, shuffled.dat);
  EXPECT_EQ(first.cmt, shuffled.cmt);
}

// Hunk h of a compiled database file (1-based), from its directory.
Bytes HunkBytes(const Bytes& dat, int h) {
  std::size_t w = dat[2048] | (dat[2049] << 8);
  std::size_t at = 2048 + w;
  for (int i = 1; i < h; ++i) at += dat[2052 + 2 * i] | (dat[2053 + 2 * i] << 8);
  std::size_t size = dat[2052 + 2 * h] | (dat[2053 + 2 * h] << 8);
  return Slice(dat, at, size);
}

TEST(CompilerBytes, DictionaryAndTokenStreamOfCompressedTexts) {
  DatabaseSource s;
  s.texts[3] = {{"Main menu", {}}, {"a  b.", {}}};
  CompiledDatabase db = CompileDatabase(s);
  // Pieces in byte order: Main, a, b, menu.
  EXPECT_EQ(HunkBytes(db.dat, 3), (Bytes{20,  0, 0x81, 0, 4,   0, 4,   'M', 'a', 'i',
                                         'n', 1, 'a',  1, 'b', 4, 'm', 'e', 'n', 'u'}));
  // "Main menu": Main + space, menu + nothing. "a  b.": a + space, the
  // empty piece + space, b + full stop.
  EXPECT_EQ(HunkBytes(db.dat, 6),
            (Bytes{20, 0, 0x40, 0, 2, 0, 2, 0, 1, 0, 4, 0xC0, 3, 0, 2, 0, 0, 0, 3, 0x40}));
}

TEST(CompilerBytes, SourceCharactersBecomeCodePage437AndBack) {
  struct Case {
    std::string source;  // as written in a source file (UTF-8 with escapes)
    std::string bytes;   // as stored
  } cases[] = {
      {"plain", "plain"},
      {"\\x02red", "\x02red"},
      {"a\\\\b", "a\\b"},
      {"\u2500\u2502\u250C \u25BA\u25B2\u25BC \u00B0\u00B5\u00B1\u00E9",
       "\xC4\xB3\xDA \x10\x1E\x1F \xF8\xE6\xF1\x82"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(SourceToCp437(c.source, &problem), c.bytes) << c.source << " " << problem;
    EXPECT_EQ(SourceToCp437(Cp437ToSource(c.bytes), &problem), c.bytes) << c.source;
  }
  std::string problem;
  EXPECT_FALSE(SourceToCp437("\u20AC", &problem));
  EXPECT_NE(problem.find("U+20AC"), std::string::npos);
  EXPECT_FALSE(SourceToCp437("a\\qb", &problem)) << "an unknown escape";
  EXPECT_FALSE(SourceToCp437("tab\there", &problem));
}

// Pieces of the encoders, each against the decoding rule it serves.
TEST(CompilerBytes, NibblePackingOnlyWhereItIsShorterAndDecodable) {
  struct Case {
    std::string text;
    std::optional<std::string> packed;
  } cases[] = {
      {"+ .0", std::string("\xF1\x23\x4F", 3)},  // odd count: the last nibble is 15
      {"   12.5", std::string("\xF2\x22\x56\x39", 4)},
      {"-12", std::string("\xF0\x56", 2)},
      {"12", std::nullopt},  // two characters gain nothing
      {"TO-92", std::nullopt},
      {"1?2", std::string("\xF5\xE6", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(PackNibbles(c.text), c.packed) << c.text;
}

TEST(CompilerBytes, RunsFoldFourOrMoreEqualCharacters) {
  struct Case {
    std::string piece, stored;
  } cases[] = {
      {"ABBBBC",
       "AB`\x03"
       "C"},
      {"ABBBC", "ABBBC"},
      {std::string(300, '-'), std::string("-`\xFF", 3) + std::string("-`\x2B", 3)},  // 256 + 44
      {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "\xC4`\x06"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeRuns(c.piece), c.stored) << c.piece;
}

TEST(CompilerBytes, TokensRebuildTheTextExactly) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> tokens;
  } cases[] = {
      {"", {}},
      {"Main menu", {{"Main", 0}, {"menu", 3}}},
      {"Press Esc.", {{"Press", 0}, {"Esc", 1}}},
      {"A  B", {{"A", 0}, {"", 0}, {"B", 3}}},
      {"ends with a space ", {{"ends", 0}, {"with", 0}, {"a", 0}, {"space", 0}}},
      {"one,", {{"one", 2}}},
      {".", {{"", 1}}},
      {"Yes. No", {{"Yes.", 0}, {"No", 3}}},
  };
  for (const auto& c : cases) {
    auto tokens = Tokenise(c.text);
    EXPECT_EQ(tokens, c.tokens) << c.text;
    std::string rebuilt;
    for (const auto& [piece, sep] : tokens)
      rebuilt += piece + std::string(sep == 0 ? " " : sep == 1 ? "." : sep == 2 ? "," : "");
    EXPECT_EQ(rebuilt, c.text);
  }
}

TEST(CompilerBytes, SplashCodesForRunsAndLiterals) {
  std::vector<std::uint8_t> pixels(640 * 200, 0);
  EXPECT_TRUE(EncodeSplash(pixels).empty()) << "a blank picture needs no code";
  std::fill(pixels.begin(), pixels.begin() + 31, 1);
  EXPECT_EQ(EncodeSplash(pixels), (std::vector<std::uint8_t>{0x5F}));
  std::fill(pixels.begin(), pixels.end(), 0);
  std::fill(pixels.begin(), pixels.begin() + 8191 + 40, 1);
  // The longest run, then a long run of the 40 left.
  EXPECT_EQ(EncodeSplash(pixels), (std::vector<std::uint8_t>{0x7F, 0xFF, 0x60, 40}));
}

}  // namespace
}  // namespace orvelt::dbbuild
