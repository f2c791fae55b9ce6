// The index of every number against the tables it is made from (the sample
// database), its stored form read back, damaged, of other data or of
// another version, and where the commands find it: beside the data, in the
// cache, or built in memory when the cache cannot be written.
#include "query/number_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "query/closest_match.h"
#include "query/part_record.h"
#include "query/query_answers.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "tables/device_page.h"

namespace orvelt::query {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
bool SampleBuilt() { return access((kSample + ".DAT").c_str(), R_OK) == 0; }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
std::vector<std::uint8_t> AsVector(const std::string& text) { return {text.begin(), text.end()}; }

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The body starts on the second page; each of its pages has a checksum after it.
constexpr std::size_t kBody = 4096;
constexpr std::size_t kPage = 4096;
// Every checksum made right again after a change: the pages', theirs, the header's.
void Resum(std::vector<std::uint8_t>& b) {
  const std::size_t body = Get32(b, 64);
  const std::size_t pages = (body + kPage - 1) / kPage;
  const std::span<const std::uint8_t> all(b);
  for (std::size_t p = 0; p < pages; ++p) {
    Set64(b, kBody + body + 8 * p,
          Checksum(all.subspan(kBody + p * kPage, std::min(kPage, body - p * kPage))));
  }
  Set64(b, 72, Checksum(all.subspan(kBody + body, 8 * pages)));
  Set64(b, 80, Checksum(all.first(80)));
}
// Where the table names begin in the stored form.
std::size_t NamesAt(const std::vector<std::uint8_t>& b) {
  return kBody + std::size_t{Get32(b, 12)} * 16 + 4;
}
// The stored form with table 1's name starting with `mark`, checksums right:
// an index that passes every check and tells where it was read from.
std::vector<std::uint8_t> Marked(std::vector<std::uint8_t> b, const std::string& mark) {
  for (std::size_t i = 0; i < mark.size(); ++i)
    b[NamesAt(b) + i] = static_cast<std::uint8_t>(mark[i]);
  Resum(b);
  return b;
}

class SampleIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleBuilt()) GTEST_SKIP() << "the sample database is not built";
    ASSERT_TRUE(db.Open(kSample)) << db.Error();
    ASSERT_TRUE(db.Run([&] { index = NumberIndex::Build(db); })) << db.Error();
    std::string why;
    identity = DataSetIdentity::Of(kSample, why);
    ASSERT_TRUE(identity) << why;
  }
  QueryDatabase db;
  std::shared_ptr<const NumberIndex> index;
  std::optional<DataSetIdentity> identity;
};

TEST_F(SampleIndex, HoldsWhatTheTablesHold) {
  const std::vector<CountedString> texts = {"2", "22",  "2N",    "OV",  "4V3", "A",   " ",
                                            "-", "ZZQ", "2222A", "N22", "222", "OVZ", "10-4V3"};
  // The same index searched through trigram postings.
  std::string why;
  const std::shared_ptr<NumberIndex> posted =
      NumberIndex::FromBytes(AsVector(index->Serialise(*identity)), *identity, why);
  ASSERT_TRUE(posted) << why;
  posted->BuildPostings();
  ASSERT_TRUE(db.Run([&] {
    const int count = db.Table().TableCountInDatabase();
    ASSERT_EQ(index->TableCount(), count);
    for (int t = 1; t <= count; ++t) {
      EXPECT_EQ(index->TableName(t), TableName(db, t));
      db.Table().SelectTable(t);
      ASSERT_EQ(index->RowCount(t), db.Table().RowCount()) << t;
      for (int row = 1; row <= db.Table().RowCount(); ++row) {
        EXPECT_EQ(index->PartNumber(t, row), PartNumber(db, row)) << t << " " << row;
      }
      if (IsCrossRefTable(t)) {
        ASSERT_EQ(index->CrossRefCount(t), db.Table().CrossRefCount()) << t;
        for (int e = 1; e <= db.Table().CrossRefCount(); ++e) {
          EXPECT_EQ(index->CompetitorNumber(t, e), CompetitorNumber(db, e)) << t << " " << e;
          EXPECT_EQ(index->LinkedRow(t, e), db.Table().LinkedRow(e)) << t << " " << e;
        }
      }
      for (const CountedString& text : texts) {
        std::vector<int> rows, postedRows, entries;
        index->FindInParts(t, text, rows);
        EXPECT_EQ(rows, FindInPartNumbers(db, text)) << t << " '" << text << "'";
        posted->FindInParts(t, text, postedRows);
        EXPECT_EQ(postedRows, rows) << t << " '" << text << "'";
        if (IsCrossRefTable(t)) {
          index->FindInCrossRefs(t, text, entries);
          EXPECT_EQ(entries, FindInCrossReferences(db, text)) << t << " '" << text << "'";
        }
      }
    }
  })) << db.Error();
}

