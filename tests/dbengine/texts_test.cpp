/*
 * Checks how GetText finds a text by kind and number and decodes it: compressed texts made of
 * dictionary pieces, plain or nibble-packed strings, word lists and built-in heading words. Most
 * tests start an EngineRig on BasicDatabase, some after replacing or adding a hunk, then read a
 * text or let EndOf catch the end and compare the console line. NibbleDecode and ExpandRuns are
 * called directly, without an engine. Both, and whole texts too, are held to 255 characters.
 */
#include "dbengine/texts.h"

#include <gtest/gtest.h>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

struct TextCase {
  const char* name;
  int kind;
  int number;
  std::string expected;
};

class GetTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(GetTextTest, DecodesTheText) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  EXPECT_EQ(rig.engine.GetText(GetParam().kind, GetParam().number), GetParam().expected);
}

// Number 0, kind 0 and kinds 7 and 13 give an empty text without ending the program, unlike kind 4
// in the range cases. Text 5 keeps the bytes F1 23 4F raw because they come from a dictionary
// entry; NibbleDecode would make "+ .0" of them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GetTextTest,
    ::testing::Values(
        TextCase{"CompressedPiecesWithSeparators", 3, 1, "Main menu"},
        TextCase{"CommaAndPointSeparators", 3, 2, "Select,Exit."},
        TextCase{"EmptyPieceGivesASpace", 3, 3, " "},
        TextCase{"RunInADictionaryEntry", 3, 4, "ABBBBC"},
        // Dictionary entries are never nibble-decoded.
        TextCase{"DictionaryIsNotNibbleDecoded", 3, 5, "\xF1\x23\x4F"},
        TextCase{"NibblePackedString", 9, 1, "+ .0"}, TextCase{"PlainString", 9, 2, "Alpha"},
        TextCase{"HeadingsAreKind14", 10, 1, "Title"},
        TextCase{"NibblePackedHeading", 10, 2, "012"}, TextCase{"WordList", 16, 2, "compatible"},
        TextCase{"NumberZero", 3, 0, ""}, TextCase{"KindZero", 0, 5, ""},
        TextCase{"UnknownKind", 7, 1, ""}, TextCase{"DictionaryIsNotAKindOfGetText", 13, 1, ""},
        TextCase{"BuiltInHeadingWord", 11, 7, "Price (100+)"},
        TextCase{"BuiltInPrompt", 11, 2, std::string("Enter \x02N\x04 or \x02P\x04: \x02")},
        TextCase{"NoHeadingWordForType10", 11, 10, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RangeCase {
  const char* name;
  int kind;
  int number;
  int code;
};

class TextRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TextRangeTest, ANumberAboveTheCountEndsTheProgram) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  EngineEnded end = EndOf([&] { rig.engine.GetText(GetParam().kind, GetParam().number); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(rig.platform.console, ErrorLine(GetParam().code));
}

// Kind 3 holds five texts and kinds 9, 10 and 16 two each, so apart from -1 the numbers are the
// first past the end. The error tells the store: 704 for compressed texts, 393 for string tables,
// 710 for the word list.
INSTANTIATE_TEST_SUITE_P(Ranges, TextRangeTest,
                         ::testing::Values(RangeCase{"Compressed", 3, 6, 704},
                                           RangeCase{"NegativeCompressed", 3, -1, 704},
                                           // No hunk registered kind 4: no hunk is touched.
                                           RangeCase{"UnregisteredCompressedKind", 4, 1, 704},
                                           RangeCase{"StringTable", 9, 3, 393},
                                           RangeCase{"Headings", 10, 3, 393},
                                           RangeCase{"WordList", 16, 3, 710}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GetText, AnUnregisteredKindNeverLoadsHunkZero) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  // The end is expected and its code left unchecked; the point is that the refusal comes before
  // any hunk is fetched under number 0.
  EndOf([&] { rig.engine.GetText(17, 1); });
  EXPECT_FALSE(rig.engine.Hunks().Loaded(0));
}

TEST(GetText, ADictionaryEntryOutsideTheDictionaryEnds393) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  // Replaces the texts hunk, number 4, with one text whose token asks for dictionary entry 8. The
  // dictionary is itself a string table, so the error is 393 and not 704.
  d.hunks[3] = CompressedHunk(kCompressedTag, {{Token(8, 0)}});
  rig.StartUp(d);
  EndOf([&] { rig.engine.GetText(3, 1); });
  EXPECT_EQ(rig.platform.console, ErrorLine(393));
}

TEST(TextCount, IsTheCountWordOfTheKindsHunk) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  d.hunks.push_back(
      CompressedHunk(kCompressedTag | 5, {{Token(1, 3)}, {Token(2, 3)}, {Token(5, 3)}}));
  rig.StartUp(d);
  Texts& texts = rig.engine.GetTexts();
  EXPECT_EQ(texts.TextCount(6), 3);
  EXPECT_EQ(texts.TextCount(3), 5);
  // A kind without a hunk counts 0 and does not end the program, while GetText on the same kind
  // does.
  EXPECT_EQ(texts.TextCount(4), 0);
  EXPECT_EQ(texts.TextCount(10), 2);
  EXPECT_EQ(texts.TextCount(16), 2);
  EXPECT_EQ(rig.engine.GetText(6, 3), "Select");
}

