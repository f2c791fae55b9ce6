// The sample database as the program reads it: compiled from data/sample and
// read back through the engine, it holds every kind-3 text a screen fetches,
// range texts that are plain numbers, and key texts laid out for the click
// zones of row 25.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "dbbuild/database_reader.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"

namespace orvelt::dbbuild {
namespace {

// Every kind-3 number a screen passes to GetText. A block of lines (start
// screens, lists, the printed form) may hold blank lines; a single text
// (a title, a prompt, a key text) must have wording.
struct TextUse {
  int first;
  int last;
  bool linesOfAList;
};

const std::vector<TextUse> kScreenTexts = {
    {1, 50, false},     // area names
    {52, 101, false},   // area codes
    {103, 114, false},  // key texts of row 25
    {116, 116, false}, {118, 125, false}, {132, 132, false},
    {135, 135, false}, {136, 148, true},  // the mouse window
    {150, 151, false}, {153, 154, false}, {156, 164, false},
    {166, 166, false}, {169, 173, false}, {175, 178, false},
    {180, 183, false}, {185, 185, false}, {187, 189, false},
    {191, 197, false}, {199, 203, false}, {205, 207, false},
    {210, 211, false}, {213, 213, false}, {218, 220, false},
    {225, 226, false}, {228, 233, false}, {237, 242, false},
    {251, 251, false}, {254, 288, true},   // the printed enquiry form
    {290, 308, true},                      // second start screen
    {309, 309, false}, {310, 324, true},   // information list 1
    {349, 349, false}, {351, 356, false},  // information list 6
    {361, 420, false},                     // the glossary: sixty entries
    {433, 459, false},                     // category ranges
    {461, 516, false},                     // area and region ranges
    {519, 523, false},                     // memory warning
    {526, 537, true},                      // first start screen
};

class SampleDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CompiledDatabase compiled =
        CompileDatabase(ReadSourceTree(std::string(ORVELT_SOURCE_DIR) + "/data/sample"));
    decoded_ = new DecodedDatabase(DecodeDatabase(compiled.dat, compiled.cmt));
  }
  static void TearDownTestSuite() {
    delete decoded_;
    decoded_ = nullptr;
  }

  static const std::vector<NumberedText>& Kind(int kind) { return decoded_->source.texts.at(kind); }
  static std::string Text(int kind, int number) {
    const auto& list = Kind(kind);
    return number >= 1 && number <= static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(number - 1)].text
               : std::string();
  }
  static int Number(int textNumber) {
    std::string t = Text(3, textNumber);
    bool digits = !t.empty() && t.size() <= 5 &&
                  std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
    EXPECT_TRUE(digits) << "text " << textNumber << " is \"" << t
                        << "\": the program converts it to a number";
    return digits ? std::stoi(t) : 0;
  }

  static DecodedDatabase* decoded_;
};

DecodedDatabase* SampleDatabase::decoded_ = nullptr;

int VisibleLength(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](unsigned char c) {
    return c != 2 && c != 3 && c != 4 && c != 5 && c != 6 && c != 8;
  }));
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST_F(SampleDatabase, ReadsBackWithoutProblems) {
  ASSERT_TRUE(decoded_->readable);
  EXPECT_TRUE(decoded_->problems.empty()) << decoded_->problems.front();
}

TEST_F(SampleDatabase, HoldsEveryKind3TextAScreenFetches) {
  ASSERT_GE(Kind(3).size(), 537u) << "the highest number a screen fetches is 537";
  for (const TextUse& use : kScreenTexts) {
    bool anyWording = false;
    for (int n = use.first; n <= use.last; ++n) {
      bool worded = !Trim(Text(3, n)).empty();
      anyWording = anyWording || worded;
      if (!use.linesOfAList) {
        EXPECT_TRUE(worded) << "kind-3 text " << n << " is empty";
      }
    }
    EXPECT_TRUE(anyWording) << "texts " << use.first << " to " << use.last << " are all blank";
  }
}

TEST_F(SampleDatabase, FixedWidthPromptsKeepTheirLength) {
  // The entry field follows these prompts directly, so their length matters
  // to the column, trailing space included.
  EXPECT_EQ(VisibleLength(Text(3, 188)), 23);
  EXPECT_EQ(VisibleLength(Text(3, 193)), 18);
  // Texts the program appends to end in a space.
  for (int n : {191, 205, 206, 207, 213, 519}) {
    std::string t = Text(3, n);
    EXPECT_TRUE(!t.empty() && t.back() == ' ') << "text " << n << ": \"" << t << "\"";
  }
  // The V text is drawn in the colours of a cleared row, so it sets its own.
  std::string v = Text(3, 116);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0], '\x02');
}

