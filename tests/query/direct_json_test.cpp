// The answers written straight as text must be the bytes the JSON documents
// gave: the writer against the library's dump, and the lookup and selection
// writers against their document-building forms on the whole sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "query/json_writer.h"
#include "query/query_answers.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "query/query_selection.h"

namespace orvelt::query {
namespace {

// The lookup's answer as a document: the device page's record with the
// number's record's keys it lacks.
nlohmann::json LookupRecord(QueryDatabase& db, PartRecords& records, const std::string& typed) {
  const PartRecord record = records.Build(typed);
  nlohmann::json j = nlohmann::json::object();
  if (record.Found()) {
    // Only a match through a replacement passes the typed number on to the page, converted to code
    // page 437; other matches pass an empty string.
    j = ToJson(BuildDevicePage(
        db, record.row,
        record.match == MatchKind::kReplacement ? ToCp437(record.query) : CountedString()));
  }
  // Kept in a variable because items() only refers to the document: a temporary could be gone
  // before the loop reads it.
  const nlohmann::json fields = ToJson(record);
  for (const auto& [key, value] : fields.items()) {
    // The page's own compatibility lines stay; they are the same statements.
    if (!j.contains(key)) j[key] = value;
  }
  // Set last, so it holds for a miss too and wins over a key of the same name from either record.
  // The library keeps object keys sorted, which fixes the order that the direct writer has to
  // reach.
  j["found"] = record.Found();
  return j;
}

// The rows as a document, built field by field from each row's own reader.
nlohmann::json SelectedRecords(QueryDatabase& db, int table, const std::vector<int>& rows) {
  // Made an array outright, so that an empty selection gives [] and not null.
  nlohmann::json all = nlohmann::json::array();
  // RowFields and PartNumber take no table, only a row of the one selected, so this has to come
  // before the loop.
  db.Table().SelectTable(table);
  for (int row : rows) {
    nlohmann::json j{{"table", table}, {"row", row}, {"partNumber", PartNumber(db, row)}};
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [label, value] : RowFields(db, row))
      fields.push_back({{"label", label}, {"value", value}});
    j["fields"] = fields;
    all.push_back(j);
  }
  return all;
}

struct TextCase {
  const char* name;
  std::string text;
};

class JsonStrings : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonStrings, EscapedAsTheLibraryEscapes) {
  const std::string& text = GetParam().text;
  std::string written;
  JsonOut::AppendString(written, text);
  // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8, where the default
  // would throw. With the ASCII option false, valid UTF-8 stays as it is, and the indent has no
  // effect on a lone string.
  EXPECT_EQ(written,
            nlohmann::json(text).dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

// OtherControls is joined from strings of explicit length, as a plain literal would end at its
// zero byte. CutSequence holds the first two bytes of a three-byte character, so the text ends in
// the middle of a sequence.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStrings,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"Plain", "OV2N2222A"},
                      TextCase{"QuoteAndBackslash", "say \"hi\" \\ /"},
                      TextCase{"LineControls", "tab\tline\ncr\rback\bfeed\f"},
                      TextCase{"OtherControls",
                               std::string("\x01\x1f", 2) + std::string(1, '\0') + "x"},
                      TextCase{"Delete", "del\x7f"}, TextCase{"Utf8", "\u00b5A \u03a9 \u2264"},
                      TextCase{"BadBytes", "bad \xff\xfe bytes"},
                      TextCase{"CutSequence", "cut \xe2\x82"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(JsonOut, LaysOutValuesAsTheLibraryDumps) {
  // The library makes an object of a braced list whose items are all pairs beginning with a
  // string, as in d, and an array of other lists, as in c. The parts of e are named outright so
  // that they do not hang on this rule. The keys stand in sorted order, the order of the dump, and
  // the calls below follow it.
  nlohmann::json doc = {
      {"a", nlohmann::json::array()},
      {"b", nlohmann::json::object()},
      {"c", {1, -20, 0}},
      {"d", {{"x", true}, {"y", false}, {"z", nullptr}}},
      {"e", {nlohmann::json::array({"one"}), nlohmann::json::object({{"k", "v"}})}}};
  for (int depth : {0, 1}) {
    std::string text;
    JsonOut out(text, depth);
    out.BeginObject().Key("a").BeginArray().EndArray().Key("b").BeginObject().EndObject();
    out.Key("c").BeginArray().Int(1).Int(-20).Int(0).EndArray();
    out.Key("d").BeginObject().Key("x").Bool(true).Key("y").Bool(false).Key("z").Null().EndObject();
    out.Key("e")
        .BeginArray()
        .Strings({"one"})
        .BeginObject()
        .Key("k")
        .String("v")
        .EndObject()
        .EndArray();
    out.EndObject();
    std::string expected = doc.dump(2);
    if (depth == 1) {
      // A nested value's lines stand two spaces further in.
      std::string indented;
      // The line of key a goes from two spaces to four, for example, while the opening brace has
      // no line break before it and gets no indent.
      for (char c : expected) indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
      expected = indented;
    }
    EXPECT_EQ(text, expected) << depth;
  }
  std::string compact;
  // The same calls in the one-line form must give what dump writes without an indent, with no
  // space after a colon or comma.
  JsonOut out = JsonOut::Compact(compact);
  out.BeginObject().Key("a").BeginArray().EndArray().Key("b").BeginObject().EndObject();
  out.Key("c").BeginArray().Int(1).Int(-20).Int(0).EndArray();
  out.Key("d").BeginObject().Key("x").Bool(true).Key("y").Bool(false).Key("z").Null().EndObject();
  out.Key("e")
      .BeginArray()
      .Strings({"one"})
      .BeginObject()
      .Key("k")
      .String("v")
      .EndObject()
      .EndArray();
  out.EndObject();
  EXPECT_EQ(compact, doc.dump());
}

// Looks for the .DAT file alone: without it the tests are skipped, but if it is there and the
// database does not open, they fail.
bool SampleBuilt() {
  return access((std::string(ORVELT_BINARY_DIR) + "/ORVELT.DAT").c_str(), R_OK) == 0;
}

class SampleWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleBuilt()) GTEST_SKIP() << "the sample database is not built";
    ASSERT_TRUE(db.Open(std::string(ORVELT_BINARY_DIR) + "/ORVELT")) << db.Error();
  }
  QueryDatabase db;
};

