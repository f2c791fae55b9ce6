// Texts of codes, fields and cells of the current table, the headings drawn
// above grid columns and device-page fields, and the footnote machinery.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/current_table.h"
#include "tables/table_store.h"

namespace orvelt {

class CellFormat {
  struct CachedNumber;

 public:
  static constexpr int kSlots = 31;
  static constexpr int kMarkChars = 4;
  static constexpr std::size_t kFootnoteChars = 50;

  CellFormat(CurrentTable& table, ScreenFacts& screen);

  CountedString CodeText(int code, int column);
  CountedString RowFieldText(int row, int column, int textKind);
  CountedString CellText(int row, int column);
  CountedString CellTextWithMark(int row, int column);
  CountedString GridCell(int row, int column);
  CountedString CrossRefPartNumber(int entry);
  // The same two decoded without the cache of decoded numbers, for a
  // number read once (the ends of a list): a fresh process then touches no
  // page of the cache for each table it passes over.
  CountedString RowPartNumberUncached(int row) { return DecodeRowField(row, 3, 9); }
  CountedString CrossRefPartNumberUncached(int entry) { return DecodeCrossRefPartNumber(entry); }
  // RowFieldText(row, 3, 9) and CrossRefPartNumber(entry) as views, valid
  // until the next call on this object: the ordered searches compare them
  // without a copy.
  std::string_view RowPartNumberView(int row);
  std::string_view CrossRefPartNumberView(int entry);

  // The part numbers of the current table's rows (kind 0) or cross-reference
  // entries (kind 1) for one ordered search: the table, its count and the
  // epoch are read again only after a number had to be decoded, the one
  // thing in a search that can purge. Views as above.
  class PartNumbers {
   public:
    std::string_view operator[](int number);

   private:
    friend class CellFormat;
    PartNumbers(CellFormat& cells, int kind) : cells_(cells), kind_(kind) { Refresh(); }
    void Refresh();
    CellFormat& cells_;
    int kind_;
    std::uint32_t table_ = 0;
    int count_ = 0;
    std::uint64_t epoch_ = 0;
    const CachedNumber* slots_ = nullptr;
  };
  PartNumbers Numbers(int kind) { return PartNumbers(*this, kind); }
  // Decodes the part numbers of the given rows into the cache RowFieldText
  // reads, each part's text once, for the rows a list reads next.
  void CacheRowPartNumbers(const std::vector<int>& rows);
  // Calls f(n, number) for every row (kind 0) or cross-reference entry (kind
  // 1) of the current table in order, number as RowFieldText(n, 3, 9) or
  // CrossRefPartNumber(n) give it, a view valid during the call. The numbers
  // of the table scanned last of each kind are kept, one buffer for all,
  // while the store's epoch holds: another search of the same table reads
  // them from there.
  void ForEachPartNumber(int kind, const std::function<void(int, std::string_view)>& f);
  CountedString PadToIndustryWidth(const CountedString& text);
  CountedString PriceText(const CountedString& text);

  CountedString ColumnHeading(int line, int column);
  CountedString IndustryHeading(int line);
  CountedString FieldLabel(int column);

  void ResetFootnotes();
  void ClearFootnoteMarks();
  void SetFootnoteColumn(int column);
  void BuildFootnotes();
  void CollectRowFootnotes(int row);
  CountedString FootnoteMark(int column);
  std::pair<CountedString, CountedString> FootnoteLines();

  // Footnote state, read by the screens and the tests.
  const CountedString& FootnoteText(int i) const;
  bool FootnoteUsed(int i) const;
  const CountedString& FootnoteMarks(int column) const;

  bool CrossRefGrid() const { return crossRefGrid_; }
  void SetCrossRefGrid(bool on) { crossRefGrid_ = on; }

 private:
  // Part numbers of rows and cross-reference entries as decoded last, by
  // table and number. They hold while the store's epoch does: until then
  // the hunks they were read from stay loaded, so reading them again
  // changes nothing. Plain bytes, so that a table of them comes zeroed from
  // the system and costs nothing until used; a longer number is decoded
  // every time.
  struct CachedNumber {
    std::uint64_t epoch;  // the store's epoch when decoded
    std::uint32_t key;    // table << 16 | number; 0: empty
    std::uint8_t length;
    char text[19];
  };
  static constexpr std::size_t kCachedNumbers = 8192;
  // Each table's numbers lie side by side from a spread-out start, so that
  // the same rows of tables of about the same size (the midpoints of their
  // searches) do not share slots.
  static std::size_t SlotOf(std::uint32_t table, int number) {
    return (table * 2654435761u + static_cast<std::uint32_t>(number)) % kCachedNumbers;
  }
  struct FreeCache {
    void operator()(CachedNumber* p) const { std::free(p); }
  };
  using NumberCache = std::unique_ptr<CachedNumber[], FreeCache>;
  // The text of number of the current table, decoded by decode on a miss; a
  // view of the cache or of scratch_, valid until the next call.
  template <typename Decode>
  std::string_view Cached(NumberCache& cache, int number, Decode decode);
  CountedString DecodeRowField(int row, int column, int textKind);
  // Part i (1 to 3 for the part number) of a field of column with this code.
  CountedString FieldPart(int i, int code, int column, int textKind);
  CountedString DecodeCrossRefPartNumber(int entry);
  // The texts of the part number's parts by code, each read once, for a
  // list of many numbers.
  class PartTexts {
   public:
    explicit PartTexts(CellFormat& cells) : cells_(cells) {}
    // Appends part i (1 to 3) with this code to number.
    void Append(CountedString& number, int i, int code);
    // Forgets the texts, keeping the room they took, for another table.
    void Clear();

   private:
    CellFormat& cells_;
    std::array<std::vector<CountedString>, 4> texts_;
    std::array<std::vector<bool>, 4> known_;
  };

  CurrentTable& table_;
  ScreenFacts& screen_;
  bool crossRefGrid_ = false;
  int footnoteCount_ = 0;
  std::array<CountedString, kSlots + 1> footnoteTexts_{};
  std::array<bool, kSlots + 1> used_{};
  std::array<bool, kSlots + 1> footnoteColumns_{};
  std::array<CountedString, kSlots + 1> marks_{};
  NumberCache rowNumbers_, entryNumbers_;
  // Kept from table to table: passes over every table would otherwise
  // allocate and free the same large lists again for each.
  PartTexts scanParts_{*this};
  struct ScannedNumbers {
    int table = 0;  // 0: nothing kept
    std::uint64_t epoch = 0;
    std::string text;                 // every number, side by side
    std::vector<std::uint32_t> ends;  // where each one ends in text
  };
  std::array<ScannedNumbers, 2> scanned_;
  CountedString scratch_;
};

}  // namespace orvelt