TEST_F(SampleDatabase, CategoryRangesPointAtPagesOfText) {
  const int kind17Count = static_cast<int>(Kind(17).size());
  for (int k = 1; k <= 26; ++k) {
    int a = Number(432 + k), b = Number(433 + k);
    EXPECT_GE(b, a + 2) << "category " << k << " has no line";
    EXPECT_LE(b - 1, kind17Count) << "category " << k;
    bool worded = false;
    for (int n = a + 1; n < b; ++n) {
      worded = worded || !Trim(Text(17, n)).empty();
      EXPECT_LE(VisibleLength(Text(17, n)), 77) << "kind-17 text " << n;
    }
    EXPECT_TRUE(worded) << "category " << k << " shows only blank lines";
  }
}

// The printed form's last text is followed by the edition on a line of its
// own: it ends a sentence or introduces the edition, never breaks off.
TEST_F(SampleDatabase, EnquiryFormEndsBeforeTheEditionLine) {
  const std::string last = Trim(Text(3, 288));
  ASSERT_FALSE(last.empty());
  EXPECT_TRUE(last.back() == '.' || last.back() == ':') << "text 288: \"" << last << "\"";
}

TEST_F(SampleDatabase, AreaAndRegionRangesShowTheirOwnLines) {
  const int kind4Count = static_cast<int>(Kind(4).size());
  ASSERT_GE(kind4Count, 772) << "texts 771 and 772 are the fallback pair";
  for (int k = 1; k <= 50; ++k) {
    int first = Number(460 + k), next = Number(461 + k);
    // One line would show the fallback pair instead.
    EXPECT_GE(next - first, 2) << "area " << k;
    EXPECT_FALSE(Trim(Text(4, first)).empty()) << "area " << k;
    EXPECT_LE(static_cast<int>(Text(3, k).size()), 32) << "area name " << k;
  }
  for (int r = 1; r <= 5; ++r) {
    int first = Number(510 + r), next = Number(511 + r);
    EXPECT_GE(next - first - 1, 2) << "region " << r;
    EXPECT_LE(next - 2, kind4Count) << "region " << r;
  }
  EXPECT_LT(Number(516), 771) << "the fallback pair lies outside the ranges";
}

// Key names on row 25: name, the letter it starts with, and the positions of
// the trimmed text (column - 1) that its click zone covers.
struct KeyZone {
  char letter;
  int first;
  int last;
};
struct HelpLine {
  int text;
  std::vector<KeyZone> zones;
  int arrowsFirst = 0, arrowsLast = 0;  // positions the grid's column arrows cover
};

const std::vector<HelpLine> kHelpLines = {
    {103, {{'E', 1, 5}, {'E', 6, 10}}},
    {104, {{'E', 1, 3}}},
    {105, {{'E', 1, 8}, {'P', 9, 17}, {'U', 18, 30}, {'M', 31, 42}}},
    {107, {{'E', 1, 5}, {'M', 6, 13}, {'P', 14, 20}}},
    {108, {}, 41, 50},
    {109, {{'E', 1, 5}, {'M', 6, 13}, {'P', 14, 22}, {'S', 23, 40}}},
    {110, {{'E', 1, 5}, {'M', 6, 13}, {'P', 14, 22}, {'R', 23, 32}, {'S', 33, 40}}},
    {111, {{'E', 1, 5}, {'M', 6, 13}, {'P', 14, 22}, {'R', 23, 32}, {'V', 33, 38}}, 41, 50},
    {112, {{'E', 1, 5}, {'E', 6, 27}}},
    {113, {}, 31, 40},
    {114, {{'E', 1, 5}, {'M', 6, 13}, {'P', 14, 22}, {'V', 23, 28}}, 31, 40},
};

// The key names of a help text: runs of characters separated by two or more
// spaces, each with its 1-based start position; the first letter of each is
// the one drawn highlighted.
std::vector<std::pair<int, std::string>> KeyNames(const std::string& trimmed) {
  std::vector<std::pair<int, std::string>> names;
  std::size_t i = 0;
  while (i < trimmed.size()) {
    std::size_t start = i;
    while (i < trimmed.size() &&
           !(trimmed[i] == ' ' && (i + 1 == trimmed.size() || trimmed[i + 1] == ' ')))
      ++i;
    names.emplace_back(static_cast<int>(start) + 1, trimmed.substr(start, i - start));
    while (i < trimmed.size() && trimmed[i] == ' ') ++i;
  }
  return names;
}