TEST_F(SampleWriters, LookupRecordsAsTheDocumentGaveThem) {
  // Every own and competitor number of the sample, some in lower case, and
  // misses of every kind: suggestions, none, a competitor's dead number.
  std::vector<std::string> numbers = {"ZZQ99999X", "2N2222AX", "OV",      "~",
                                      "^X",        "2n2222a",  "\xff\xfe"};
  // Run returns false when the work inside it fails, and Error then has the reason. Results leave
  // the lambda through the captured variables.
  ASSERT_TRUE(db.Run([&] {
    for (int t = 1; t <= db.Table().TableCountInDatabase(); ++t) {
      db.Table().SelectTable(t);
      for (int row = 1; row <= db.Table().RowCount(); ++row) numbers.push_back(PartNumber(db, row));
      if (!IsCrossRefTable(t)) continue;
      for (int e = 1; e <= db.Table().CrossRefCount(); ++e)
        numbers.push_back(CompetitorNumber(db, e));
    }
  })) << db.Error();
  // Keeps the comparisons below from passing on a sample too small to prove much.
  ASSERT_GT(numbers.size(), 3000u);
  for (int start : {1, 23}) {
    // Each form has its own records object with the same start value, so whatever one keeps
    // between lookups cannot reach the other.
    PartRecords reference(db, start), direct(db, start);
    nlohmann::json all = nlohmann::json::array();
    std::ostringstream written;
    JsonArrayWriter array(written);
    int found = 0;
    for (const auto& number : numbers) {
      ASSERT_TRUE(db.Run([&] { all.push_back(LookupRecord(db, reference, number)); }))
          << db.Error();
      std::string element;
      // Depth 1 because the text becomes an element of the outer array, where its inner lines
      // stand one step further in.
      JsonOut out(element, 1);
      bool hit = false;
      ASSERT_TRUE(db.Run([&] { hit = WriteLookupRecord(out, db, direct, number); })) << db.Error();
      EXPECT_EQ(hit, all.back()["found"].get<bool>()) << number;
      // The web server's form of the same answer.
      std::string line;
      JsonOut compact = JsonOut::Compact(line);
      // Asks the same direct records a second time, so a repeated lookup has to give the same
      // answer as the first.
      ASSERT_TRUE(db.Run([&] { WriteLookupRecord(compact, db, direct, number); })) << db.Error();
      ASSERT_EQ(line, all.back().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
          << number;
      found += hit ? 1 : 0;
      array.AddWritten(element);
    }
    array.Finish();
    EXPECT_GT(found, 3000) << start;
    // Compared whole, then the first record that differs, to name it.
    if (written.str() != JsonText(all)) {
      // Each number is written again alone, with fresh records. If all of them agree, the
      // difference comes from joining the elements or from something kept between lookups, and the
      // FAIL below ends the test.
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::string element;
        JsonOut out(element, 1);
        PartRecords again(db, start);
        ASSERT_TRUE(db.Run([&] { WriteLookupRecord(out, db, again, numbers[i]); }));
        std::ostringstream one;
        JsonArrayWriter single(one);
        single.AddWritten(element);
        single.Finish();
        ASSERT_EQ(one.str(), JsonText(nlohmann::json::array({all[i]}))) << numbers[i];
      }
      FAIL() << "the lists differ";
    }
  }
}

