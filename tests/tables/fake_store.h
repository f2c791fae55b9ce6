// Small in-memory device tables behind the table layer's store interface,
// and a harness that turns a fatal end into something a test can inspect.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"
#include "platform/user_settings.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "tables/table_store.h"

namespace orvelt::testing {

// Kind decides which vector counts: elements for coded and text-list columns, decimals for number
// columns. A row's code c picks item c - 1, and code 0 stands for an empty cell.
struct FakeColumn {
  enum class Kind { kCoded, kNumber, kTextList };
  Kind kind = Kind::kCoded;
  // Coded: element c is a kind-9 text number. Text list: element c is a
  // kind-5 text number.
  std::vector<std::uint16_t> elements;
  // Number column: element c's unpadded text.
  std::vector<std::string> decimals;
  int integerWidth = 4;
  int totalWidth = 7;
};

// One cross-reference entry. Codes are indexed by column, so index 0 is unused; link and linkCode
// are handed out as the test set them.
struct FakeEntry {
  std::array<std::uint16_t, 4> codes{};  // columns 1..3
  std::uint16_t link = 0;
  std::uint8_t linkCode = 0;
};

struct FakeTable {
  // The size sets the column count in the header: four elements mean columns 1 to 3.
  std::vector<FakeColumn> columns = std::vector<FakeColumn>(4);  // index 0 unused
  std::vector<std::array<std::uint16_t, 32>> rows;               // codes per column
  std::vector<FakeEntry> entries;
  // The braces make a list of one zero byte, not an empty vector; criteria starts the same way.
  std::vector<std::uint8_t> display{0};
  std::vector<std::uint8_t> criteria{0};
  std::array<std::uint8_t, 32> format{};
  std::array<std::vector<std::uint16_t>, 4> headings;  // element e at [e - 1]
  std::uint8_t footnotes = 0;
  // Goes into the header and into the size ColumnTableSize computes. The codes themselves are kept
  // unpacked.
  std::uint8_t codeBits = 12;
};

// Table store over plain vectors that a test fills directly. Reads look at the current contents on
// each call, so changes show at once unless the layer keeps what it read. Tables, rows, entries
// and elements count from 1. Mostly a bad table, row or column throws std::out_of_range through
// at(), while a missing element or text gives 0 or an empty string.
class FakeStore : public TableStore {
 public:
  std::vector<FakeTable> tables = std::vector<FakeTable>(2);  // index 0 unused
  std::map<std::pair<int, int>, std::string> texts;
  std::vector<std::uint8_t> family;
  // While null, IntegerAt reports a bad index as a test failure only; Layer points it at its own
  // Fatal.
  Fatal* fatal = nullptr;
  // 0: the layer reads everything again every time. Else it may keep what
  // it read until the epoch changes (a purge, another file).
  std::uint64_t epoch = 0;
  std::map<int, int> ensured;  // EnsureTable calls by table

  // Registers a text and gives its number.
  int AddText(int kind, const std::string& text) {
    // Each kind has its own count starting at 1, since number 0 means no text. Two texts of kind 9
    // get 1 and 2, and the first of kind 5 gets 1 again.
    int& next = nextText_[kind];
    texts[{kind, ++next}] = text;
    return next;
  }
  // Adds tables up to t when needed. Growing may move the vector, so a reference from an earlier
  // call must not be used after asking for a higher table.
  FakeTable& Table(int t) {
    if (static_cast<int>(tables.size()) <= t) tables.resize(static_cast<std::size_t>(t) + 1);
    return tables[static_cast<std::size_t>(t)];
  }