TEST_F(SampleDatabase, KeyTextsNameEachKeyInsideItsClickZone) {
  for (const HelpLine& line : kHelpLines) {
    std::string trimmed = Trim(Text(3, line.text));
    SCOPED_TRACE("text " + std::to_string(line.text) + ": \"" + trimmed + "\"");
    ASSERT_LE(trimmed.size(), 79u);
    auto names = KeyNames(trimmed);
    for (const KeyZone& zone : line.zones) {
      auto hit = std::find_if(names.begin(), names.end(), [&](const auto& n) {
        return n.first >= zone.first && n.first <= zone.last;
      });
      ASSERT_NE(hit, names.end()) << "no key name in positions " << zone.first << "-" << zone.last;
      EXPECT_EQ(hit->second[0], zone.letter);
      EXPECT_LE(hit->first + static_cast<int>(hit->second.size()) - 1, zone.last)
          << "\"" << hit->second << "\" runs out of its zone";
    }
    // Positions 6, 23 and 31 light five letters when they hold an E.
    for (int p : {6, 23, 31}) {
      if (static_cast<int>(trimmed.size()) >= p &&
          trimmed[static_cast<std::size_t>(p - 1)] == 'E') {
        EXPECT_EQ(trimmed.substr(static_cast<std::size_t>(p - 1), 5), "Enter") << "position " << p;
      }
    }
    if (line.arrowsFirst > 0 && static_cast<int>(trimmed.size()) >= line.arrowsFirst) {
      std::string covered =
          trimmed.substr(static_cast<std::size_t>(line.arrowsFirst - 1),
                         static_cast<std::size_t>(line.arrowsLast - line.arrowsFirst + 1));
      EXPECT_EQ(Trim(covered), "") << "the column arrows would cover \"" << covered << "\"";
    }
  }
  // Escape, whose name starts with "Es", lights three letters at the start.
  for (int n : {103, 104, 107, 108, 109, 110, 111, 112, 113, 114})
    EXPECT_EQ(Trim(Text(3, n)).substr(0, 3), "Esc");
}

TEST_F(SampleDatabase, RightHandTextsLeaveTheKeyTextsVisible) {
  struct Pair {
    int keys, right;
  };
  for (Pair p : std::vector<Pair>{{105, 119},
                                  {106, 119},
                                  {109, 119},
                                  {110, 119},
                                  {107, 118},
                                  {107, 119},
                                  {107, 120},
                                  {107, 121},
                                  {107, 122},
                                  {107, 124},
                                  {109, 124},
                                  {110, 124}}) {
    EXPECT_LE(VisibleLength(Text(3, p.right)), 77 - static_cast<int>(Trim(Text(3, p.keys)).size()))
        << "texts " << p.keys << " and " << p.right;
  }
}

TEST_F(SampleDatabase, HasThousandsOfDevicesAndIndustryNumbers) {
  std::size_t devices = 0, crossRefs = 0;
  for (const TableSource& t : decoded_->source.tables) {
    devices += t.rows.size();
    crossRefs += t.crossRefs.size();
    EXPECT_LE(t.title.size(), 43u) << "table " << t.number;
  }
  EXPECT_GE(devices, 3000u);
  EXPECT_GE(crossRefs, 1000u);
  EXPECT_EQ(decoded_->source.tables.size(), 54u);
}

TEST_F(SampleDatabase, GivesEveryScreenSomethingToShow) {
  const std::vector<int> categoryTables = {1,  2,  3,  6,  9,  11, 13, 14, 16, 17, 21, 24, 25,
                                           26, 29, 30, 31, 35, 36, 38, 40, 42, 43, 44, 49, 53};
  std::set<int> operators, links;
  bool small = false, large = false;
  for (const TableSource& t : decoded_->source.tables) {
    SCOPED_TRACE("table " + std::to_string(t.number));
    EXPECT_FALSE(t.rows.empty());
    EXPECT_FALSE(t.title.empty());
    for (const CriterionSource& c : t.criteria) operators.insert(c.op);
    // Column 9 holds column-and-letter byte pairs; as a cell it would show
    // the column bytes. The letters stand beside the cells instead.
    for (const DisplayEntrySource& d : t.display) EXPECT_NE(d.column, 9);
    for (const CrossRefSource& x : t.crossRefs) links.insert(x.link);
    bool isCrossRefTable = std::find(kCrossRefTables.begin(), kCrossRefTables.end(), t.number) !=
                           kCrossRefTables.end();
    EXPECT_EQ(!t.crossRefs.empty(), isCrossRefTable);
    bool isCategory =
        std::find(categoryTables.begin(), categoryTables.end(), t.number) != categoryTables.end();
    if (!isCategory) {
      small = small || t.rows.size() <= 16;  // "Display All Devices"
      large = large || t.rows.size() > 16;   // the selection guide
      EXPECT_FALSE(t.criteria.empty());
    }
  }
  EXPECT_EQ(operators, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(links.count(2) && links.count(3)) << "the 2 required and 3 required notes";
  EXPECT_TRUE(small && large);
  EXPECT_LE(decoded_->source.families.size(), 15u);
}

}  // namespace
}  // namespace orvelt::dbbuild