// Suggestions against every number of every table read one by one: the
// numbers beginning with the text, each text once (a maker's before a
// competitor's, then the lowest table), in text order, at most the limit.
TEST_F(SampleIndex, SuggestsTheNumbersBeginningWithATextAsAScanFindsThem) {
  struct Number {
    std::string text;
    bool competitor;
    int table, row;
  };
  std::vector<Number> all;
  ASSERT_TRUE(db.Run([&] {
    for (int t = 1; t <= db.Table().TableCountInDatabase(); ++t) {
      db.Table().SelectTable(t);
      for (int row = 1; row <= db.Table().RowCount(); ++row)
        all.push_back({PartNumber(db, row), false, t, row});
    }
    for (int t = 1; t <= db.Table().TableCountInDatabase(); ++t) {
      if (!IsCrossRefTable(t)) continue;
      db.Table().SelectTable(t);
      for (int e = 1; e <= db.Table().CrossRefCount(); ++e)
        all.push_back({CompetitorNumber(db, e), true, t, e});
    }
  })) << db.Error();
  std::stable_sort(all.begin(), all.end(),
                   [](const Number& a, const Number& b) { return a.text < b.text; });
  std::string why;
  const std::shared_ptr<NumberIndex> sorted =
      NumberIndex::FromBytes(AsVector(index->Serialise(*identity)), *identity, why);
  ASSERT_TRUE(sorted) << why;
  std::vector<NumberIndex::Suggestion> found;
  sorted->Suggest("2N", 10, found);
  EXPECT_TRUE(found.empty()) << "no order built, no suggestions";
  sorted->BuildPrefixOrder();
  std::size_t competitors = 0;
  for (const std::string prefix : {"2N", "2N2222", "OV", "O", "1N47", "ZZQ", "2N2222AZZZ", ""}) {
    for (std::size_t limit : {1u, 10u, 1000u}) {
      std::vector<Number> expected;
      for (const Number& n : all) {
        if (prefix.empty() || expected.size() == limit) break;
        if (n.text.rfind(prefix, 0) != 0) continue;
        if (!expected.empty() && expected.back().text == n.text) continue;
        expected.push_back(n);
      }
      sorted->Suggest(prefix, limit, found);
      ASSERT_EQ(found.size(), expected.size()) << prefix << " " << limit;
      for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].number, expected[i].text) << prefix;
        EXPECT_EQ(found[i].competitor, expected[i].competitor) << expected[i].text;
        EXPECT_EQ(found[i].table, expected[i].table) << expected[i].text;
        EXPECT_EQ(found[i].row, expected[i].row) << expected[i].text;
        competitors += found[i].competitor ? 1 : 0;
      }
    }
  }
  EXPECT_GT(competitors, 0u);
}