  int TableCount() override { return static_cast<int>(tables.size()) - 1; }
  std::uint64_t Epoch() override { return epoch; }
  void EnsureTable(int table) override {
    // Looked up first, so that an unknown table throws and is not counted.
    T(table);
    ++ensured[table];
  }
  TableHeader Header(int table) override {
    FakeTable& t = T(table);
    TableHeader h;
    h.rowCount = static_cast<std::uint16_t>(t.rows.size());
    h.crossRefCount = static_cast<std::uint16_t>(t.entries.size());
    h.codeBits = t.codeBits;
    h.columnCount = static_cast<int>(t.columns.size()) - 1;
    h.footnoteCount = t.footnotes;
    return h;
  }
  // A view into the table's own vector: changing that vector or adding tables can leave the span
  // dangling.
  std::span<const std::uint8_t> DisplayList(int table) override { return T(table).display; }
  std::span<const std::uint8_t> CriteriaList(int table) override { return T(table).criteria; }
  std::uint16_t RowCode(int table, int row, int column) override {
    // Row 0 wraps to a huge index when 1 is taken off, so at() throws for it too. The column is
    // used as it is.
    return T(table).rows.at(static_cast<std::size_t>(row) - 1).at(static_cast<std::size_t>(column));
  }
  std::uint16_t EntryCode(int table, int entry, int column) override {
    return T(table)
        .entries.at(static_cast<std::size_t>(entry) - 1)
        .codes.at(static_cast<std::size_t>(column));
  }
  std::uint16_t EntryLink(int table, int entry) override {
    return T(table).entries.at(static_cast<std::size_t>(entry) - 1).link;
  }
  std::uint8_t EntryLinkCode(int table, int entry) override {
    return T(table).entries.at(static_cast<std::size_t>(entry) - 1).linkCode;
  }
  std::uint16_t CodeTableElement(int table, int column, int element) override {
    const auto& e = Column(table, column).elements;
    return element >= 1 && static_cast<std::size_t>(element) <= e.size()
               ? e[static_cast<std::size_t>(element) - 1]
               : 0;
  }
  std::uint16_t HeadingElement(int table, int line, int element) override {
    const auto& h = T(table).headings.at(static_cast<std::size_t>(line));
    return element >= 1 && static_cast<std::size_t>(element) <= h.size()
               ? h[static_cast<std::size_t>(element) - 1]
               : 0;
  }
  std::uint8_t FormatByte(int table, int column) override {
    return T(table).format.at(static_cast<std::size_t>(column));
  }
  std::uint32_t ColumnTableSize(int table, int column) override {
    const FakeColumn& c = Column(table, column);
    // Bits rounded up to whole bytes: 3 elements of 12 bits are 36 bits, and (36 + 7) / 8 gives 5.
    return static_cast<std::uint32_t>((c.elements.size() * T(table).codeBits + 7) / 8);
  }
  // Marks number and text-list columns by two bytes: 0xCF at offset 0 and the list kind at offset
  // 3, with 2 for numbers and 4 for text lists. These are the kinds ElementCount accepts. A coded
  // column gives 0 at every offset.
  std::uint8_t ColumnTableByte(int table, int column, int offset) override {
    const FakeColumn& c = Column(table, column);
    if (c.kind == FakeColumn::Kind::kCoded) return 0;
    if (offset == 0) return 0xCF;
    if (offset == 3) return c.kind == FakeColumn::Kind::kNumber ? 2 : 4;
    return 0;
  }
  int ElementCount(int table, int column, int kind) override {
    const FakeColumn& c = Column(table, column);
    if (kind == 2 && c.kind == FakeColumn::Kind::kNumber)
      return static_cast<int>(c.decimals.size());
    if (kind == 4 && c.kind == FakeColumn::Kind::kTextList)
      return static_cast<int>(c.elements.size());
    // Asking for a kind the column does not have is answered with -1, which differs from a list
    // with no elements.
    return -1;
  }
  std::uint16_t IntegerAt(int table, int column, int index) override {
    const FakeColumn& c = Column(table, column);
    // Index equal to the size is still valid because elements count from 1: with two elements, 0,
    // 1 and 2 are accepted, and 0 gives 0.
    if (c.kind != FakeColumn::Kind::kTextList || index < 0 ||
        static_cast<std::size_t>(index) > c.elements.size()) {
      if (fatal != nullptr) fatal->FatalError(392);
      ADD_FAILURE() << "IntegerAt on a bad list";
      return 0;
    }
    return index == 0 ? 0 : c.elements[static_cast<std::size_t>(index) - 1];
  }
  // Bad requests come back as visible marker texts instead of ending the program: index 5 in a
  // list of three gives "==[2:5]==". The padded flag has no effect here.
  CountedString DecimalText(int table, int column, int index, bool padded) override {
    const FakeColumn& c = Column(table, column);
    if (c.kind != FakeColumn::Kind::kNumber) return "==(2:!)==";
    if (index < 0 || static_cast<std::size_t>(index) > c.decimals.size())
      return "==[2:" + std::to_string(index) + "]==";
    if (index == 0) return {};
    return c.decimals[static_cast<std::size_t>(index) - 1];
  }
  int DecimalIntegerWidth(int table, int column) override {
    return Column(table, column).integerWidth;
  }
  int DecimalTotalWidth(int table, int column) override { return Column(table, column).totalWidth; }
  CountedString GetText(int kind, int number) override {
    // Kind 11 is answered from the built-in words, so a text registered under that kind is not
    // consulted.
    if (kind == 0 || number == 0) return {};
    if (kind == 11) return BuiltInHeadingWord(number);
    auto it = texts.find({kind, number});
    return it == texts.end() ? CountedString{} : it->second;
  }
  std::span<const std::uint8_t> FamilyHunk() override { return family; }