// The lookup's keys are the contract the scripts read: the two records'
// fields, merged and sorted, found or not.
TEST_F(SampleWriters, LookupRecordsHoldTheirRecordsKeysInOrder) {
  struct Case {
    const char* number;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> miss = {
      "compatibility", "electrical", "family",      "found", "match",      "orvelt_part", "pin",
      "price_100",     "query",      "suggestions", "table", "table_name", "typed"};
  // Sorted by byte value: capital L comes before s, so fieldLines precedes fields, and capital N
  // before the underscore, so tableName precedes table_name.
  const std::vector<std::string> maker = {
      "compatibility", "electrical", "family",     "fieldLines",  "fields",
      "footnoteLines", "found",      "match",      "orvelt_part", "partNumber",
      "pin",           "price_100",  "query",      "row",         "suggestions",
      "table",         "tableName",  "table_name", "typed"};
  std::vector<std::string> replacement = maker;
  // Index 13 is the place of "row", so "replaces" lands between "query" and "row" and the list
  // stays sorted. A key added to maker ahead of it would shift this index.
  replacement.insert(replacement.begin() + 13, "replaces");
  for (const Case& c :
       {Case{"ZZQ99999X", miss}, Case{"OVM2222A", maker}, Case{"2N2222", replacement}}) {
    PartRecords records(db);
    std::string written;
    JsonOut out = JsonOut::Compact(written);
    ASSERT_TRUE(db.Run([&] { WriteLookupRecord(out, db, records, c.number); })) << db.Error();
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stand in the text; the plain json type would sort them
    // and hide a wrong order.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(written);
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << c.number << ": " << written;
  }
}

TEST_F(SampleWriters, SelectionsAsTheDocumentGaveThem) {
  int tables = 0;
  // The number of tables is known only once Run has been called, so the loop has no condition here
  // and leaves through the break when t reaches count.
  for (int t = 1;; ++t) {
    int count = 0;
    std::vector<int> rows;
    ASSERT_TRUE(db.Run([&] {
      count = db.Table().TableCountInDatabase();
      db.Table().SelectTable(t);
      for (int row = 1; row <= db.Table().RowCount(); ++row) rows.push_back(row);
    })) << db.Error();
    nlohmann::json reference;
    std::string written, compact;
    CellRows cells;
    std::vector<std::vector<std::pair<std::string, std::string>>> fields;
    nlohmann::json listed = nlohmann::json::array();
    ASSERT_TRUE(db.Run([&] {
      reference = SelectedRecords(db, t, rows);
      JsonOut out(written);
      WriteSelectedRecords(out, db, t, rows);
      JsonOut line = JsonOut::Compact(compact);
      WriteSelectedRecords(line, db, t, rows);
      cells = SelectedCells(db, t, rows);
      // A row at a time, each with its own reader: no value comes from another row.
      for (int row : rows) fields.push_back(RowFields(db, row));
      // The document form of the same field list.
      db.Table().SelectTable(t);
      // One reader serves all rows, with StartRow moving it on. As each row of reference comes
      // from its own RowFields call, a value left over from the row before would show in the
      // comparison.
      RowFieldReader reader(db);
      for (int row : rows) {
        reader.StartRow(row);
        listed.push_back(
            ToJsonObject(SelectedRowFields(), SelectedRow{t, row, PartNumber(db, row), &reader}));
      }
    })) << db.Error();
    EXPECT_EQ(listed, reference) << "table " << t;
    // JsonText ends its text with a line break that the direct writer leaves to its caller.
    EXPECT_EQ(written + "\n", JsonText(reference)) << "table " << t;
    // On one line, as the web server answers.
    EXPECT_EQ(compact, reference.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << "table " << t;
    // Row 0 of the cells holds the labels, so there is one row more than was asked for and rows[r]
    // is found at r + 1.
    ASSERT_EQ(cells.RowCount(), rows.size() + 1) << "table " << t;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // Last is one past the row's final cell, so the difference is its number of fields. It is
      // asserted before the loop below uses it to index the cells.
      ASSERT_EQ(cells.Last(r + 1) - cells.First(r + 1), fields[r].size()) << "table " << t;
      for (std::size_t i = 0; i < fields[r].size(); ++i) {
        // The labels are stored once for the table, so field i of each row has to carry the label
        // at place i of row 0.
        EXPECT_EQ(cells.Cell(cells.First(0) + i), fields[r][i].first) << "table " << t;
        EXPECT_EQ(cells.Cell(cells.First(r + 1) + i), fields[r][i].second)
            << "table " << t << " row " << rows[r];
      }
    }
    ++tables;
    if (t == count) break;
  }
  EXPECT_GT(tables, 40);
}

}  // namespace
}  // namespace orvelt::query