TEST_F(SampleIndex, SearchesOverAllTablesAnswerAsWithoutIt) {
  QueryDatabase plain;
  ASSERT_TRUE(plain.Open(kSample)) << plain.Error();
  db.ShareNumberIndex(index);
  for (const CountedString text : {"22", "2N", "OV", "4", "ZZQ"}) {
    nlohmann::json with, without, xrefWith, xrefWithout;
    std::vector<std::string> notesWith, notesWithout;
    ASSERT_TRUE(db.Run([&] {
      with = SearchRecords(db, text, 0);
      xrefWith = XrefRecords(db, text, 0, notesWith);
    })) << db.Error();
    ASSERT_TRUE(plain.Run([&] {
      without = SearchRecords(plain, text, 0);
      xrefWithout = XrefRecords(plain, text, 0, notesWithout);
    })) << plain.Error();
    EXPECT_EQ(with, without) << text;
    EXPECT_EQ(xrefWith, xrefWithout) << text;
    EXPECT_EQ(notesWith, notesWithout) << text;
  }
}

// What one lookup answers and leaves behind in the table layer: the record,
// the device page, and the state the page and the next steps read.
struct LookupResult {
  std::string match, part, pin, electrical;
  std::vector<std::string> compatibility, page, suggestions;
  int table = 0, row = 0, bound = 0, link = 0, entry = 0;
  bool crossRef = false;
  bool operator==(const LookupResult&) const = default;
};
void PrintTo(const LookupResult& r, std::ostream* os) {
  *os << r.match << " " << r.part << " t" << r.table << " r" << r.row << " bound " << r.bound
      << " link " << r.link << " entry " << r.entry << (r.crossRef ? " xref" : "");
}

LookupResult LookUp(QueryDatabase& db, PartRecords& records, const std::string& typed) {
  LookupResult got;
  EXPECT_TRUE(db.Run([&] {
    const PartRecord r = records.Build(typed);
    got.match = std::string(MatchName(r.match));
    got.part = r.orveltPart;
    got.pin = r.pin;
    got.electrical = r.electrical;
    got.compatibility = r.compatibility;
    got.table = r.table;
    got.row = r.row;
    got.bound = db.Table().Table();
    // After a miss the link code is that of whatever read the lists last
    // (the closest-match index when it was built); no step reads it.
    if (r.Found()) got.link = db.Table().LinkCode();
    got.crossRef = db.Lookup().MatchedByCrossRef();
    if (got.crossRef) got.entry = db.Lookup().LastComparedEntry();
    for (const Suggestion& s : r.suggestions) got.suggestions.push_back(SuggestionText(s));
    if (r.Found()) {
      got.page = PageText(BuildDevicePage(
          db, r.row, r.match == MatchKind::kReplacement ? ToCp437(r.query) : CountedString()));
    }
  })) << db.Error();
  return got;
}

// Every number of the sample as typed (and in lower case, padded, cut
// short, with a suffix), and misses.
std::vector<std::string> EveryNumber(const NumberIndex& index) {
  std::vector<std::string> numbers = {"ZZQ99999X", "2N", "X", "OV", "SN74HC00N", "OV-74HC00N"};
  for (int t = 1; t <= index.TableCount(); ++t) {
    for (int row = 1; row <= index.RowCount(t); ++row)
      numbers.emplace_back(index.PartNumber(t, row));
    for (int e = 1; e <= index.CrossRefCount(t); ++e)
      numbers.emplace_back(index.CompetitorNumber(t, e));
  }
  const std::size_t whole = numbers.size();
  for (std::size_t i = 6; i < whole; i += 17) {
    std::string lower = numbers[i];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    numbers.push_back(lower);
    numbers.push_back("  " + numbers[i] + " ");
    numbers.push_back(numbers[i].substr(0, numbers[i].size() - 1));
    numbers.push_back(numbers[i] + "TR");
  }
  return numbers;
}