 private:
  // Unlike Table(), this does not add tables; a read of an unknown one throws.
  FakeTable& T(int table) { return tables.at(static_cast<std::size_t>(table)); }
  FakeColumn& Column(int table, int column) {
    return T(table).columns.at(static_cast<std::size_t>(column));
  }
  std::map<int, int> nextText_;
};

// Screen facts as plain fields, so a test can change one between two calls.
class FakeScreen : public ScreenFacts {
 public:
  bool mono = false;
  int scheme = 1;
  std::uint8_t attr = 0x17;
  bool headerList = false;
  bool IsMonochrome() override { return mono; }
  int ColourScheme() override { return scheme; }
  std::uint8_t CurrentAttr() override { return attr; }
  bool HeaderListMode() override { return headerList; }
};

// One table layer on a fake store, wired as Program wires it.
struct Layer {
  // Built from top to bottom, each member taking references to earlier ones, so the order must be
  // kept. Unlike the engine fixture, no block table is passed to table and list.
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  UserSettings settings;
  FakeStore store;
  FakeScreen screen;
  CurrentTable table{store, fatal, settings};
  CellFormat cells{table, screen};
  ResultList list{table};
  Criteria criteria{table, cells, list};
  PartNumberLookup lookup{table, cells, criteria};

  // Stores a pointer into this same object; a copied Layer would still point at the first one's
  // Fatal.
  Layer() { store.fatal = &fatal; }

  // Runs fn, which must end the program; gives row 13 of the screen.
  std::string EndMessage(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const ProgramEnded&) {
      std::string row;
      const std::uint8_t* text = platform.TextMemory();
      // Each cell is a character and an attribute byte, so the characters lie two bytes apart. Row
      // 13 has index 12 and starts at offset 12 * 80 * 2 = 1920.
      for (int c = 0; c < 80; ++c) row.push_back(static_cast<char>(text[(12 * 80 + c) * 2]));
      return row;
    }
    ADD_FAILURE() << "the program did not end";
    return {};
  }
};

// Coded-text column helper: element c of the code table names text t_c.
inline FakeColumn CodedColumn(FakeStore& store, const std::vector<std::string>& texts) {
  FakeColumn c;
  // Every text gets a new number, even one registered before, so equal texts in two columns have
  // different elements.
  for (const auto& t : texts) c.elements.push_back(static_cast<std::uint16_t>(store.AddText(9, t)));
  return c;
}

// Takes the texts as they should be shown: code 1 gives the first. The widths are only reported,
// not checked against the texts.
inline FakeColumn NumberColumn(const std::vector<std::string>& decimals, int integerWidth = 4,
                               int totalWidth = 7) {
  FakeColumn c;
  c.kind = FakeColumn::Kind::kNumber;
  c.decimals = decimals;
  c.integerWidth = integerWidth;
  c.totalWidth = totalWidth;
  return c;
}

inline std::array<std::uint16_t, 32> Row(std::initializer_list<std::pair<int, int>> codes) {
  // Columns not named keep code 0, an empty cell. A column must be below 32, as the index is not
  // checked, and a column named twice keeps its last code.
  std::array<std::uint16_t, 32> r{};
  for (auto [column, code] : codes)
    r[static_cast<std::size_t>(column)] = static_cast<std::uint16_t>(code);
  return r;
}

}  // namespace orvelt::testing
