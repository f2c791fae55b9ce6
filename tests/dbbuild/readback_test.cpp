// What the compiler writes, read back through the program's own engine:
// texts, families, codes in their stored order, value objects, headings,
// lists, cross references and compatibility records.
#include <gtest/gtest.h>

#include "dbbuild/database_reader.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/engine_session.h"
#include "dbbuild/source_reader.h"
#include "dbengine/value_objects.h"
#include "test_support.h"

namespace orvelt::dbbuild {
namespace {

// Compiles the base tree anew for each test and opens the result in an engine session. The helpers
// follow the engine's own path from a row or entry to its code, from the code to an element of the
// column's value object, and from there to a text or number. The tests can therefore compare plain
// strings.
class ReadBack : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may take an open session
  // for granted.
  void SetUp() override {
    testing::TempDir dir;
    testing::WriteTree(dir, testing::BaseTree());
    CompiledDatabase db = CompileDatabase(ReadSourceTree(dir.Path()));
    ASSERT_TRUE(session_.Open(db.dat, db.cmt)) << session_.Failure();
  }
  DatabaseEngine& E() { return session_.Engine(); }
  // Goes through EnsureTable at every use, so a test need not load a table first.
  const TableDescriptor& T(int t) { return E().EnsureTable(t); }
  // The element found for a code is a text number of kind 9. Element 0 means that there is no text
  // and gives an empty string without a lookup.
  std::string CodedText(int t, int column, std::uint16_t code) {
    std::uint16_t n = T(t).CodeElement(column, code);
    return n == 0 ? "" : E().GetText(9, n);
  }
  // Number columns need no text lookup: the decimal is worked out from the value object itself.
  std::string Number(int t, int column, std::uint16_t code) {
    return DecimalText(T(t).ColumnTable(column), code, false);
  }
  // A part number is stored in three columns, prefix, digits and suffix, and is joined again here.
  // OV2222A is "OV", "2222" and "A".
  std::string Part(int t, std::uint16_t row) {
    return CodedText(t, 1, T(t).RowCode(row, 1)) + Number(t, 2, T(t).RowCode(row, 2)) +
           CodedText(t, 3, T(t).RowCode(row, 3));
  }
  // Competitor numbers take their codes from the cross-reference entry but look them up in the
  // value objects of columns 1 to 3, the same ones the part numbers use.
  std::string Competitor(int t, std::uint16_t entry) {
    return CodedText(t, 1, T(t).CrossRefCode(entry, 1)) +
           Number(t, 2, T(t).CrossRefCode(entry, 2)) + CodedText(t, 3, T(t).CrossRefCode(entry, 3));
  }
  EngineSession session_;
};

TEST_F(ReadBack, NumberedTextsKeepSpacesRunsAndColourCodes) {
  EXPECT_EQ(E().GetTexts().TextCount(3), 5);
  EXPECT_EQ(E().GetText(3, 1), "Main menu");
  // The double blank inside and the single blank at the end both have to survive compression.
  EXPECT_EQ(E().GetText(3, 2), "Press ~Esc~ to leave.  Then go ");
  EXPECT_EQ(E().GetText(3, 3), "");
  // The seven line characters are byte C4 of code page 437, so the engine returns the stored bytes
  // and not UTF-8.
  EXPECT_EQ(E().GetText(3, 5), "\x02Hi " + std::string(7, '\xC4') + " end.");
  EXPECT_EQ(E().GetText(17, 3), "Choose a package, then a voltage.");
  // A kind without any texts counts 0 and is no error.
  EXPECT_EQ(E().GetTexts().TextCount(4), 0);
}

TEST_F(ReadBack, FamiliesAndTablesInTheirPlaces) {
  EXPECT_EQ(E().Tables().FamilyCount(), 2);
  EXPECT_EQ(E().Tables().FamilyName(2), "Diodes");
  // The list starts with its length, followed by the table numbers: one table, number 5.
  HunkView list = E().Tables().FamilyTableList(1);
  EXPECT_EQ(list.Byte(0), 1);
  EXPECT_EQ(list.Byte(1), 5);
  EXPECT_EQ(session_.Hunks().TableCount(), 5) << "tables 1, 3 and 4 are empty fillers";
  EXPECT_EQ(T(3).rowCount, 0);
  EXPECT_EQ(T(2).rowCount, 2);
}

TEST_F(ReadBack, RowsStandInPartNumberOrderWithTheirCodes) {
  ASSERT_EQ(T(5).rowCount, 4);
  std::vector<std::string> parts;
  for (std::uint16_t r = 1; r <= 4; ++r) parts.push_back(Part(5, r));
  // The digits are compared as text, so OV3055 stands before OV317T although 317 is the smaller
  // number.
  EXPECT_EQ(parts, (std::vector<std::string>{"OV2222A", "OV2907A", "OV3055", "OV317T"}));
  EXPECT_EQ(Part(2, 1), "1N4001");
  EXPECT_EQ(CodedText(5, 4, T(5).RowCode(2, 4)), "PNP");
  EXPECT_EQ(T(5).RowCode(4, 4), 0) << "an empty cell is code 0";
  // Footnote references: column byte, then letter.
  EXPECT_EQ(CodedText(5, 9, T(5).RowCode(2, 9)),
            "\x03"
            "a\x0A"
            "b");
  // The literal is split because a and b are hexadecimal digits: written together, "\x0Ab" would
  // be read as one escape.
  EXPECT_EQ(CodedText(5, 9, T(5).RowCode(4, 9)),
            "\x0A"
            "b");
}

TEST_F(ReadBack, NumberColumnsInTheOrderOfTheirSearchForms) {
  // Aligned on the point, -60 sorts after 60: the sign rides on a negative
  // base, not on the split.
  std::vector<std::string> vceo;
  for (std::uint16_t c = 1; c <= 4; ++c) vceo.push_back(Number(5, 10, c));
  EXPECT_EQ(vceo, (std::vector<std::string>{"-5", "40", "60", "-60"}));
  std::vector<std::string> price;
  for (std::uint16_t c = 1; c <= 4; ++c) price.push_back(Number(5, 7, c));
  EXPECT_EQ(price, (std::vector<std::string>{"0.12", "0.14", "0.35", "1.5"}));
  // Row 3 is OV3055. Its code has to lead to 1.5, the last of the four prices above.
  EXPECT_EQ(Number(5, 7, T(5).RowCode(3, 7)), "1.5");
  // The byte joins 3 in its low bits with 2 in its top two bits, 3 + 128 = 131.
  EXPECT_EQ(T(5).FormatByte(7), 3 | (2 << 6));
}

// A criterion's codes follow the ordered search's text order; another
// number column's follow the numbers. Negatives at the front use the sign
// split either way.
struct NumberOrderCase {
  const char* name;
  // Whether column 4 is given a search criterion. Everything else about the two cases' sources is
  // the same.
  bool criterion;
  std::vector<std::string> shown;
  std::vector<std::string> warnings;  // a part of each
};

class ReadBackNumberOrder : public ::testing::TestWithParam<NumberOrderCase> {};

TEST_P(ReadBackNumberOrder, NegativesFirstUseTheSignSplit) {
  const NumberOrderCase& c = GetParam();
  // The source is built in memory, without files, so the test reaches CompileDatabase without the
  // reader.
  DatabaseSource s;
  TableSource t;
  t.number = 1;
  ColumnSource col;
  col.column = 4;
  col.key = "v";
  col.kind = ColumnKind::kNumber;
  t.columns.push_back(col);
  // Column 4 with operator 6. The criterion alone changes the order of the codes.
  if (c.criterion) t.criteria.push_back({4, 6, {}});
  // The values are given out of order, so the order found later is the compiler's work. The parts
  // D1 to D4 follow this sequence, which keeps the rows sorted.
  const char* values[] = {"45", "-3", "12", "-7"};
  int i = 0;
  for (const char* v : values) {
    RowSource r;
    r.part = "D" + std::to_string(++i);
    DecimalValue d;
    std::string problem;
    ASSERT_TRUE(ParseDecimal(v, &d, &problem));
    r.cells[4].number = d;
    t.rows.push_back(r);
  }
  s.tables.push_back(t);
  CompiledDatabase db = CompileDatabase(s);
  EngineSession session;
  ASSERT_TRUE(session.Open(db.dat, db.cmt)) << session.Failure();
  HunkView object = session.Engine().EnsureTable(1).ColumnTable(4);
  // The word holds the number of the first element that is not negative. With -3 and -7 in front,
  // that is 3.
  EXPECT_EQ(object.WordBE(5), 3) << "elements 1 and 2 are negative";
  // The sizes are 45, 3, 12 and 7 without their signs, and the smallest is 3.
  EXPECT_EQ(object.LongBE(7), 3u) << "the base is the smallest size";
  std::vector<std::string> shown;
  for (int k = 1; k <= 4; ++k) shown.push_back(DecimalText(object, k, false));
  EXPECT_EQ(shown, c.shown);
  const DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  // Text order in a criterion column is reported as a warning, as the search needs that order, so
  // the list of problems stays empty in both cases.
  EXPECT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  // The sizes must agree before the loop below indexes both lists.
  ASSERT_EQ(decoded.warnings.size(), c.warnings.size())
      << ::testing::PrintToString(decoded.warnings);
  for (std::size_t w = 0; w < c.warnings.size(); ++w) {
    EXPECT_NE(decoded.warnings[w].find(c.warnings[w]), std::string::npos) << decoded.warnings[w];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ReadBackNumberOrder,
    ::testing::Values(
        NumberOrderCase{
            "Criterion",
            true,
            {"-3", "-7", "12", "45"},
            {"table 1: column 4: code 2 (-7) stands after -3: its codes are in text order"}},
        NumberOrderCase{"NoCriterion", false, {"-7", "-3", "12", "45"}, {}}),
    [](const ::testing::TestParamInfo<NumberOrderCase>& p) { return std::string(p.param.name); });

TEST_F(ReadBack, CodedTextsAreNormalisedPackedAndOrdered) {
  std::vector<std::string> ic;
  for (std::uint16_t c = 1; c <= 4; ++c) ic.push_back(CodedText(5, 12, c));
  // The integer part is padded to five characters, so the points line up. As text, a blank sorts
  // before a minus sign and that before a digit, which puts "   -0.6" after "    1.5" and before "
  // 15".
  EXPECT_EQ(ic, (std::vector<std::string>{"    0.8", "    1.5", "   -0.6", "   15"}));
  std::vector<std::string> packages;
  for (std::uint16_t c = 1; c <= 3; ++c) packages.push_back(CodedText(5, 5, c));
  // The order is by characters and not by the numbers in the names: 2 comes before 3, and 3 before
  // 9.
  EXPECT_EQ(packages, (std::vector<std::string>{"TO-220", "TO-3", "TO-92"}));
}

TEST_F(ReadBack, ListColumnsReadTheirTextsFromKind5) {
  HunkView object = T(5).ColumnTable(11);
  ASSERT_EQ(ElementCount(object, kIntegerList), 3);
  std::vector<std::string> texts;
  // The value object of a list column holds integers. Each one is a text number of kind 5, in
  // contrast to the kind 9 numbers of coded text columns.
  for (int c = 1; c <= 3; ++c) texts.push_back(E().GetText(5, E().Values().IntegerAt(object, c)));
  EXPECT_EQ(texts, (std::vector<std::string>{"Metal", "Plastic", "Plastic, tab"}));
}

TEST_F(ReadBack, HeadingsTitlesFootnotesAndLists) {
  auto heading = [&](int line, int element) {
    return E().GetText(10, T(5).HeadingNumber(line, static_cast<std::uint16_t>(element)));
  };
  EXPECT_EQ(heading(1, 1), "NPN transistors");
  EXPECT_EQ(heading(2, 1), "NPN");
  EXPECT_EQ(heading(3, 1), "transistors");
  EXPECT_EQ(heading(1, 2), "Vceo (V)") << "column 10 is element 2";
  EXPECT_EQ(heading(3, 4), "(A)") << "column 12 is element 4";
  EXPECT_EQ(T(5).FootnoteCount(), 2);
  EXPECT_EQ(heading(0, 2), "Also on tape and reel");
  std::vector<int> display;
  for (int i = 1; i <= T(5).DisplayCount(); ++i) display.push_back(T(5).DisplayEntry(i));
  // An entry is a column number with flags in the upper bits: 11 with 0x40 is 75, and 12 with 0x80
  // is 140.
  EXPECT_EQ(display, (std::vector<int>{4, 5, 7, 10, 11 | 0x40, 12 | 0x80}));
  std::vector<int> criteria;
  for (int i = 1; i <= T(5).CriteriaCount(); ++i) criteria.push_back(T(5).CriteriaEntry(i));
  // The column takes the low five bits and the operator the bits above them. Column 10 with
  // operator 6 is 10 + 192 = 202, and a plain 12 has operator 0.
  EXPECT_EQ(criteria, (std::vector<int>{10 | (6 << 5), 5 | (7 << 5), 12}));
}

TEST_F(ReadBack, CrossReferencesLongerFirstWithLinksAndCompatibility) {
  ASSERT_EQ(T(5).crossRefCount, 4);
  std::vector<std::string> competitors;
  for (std::uint16_t e = 1; e <= 4; ++e) competitors.push_back(Competitor(5, e));
  // 2N2222A comes before 2N2222, which is its beginning.
  EXPECT_EQ(competitors, (std::vector<std::string>{"2N2222A", "2N2222", "2N3055", "BC337"}));
  std::vector<int> links, codes;
  for (std::uint16_t e = 1; e <= 4; ++e) {
    links.push_back(T(5).RowLink(e));
    codes.push_back(T(5).LinkCode(e));
  }
  // A link is the row number of the replacement, counted from 1: rows 1 and 3 are OV2222A and
  // OV3055. BC337 names no replacement and gets 0.
  EXPECT_EQ(links, (std::vector<int>{1, 1, 3, 0}));
  EXPECT_EQ(codes, (std::vector<int>{0, 2, 0, 3}));

  CommentFile& comments = E().Comments();
  int member = comments.FindMember("PRO4.DAT");
  ASSERT_GT(member, 0);
  comments.OpenMember(member);
  // Four cross references take three bytes each, for pin, electrical and remark.
  ASSERT_EQ(comments.MemberSize(member), 12u);
  std::vector<std::uint8_t> records(12);
  ASSERT_EQ(comments.ReadMember(member, records, 12), 12);
  // Each byte is a text number of kind 16, and 0 stands for an empty field.
  auto word = [&](int n) { return n == 0 ? std::string() : E().GetText(16, n); };
  std::vector<std::string> words;
  for (std::uint8_t b : records) words.push_back(word(b));
  // Read in threes, the words follow the entries' stored order, so the last three belong to BC337,
  // which has a pin word only.
  EXPECT_EQ(words, (std::vector<std::string>{"Yes", "I", "", "Yes", "FE", "Hermetic", "No", "E", "",
                                             "*", "", ""}));
  EXPECT_LT(comments.FindMember("PRO6.DAT"), 0) << "table 8 is not in this database";
}

}  // namespace
}  // namespace orvelt::dbbuild