// The walk over the tables (no index) and the index answer alike, whatever
// table the lookup starts in: a number in several tables, a competitor's
// number beside a maker's, an entry without a replacement.
TEST_F(SampleIndex, LookupsAnswerAsTheWalkDoes) {
  ASSERT_TRUE(index->AnswersLookups());
  std::string why;
  const std::shared_ptr<NumberIndex> stored = NumberIndex::FromBytes(
      AsVector(index->Serialise(*identity)), *identity, why, IndexChecks::kAsRead);
  ASSERT_TRUE(stored) << why;
  QueryDatabase indexed;
  ASSERT_TRUE(indexed.Open(kSample)) << indexed.Error();
  indexed.ShareNumberIndex(stored);
  const std::vector<std::string> numbers = EveryNumber(*index);
  for (int start : {1, 5, 23, index->TableCount()}) {
    PartRecords walk(db, start), answered(indexed, start);
    int found = 0;
    for (const std::string& typed : numbers) {
      const LookupResult want = LookUp(db, walk, typed);
      EXPECT_EQ(LookUp(indexed, answered, typed), want) << "'" << typed << "' from " << start;
      found += want.row != 0;
    }
    EXPECT_GT(found, 4000) << start;
  }
  EXPECT_FALSE(stored->Damaged());
}

// A page of a stored index that no longer matches its checksum, wherever
// it is: the index is refused when it opens, or stops answering and says
// so, and every answer stays the walk's.
TEST_F(SampleIndex, ADamagedPageNeverChangesAnAnswer) {
  const std::vector<std::uint8_t> good = AsVector(index->Serialise(*identity));
  std::vector<std::string> numbers = EveryNumber(*index);
  numbers.resize(std::min<std::size_t>(numbers.size(), 60));
  for (const char* n : {"OV2222A", "2N2222", "SN74HC00N", "ZZQ99999X", "1N4148"})
    numbers.emplace_back(n);
  PartRecords walk(db, 1);
  std::vector<LookupResult> want;
  for (const std::string& typed : numbers) want.push_back(LookUp(db, walk, typed));
  int refused = 0, noticed = 0;
  for (std::size_t at = 4096 + 100; at < good.size(); at += 4096) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] ^= 0x5A;
    std::string why;
    const std::shared_ptr<NumberIndex> damaged =
        NumberIndex::FromBytes(bytes, *identity, why, IndexChecks::kAsRead);
    if (!damaged) {
      ++refused;
      continue;
    }
    QueryDatabase indexed;
    ASSERT_TRUE(indexed.Open(kSample)) << indexed.Error();
    indexed.ShareNumberIndex(damaged);
    PartRecords answered(indexed, 1);
    for (std::size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ(LookUp(indexed, answered, numbers[i]), want[i]) << numbers[i] << " at " << at;
    if (damaged->Damaged()) {
      ++noticed;
      EXPECT_NE(damaged->Problem().find("damaged"), std::string::npos);
    }
  }
  // Most pages are read only by the questions that need them.
  EXPECT_GT(noticed, 0);
  EXPECT_GT(refused, 0);
}

// The index file cut short in place while it is mapped: touching what it no
// longer holds must not end the process; the index says it is damaged and
// every answer stays the walk's.
TEST_F(SampleIndex, AFileCutShortUnderItsMapNeverChangesAnAnswer) {
  char pattern[] = "/tmp/orvelt-idx-cut-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path file = std::filesystem::path(pattern) / "ORVELT.IDX";
  {
    const std::string stored = index->Serialise(*identity);
    std::ofstream(file, std::ios::binary) << stored;
  }
  std::string why;
  const std::shared_ptr<NumberIndex> mapped =
      NumberIndex::FromFile(file.string(), *identity, why, IndexChecks::kAsRead);
  ASSERT_TRUE(mapped) << why;
  QueryDatabase indexed;
  ASSERT_TRUE(indexed.Open(kSample)) << indexed.Error();
  indexed.ShareNumberIndex(mapped);
  std::vector<std::string> numbers = EveryNumber(*index);
  PartRecords walk(db, 1), answered(indexed, 1);
  // Some pages read in before the cut, the rest after it.
  for (std::size_t i = 0; i < numbers.size(); i += 97)
    EXPECT_EQ(LookUp(indexed, answered, numbers[i]), LookUp(db, walk, numbers[i])) << numbers[i];
  EXPECT_FALSE(mapped->Damaged());
  std::filesystem::resize_file(file, 4096 + 100);
  for (std::size_t i = 0; i < numbers.size(); i += 7)
    EXPECT_EQ(LookUp(indexed, answered, numbers[i]), LookUp(db, walk, numbers[i])) << numbers[i];
  EXPECT_TRUE(mapped->Damaged());
  std::filesystem::remove_all(pattern);
}