TEST(GetText, ACompressedSubtypeThreeHunkIsKeptButItsTextsCannotBeFetched) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  // This takes the place of the hunk that held kind 3, so that kind is left with no texts: count
  // 0, and error 704 even for number 1.
  d.hunks[3] = CompressedHunk(kCompressedTag | 3, {{Token(1, 0)}});
  rig.StartUp(d);
  EXPECT_TRUE(rig.engine.Hunks().Loaded(4));
  EXPECT_EQ(rig.engine.GetTexts().TextCount(3), 0);
  EndOf([&] { rig.engine.GetText(3, 1); });
  EXPECT_EQ(rig.platform.console, ErrorLine(704));
}

// With less than 20000 bytes free every allocation purges every tracked
// hunk, so each dictionary lookup drops the text's own hunk.
TEST(DecompressText, APurgeInTheMiddleOfDecodingGivesTheCompleteText) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  std::string whole = rig.engine.GetText(3, 2);
  ASSERT_EQ(whole, "Select,Exit.");
  rig.blocks.PurgeBlocks();
  // One byte below the limit. The reading above was made before memory ran short and serves as the
  // reference; the purge makes the next one fetch its hunks again.
  rig.platform.freeBlock = 19999;
  EXPECT_EQ(rig.engine.GetText(3, 2), whole);
  EXPECT_EQ(rig.engine.GetText(3, 1), "Main menu");
  EXPECT_EQ(rig.engine.GetText(3, 4), "ABBBBC");
  // The texts hunk was purged by the last lookup and read again.
  EXPECT_FALSE(rig.engine.Hunks().Loaded(4));
}

TEST(DecompressText, ResultsAreCutAt255) {
  EngineRig rig;
  DatabaseImage d = BasicDatabase();
  std::string longEntry(255, 'x');
  d.hunks[2] = StringTableHunk(kStringTag | 1, {longEntry, std::string("y`\xFF")});
  // Three ways past or up to 255: an entry that fills it alone, the same entry twice for 510, and
  // one y with 255 repeats for 256.
  d.hunks[3] =
      CompressedHunk(kCompressedTag, {{Token(1, 0)}, {Token(1, 3), Token(1, 3)}, {Token(2, 0)}});
  rig.StartUp(d);
  EXPECT_EQ(rig.engine.GetText(3, 1), longEntry);
  EXPECT_EQ(rig.engine.GetText(3, 2), longEntry);
  EXPECT_EQ(rig.engine.GetText(3, 3), std::string(255, 'y'));
}

struct NibbleCase {
  const char* name;
  std::string packed;
  std::string expected;
};