// The closest-match index stored in the index of numbers ranks as the one
// built from the tables.
TEST_F(SampleIndex, StoredClosestMatchesAreTheBuiltOnes) {
  std::string why;
  const std::shared_ptr<NumberIndex> stored = NumberIndex::FromBytes(
      AsVector(index->Serialise(*identity)), *identity, why, IndexChecks::kAsRead);
  ASSERT_TRUE(stored) << why;
  const ClosestMatchIndex* matches = stored->Matches();
  ASSERT_NE(matches, nullptr);
  std::unique_ptr<ClosestMatchIndex> built;
  ASSERT_TRUE(db.Run([&] { built = std::make_unique<ClosestMatchIndex>(db); }));
  EXPECT_EQ(matches->Size(), built->Size());
  int suggested = 0;
  for (const std::string& typed : EveryNumber(*index)) {
    const CountedString query = ToCp437(NormalisedNumber(typed));
    const auto a = matches->Closest(query), b = built->Closest(query);
    ASSERT_EQ(a.size(), b.size()) << typed;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].text, b[i].text) << typed;
      EXPECT_EQ(a[i].table, b[i].table) << typed;
      EXPECT_EQ(a[i].linkedRow, b[i].linkedRow) << typed;
      EXPECT_EQ(a[i].reason, b[i].reason) << typed;
    }
    suggested += !a.empty();
    EXPECT_EQ(matches->WithoutReplacement(query).size(), built->WithoutReplacement(query).size());
  }
  EXPECT_GT(suggested, 1000);
}

// A search checks every page it reads when it opens the index, and leaves
// the closest-match part, at the end, to its first use.
TEST_F(SampleIndex, ASearchChecksAllButTheClosestMatches) {
  const std::vector<std::uint8_t> good = AsVector(index->Serialise(*identity));
  const std::size_t body = Get32(good, 64);
  std::string why;
  std::vector<std::uint8_t> names = good;
  names[NamesAt(names)] ^= 0x20;
  EXPECT_EQ(NumberIndex::FromBytes(names, *identity, why, IndexChecks::kSearches), nullptr);
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
  std::vector<std::uint8_t> last = good;
  last[kBody + body - 8] ^= 0x20;
  const auto opened = NumberIndex::FromBytes(last, *identity, why, IndexChecks::kSearches);
  ASSERT_TRUE(opened) << why;
  std::vector<int> rows;
  opened->FindInParts(5, "2222", rows);
  EXPECT_FALSE(rows.empty());
  EXPECT_EQ(opened->Matches(), nullptr);
  EXPECT_TRUE(opened->Damaged());
  EXPECT_EQ(NumberIndex::FromBytes(last, *identity, why), nullptr);
}

// A page of a search is the slice of the whole answer at its window, and its
// total the whole answer's length, read from the index or from the tables:
// windows inside one table, across a table's end, at and past the list's end.
TEST_F(SampleIndex, APageOfASearchIsTheSliceOfTheWholeAnswer) {
  QueryDatabase plain;
  ASSERT_TRUE(plain.Open(kSample)) << plain.Error();
  db.ShareNumberIndex(index);
  for (QueryDatabase* on : {&db, &plain}) {
    for (const CountedString text : {"1", "2N"}) {
      nlohmann::json parts, crosses;
      std::vector<std::string> notes;
      ASSERT_TRUE(on->Run([&] {
        parts = SearchRecords(*on, text, 0);
        crosses = XrefRecords(*on, text, 0, notes);
      })) << on->Error();
      for (const nlohmann::json* whole : {&parts, &crosses}) {
        ASSERT_GT(whole->size(), 20u) << text;
        // The first match of a table other than the first one's.
        std::size_t boundary = 1;
        while ((*whole)[boundary]["table"] == (*whole)[0]["table"]) ++boundary;
        const std::size_t size = whole->size();
        const std::vector<MatchWindow> windows = {{0, 10},        {3, 4},       {boundary - 2, 5},
                                                  {size - 3, 10}, {size, 5},    {size + 50, 5},
                                                  {0, 0},         {7, SIZE_MAX}};
        for (const MatchWindow& w : windows) {
          nlohmann::json page;
          std::size_t total = 0;
          std::vector<std::string> pageNotes;
          ASSERT_TRUE(on->Run([&] {
            page = whole == &parts ? SearchRecords(*on, text, 0, w, total)
                                   : XrefRecords(*on, text, 0, pageNotes, w, total);
          })) << on->Error();
          nlohmann::json slice = nlohmann::json::array();
          for (std::size_t i = w.offset; i < size && i - w.offset < w.limit; ++i)
            slice.push_back((*whole)[i]);
          const std::string where =
              text + " at " + std::to_string(w.offset) + "+" + std::to_string(w.limit);
          EXPECT_EQ(page, slice) << where;
          EXPECT_EQ(total, size) << where;
        }
      }
    }
  }
}

TEST_F(SampleIndex, ReadsBackAsWritten) {
  const std::string stored = index->Serialise(*identity);
  std::string why;
  const auto back = NumberIndex::FromBytes(AsVector(stored), *identity, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->Serialise(*identity), stored);
}

TEST_F(SampleIndex, TheBuildWroteOneBesideTheSample) {
  std::string why;
  const auto beside = NumberIndex::FromBytes(ReadBytes(kSample + ".IDX"), *identity, why);
  ASSERT_TRUE(beside) << why;
  EXPECT_EQ(beside->Serialise(*identity), index->Serialise(*identity));
}

struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&, DataSetIdentity&)> apply;
  const char* why;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedIndex : public SampleIndex, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedIndex, IsRefusedWithItsReason) {
  std::vector<std::uint8_t> bytes = AsVector(index->Serialise(*identity));
  DataSetIdentity expected = *identity;
  GetParam().apply(bytes, expected);
  std::string why;
  EXPECT_EQ(NumberIndex::FromBytes(bytes, expected, why), nullptr);
  EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, DamagedIndex,
    ::testing::Values(
        Damage{"empty", [](auto& b, auto&) { b.clear(); }, "not an index"},
        Damage{
            "foreign",
            [](auto& b, auto&) { b = AsVector("a file of another kind, long enough to be read"); },
            "not an index"},
        Damage{"cut_short", [](auto& b, auto&) { b.resize(b.size() - 5); }, "bytes long"},
        Damage{"longer", [](auto& b, auto&) { b.push_back(0); }, "bytes long"},
        Damage{"body_byte", [](auto& b, auto&) { b[b.size() / 2] ^= 0x20; },
               "contents are damaged"},
        Damage{"header_byte", [](auto& b, auto&) { b[60] ^= 1; }, "header is damaged"},
        Damage{"other_version",
               [](auto& b, auto&) {
                 Set32(b, 8, NumberIndex::kVersion + 1);
                 Resum(b);
               },
               "it is of version"},
        Damage{"other_data", [](auto&, auto& id) { id.datChanged += 1; }, "other data files"},
        Damage{"changed_directory", [](auto&, auto& id) { id.directorySum ^= 1; },
               "other data files"},
        Damage{"offsets_out_of_order",
               [](auto& b, auto&) {
                 // The second number's start put back to the first's.
                 const std::size_t names = Get32(b, NamesAt(b) - 4);
                 Set32(b, NamesAt(b) + (names + 3) / 4 * 4 + 4, 0);
                 Resum(b);
               },
               "inconsistent"},
        Damage{"start_past_the_list",
               [](auto& b, auto&) {
                 // The second number's start far past the list's bytes.
                 const std::size_t names = Get32(b, NamesAt(b) - 4);
                 Set32(b, NamesAt(b) + (names + 3) / 4 * 4 + 4, 0x7FFFFFF0);
                 Resum(b);
               },
               "inconsistent"},
        Damage{"table_past_the_end",
               [](auto& b, auto&) {
                 Set32(b, kBody + 16 + 0, 0xFFFFFF);  // table 2's first number
                 Resum(b);
               },
               "inconsistent"},
        Damage{"count_too_large",
               [](auto& b, auto&) {
                 Set32(b, 56, 0x7FFFFFFF);
                 Resum(b);
               },
               "inconsistent"}),
    [](const auto& param) { return std::string(param.param.name); });