class NibbleDecodeTest : public ::testing::TestWithParam<NibbleCase> {};

TEST_P(NibbleDecodeTest, Decodes) {
  EXPECT_EQ(Texts::NibbleDecode(GetParam().packed), GetParam().expected);
}

// A high nibble F in the first byte marks a packed string, so A followed by F1 stays as it is.
// Nibbles 0 to 14 index "-+ .0123456789?" and 15 adds nothing: F1 23 4F gives 1, 2, 3, 4, hence "+
// .0", and F9 gives entry 9, "5".
INSTANTIATE_TEST_SUITE_P(
    Strings, NibbleDecodeTest,
    ::testing::Values(NibbleCase{"NibbleFifteenIsDropped", "\xF1\x23\x4F", "+ .0"},
                      NibbleCase{"EveryTableCharacter", "\xFF\x01\x23\x45\x67\x89\xAB\xCD\xEF",
                                 "-+ .0123456789?"},
                      NibbleCase{"PlainTextUnchanged", "A\xF1", "A\xF1"},
                      NibbleCase{"Empty", "", ""}, NibbleCase{"FirstByteOnly", "\xF9", "5"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NibbleDecode, CutsAt255) {
  // One digit from the first byte and two from each of the other 254 make 509, cut to 255.
  std::string packed = "\xF4" + std::string(254, '\x44');
  EXPECT_EQ(Texts::NibbleDecode(packed), std::string(255, '0'));
}

struct RunCase {
  const char* name;
  std::string text;
  std::string expected;
};

class ExpandRunsTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ExpandRunsTest, Expands) {
  EXPECT_EQ(Texts::ExpandRuns(GetParam().text), GetParam().expected);
}

// A backquote and a count byte n add n more copies of the character before them, so B with count 3
// becomes four Bs. A count byte that is itself a backquote counts 96, and 1 + 96 = 97. Literals
// are split after an escape where C or b would be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Runs, ExpandRunsTest,
    ::testing::Values(RunCase{"CopiesThePreviousCharacter",
                              std::string("AB`\x03"
                                          "C"),
                              "ABBBBC"},
                      RunCase{"SixMinusSigns", std::string("-`\x05"), "------"},
                      RunCase{"AtTheStartRepeatsCodeZero",
                              std::string("`\x02"
                                          "x"),
                              std::string("\0\0x", 3)},
                      RunCase{"TwoRuns",
                              std::string("a`\x01"
                                          "b`\x02"),
                              "aabbb"},
                      RunCase{"CountZero",
                              std::string("a`\x00"
                                          "b",
                                          4),
                              "ab"},
                      RunCase{"BackquoteAsLastCharacterAddsNothing", "ab`", "ab"},
                      RunCase{"CountByteIsABackquote", "a``", std::string(97, 'a')}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ExpandRuns, CutsAt255) {
  EXPECT_EQ(Texts::ExpandRuns(std::string("a`\xFF") + "bbb"), std::string(255, 'a'));
}

TEST(GetText, TheTableLayerCanSupplyTheHeadingWords) {
  EngineRig rig;
  rig.StartUp(BasicDatabase());
  rig.engine.GetTexts().SetHeadingWordHook([](int type) { return "type " + std::to_string(type); });
  EXPECT_EQ(rig.engine.GetText(11, 4), "type 4");
}

TEST(WordList, AnIndexThatLeavesTheMemberEnds710) {
  EngineRig rig;
  CommentImage c;
  Bytes words = WordList({"one", "two"});
  words[0] = 3;  // three words, two stored
  c.members.push_back({"SORT.WRD", words});
  // StartUp itself is what ends here: the bad index is found while the word list is loaded, before
  // any text is asked for.
  EndOf([&] { rig.StartUp(BasicDatabase().Build(), c.Build()); });
  EXPECT_EQ(rig.platform.console, ErrorLine(710));
}

}  // namespace
}  // namespace orvelt::testing