// A copy of the sample in a directory of its own, and a cache directory of
// its own, so that what the index files do is seen alone.
class IndexPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleBuilt()) GTEST_SKIP() << "the sample database is not built";
    char pattern[] = "/tmp/orvelt-index-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::copy_file(kSample + ".DAT", dir + "/ORVELT.DAT");
    fs::copy_file(kSample + ".CMT", dir + "/ORVELT.CMT");
    base = dir + "/ORVELT";
    if (const char* old = std::getenv("XDG_CACHE_HOME")) savedCache = old;
    SetCache(dir + "/cache");
    ASSERT_TRUE(db.Open(base)) << db.Error();
    std::string why;
    identity = DataSetIdentity::Of(base, why);
    ASSERT_TRUE(identity) << why;
    ASSERT_TRUE(db.Run([&] { truth = NumberIndex::Build(db); })) << db.Error();
  }
  void TearDown() override {
    if (savedCache)
      setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    if (!dir.empty()) fs::remove_all(dir);
  }
  void SetCache(const std::string& path) { setenv("XDG_CACHE_HOME", path.c_str(), 1); }
  std::string CacheFile() const { return IndexCacheDirectory() + "/" + identity->Key() + ".idx"; }
  std::vector<std::uint8_t> Stored() const { return AsVector(truth->Serialise(*identity)); }
  std::shared_ptr<const NumberIndex> Open() {
    notes.clear();
    auto index = OpenNumberIndex(db, base, notes);
    EXPECT_TRUE(index) << db.Error();
    return index;
  }
  std::string TrueName() const { return std::string(truth->TableName(1)); }

  std::string dir, base;
  std::optional<std::string> savedCache;
  QueryDatabase db;
  std::optional<DataSetIdentity> identity;
  std::shared_ptr<const NumberIndex> truth;
  std::vector<std::string> notes;
};

TEST_F(IndexPlaces, MissingEverywhereIsBuiltAndCached) {
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(index->Serialise(*identity), truth->Serialise(*identity));
  std::string why;
  EXPECT_TRUE(NumberIndex::FromBytes(ReadBytes(CacheFile()), *identity, why)) << why;
  EXPECT_FALSE(fs::exists(base + ".IDX"));
}

TEST_F(IndexPlaces, TheCachedOneIsRead) {
  fs::create_directories(IndexCacheDirectory());
  WriteBytes(CacheFile(), Marked(Stored(), "CACHED"));
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(index->TableName(1).substr(0, 6), "CACHED");
}

TEST_F(IndexPlaces, TheOneBesideTheDataComesFirst) {
  fs::create_directories(IndexCacheDirectory());
  WriteBytes(CacheFile(), Marked(Stored(), "CACHED"));
  WriteBytes(base + ".IDX", Marked(Stored(), "BESIDE"));
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->TableName(1).substr(0, 6), "BESIDE");
}

TEST_F(IndexPlaces, AStaleOneBesideIsNamedAndNotUsed) {
  DataSetIdentity other = *identity;
  other.datSize += 1;
  WriteBytes(base + ".IDX", Marked(AsVector(truth->Serialise(other)), "STALE!"));
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->TableName(1), TrueName());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(base + ".IDX: it was made from other data files"), std::string::npos)
      << notes[0];
}

TEST_F(IndexPlaces, AForeignFileBesideIsNamedAndNotUsed) {
  WriteBytes(
      base + ".IDX",
      AsVector("not an index at all, but long enough to have a header of ninety-six bytes...."));
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->TableName(1), TrueName());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("not an index"), std::string::npos) << notes[0];
}

TEST_F(IndexPlaces, ADamagedCachedOneIsBuiltAgainAndReplaced) {
  fs::create_directories(IndexCacheDirectory());
  std::vector<std::uint8_t> damaged = Stored();
  damaged[damaged.size() - 3] ^= 0x55;
  WriteBytes(CacheFile(), damaged);
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Serialise(*identity), truth->Serialise(*identity));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(CacheFile() + ": its contents are damaged"), std::string::npos)
      << notes[0];
  std::string why;
  EXPECT_TRUE(NumberIndex::FromBytes(ReadBytes(CacheFile()), *identity, why)) << why;
}

TEST_F(IndexPlaces, ADataFileChangedSinceIsNotAnsweredFromTheOldOne) {
  fs::create_directories(IndexCacheDirectory());
  WriteBytes(CacheFile(), Marked(Stored(), "BEFORE"));
  const std::string before = CacheFile();
  // The data file touched: its change time is no longer the one the index names.
  const struct timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (base + ".DAT").c_str(), times, 0), 0);
  std::string why;
  identity = DataSetIdentity::Of(base, why);
  ASSERT_TRUE(identity) << why;
  ASSERT_NE(CacheFile(), before);
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->TableName(1), TrueName());
  EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(IndexPlaces, AnUnwritableCacheLeavesItInMemory) {
  // A cache directory under a plain file cannot be made, even by root.
  WriteBytes(dir + "/plain", AsVector("x"));
  SetCache(dir + "/plain/cache");
  const auto index = Open();
  ASSERT_TRUE(index);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(index->Serialise(*identity), truth->Serialise(*identity));
  EXPECT_FALSE(fs::exists(dir + "/plain/cache"));
  EXPECT_FALSE(fs::exists(base + ".IDX"));
}

// A lookup needs no index: it makes one only when it can keep it.
TEST_F(IndexPlaces, ALookupMakesNoIndexItCannotKeep) {
  WriteBytes(dir + "/plain", AsVector("x"));
  SetCache(dir + "/plain/cache");
  notes.clear();
  EXPECT_EQ(OpenNumberIndex(db, base, notes, IndexChecks::kAsRead), nullptr);
  EXPECT_EQ(db.Error(), "");
  SetCache(dir + "/cache");
  const auto kept = OpenNumberIndex(db, base, notes, IndexChecks::kAsRead);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(fs::exists(CacheFile()));
  EXPECT_TRUE(notes.empty());
}

// An index of the version before (without the closest matches) is named and made again.
TEST_F(IndexPlaces, AnOldVersionBesideIsNamedAndMadeAgain) {
  std::vector<std::uint8_t> old = Stored();
  Set32(old, 8, NumberIndex::kVersion - 1);
  Resum(old);
  WriteBytes(base + ".IDX", old);
  const auto index = Open();
  ASSERT_TRUE(index);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("of version " + std::to_string(NumberIndex::kVersion - 1)),
            std::string::npos)
      << notes[0];
  EXPECT_EQ(index->Serialise(*identity), truth->Serialise(*identity));
}

TEST_F(IndexPlaces, NoCacheDirectoryAtAllLeavesItInMemory) {
  unsetenv("XDG_CACHE_HOME");
  const std::optional<std::string> home =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  unsetenv("HOME");
  const auto index = Open();
  if (home) setenv("HOME", home->c_str(), 1);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Serialise(*identity), truth->Serialise(*identity));
}

}  // namespace
}  // namespace orvelt::query
