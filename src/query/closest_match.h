// Candidates for a part number that the lookup does not find, among every
// maker's and competitor's number of the database. Stored in the index of
// numbers (number_index.h) and read from it, else built once per process on
// the first miss, so that exact lookups never pay for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_string.h"

namespace orvelt::query {

class QueryDatabase;

// Best first: a candidate found by an earlier rule always ranks above one
// found by a later rule.
enum class MatchRule {
  kPunctuation = 1,   // the same without spaces, dashes, slashes or dots
  kSuffix,            // the same without an ordering suffix
  kPrefixOf,          // a number the query begins with
  kOtherMakerPrefix,  // the same digit core behind another maker's letters
  kSharedPrefix,      // the longest common beginning, at least four characters
};
std::string_view RuleName(MatchRule rule);

struct Candidate {
  int table = 0;
  bool competitor = false;
  int number = 0;      // row of a maker's number, entry of a competitor's
  int linkedRow = 0;   // the maker's row that replaces it; a maker's own row
  CountedString text;  // the number as stored
  MatchRule rule = MatchRule::kPunctuation;
  std::string reason;  // a short sentence a buyer can follow
};

// One number to index: a maker's row or a competitor's entry.
struct IndexedNumber {
  int table = 0;
  bool competitor = false;
  int number = 0;
  int linkedRow = 0;
  CountedString text;
};

// Says whether bytes of a mapped stored form may be read: for a form whose
// parts are checked as they are first read rather than all when it opens.
class StoredBytesCheck {
 public:
  virtual ~StoredBytesCheck() = default;
  virtual bool Sound(const void* bytes, std::size_t size) const = 0;
};

// A number found exactly, as the lookup compares (the walk's own lists).
struct ExactNumber {
  int table = 0;
  bool competitor = false;
  int number = 0;  // row, or entry
  int linkedRow = 0;
};

class ClosestMatchIndex {
 public:
  // Reads every table; runs inside QueryDatabase::Run.
  explicit ClosestMatchIndex(QueryDatabase& db);
  // The numbers as given, in table order.
  explicit ClosestMatchIndex(const std::vector<IndexedNumber>& numbers);
  // Empty, for Add in table order and then Finish.
  ClosestMatchIndex() = default;
  ClosestMatchIndex(const ClosestMatchIndex&) = delete;
  ClosestMatchIndex& operator=(const ClosestMatchIndex&) = delete;

  // text as the lookup compares it, spaces at the ends left out. False when
  // the number cannot be held (none to key it by, over 255 bytes, or a
  // row, entry or table beyond what an entry holds).
  // With at, the text already lies at that offset of the text Finish is
  // given: a number without punctuation then takes no bytes of its own.
  bool Add(int table, bool competitor, int number, int linkedRow, std::string_view text,
           std::optional<std::uint32_t> at = std::nullopt);
  // For a stored form whose numbers lie in a text written before it: the
  // keys of its own come at ownBase of the text Finish is given.
  void PlaceOwnTextAt(std::uint32_t ownBase) { ownBase_ = ownBase; }
  // Sorts the entries and the core order once every number is in.
  void Finish();
  // The same over a text holding, at ownBase, OwnText(); only Write may
  // follow (the text is not kept alive here).
  void Finish(std::string_view sharedText);
  // The keys and numbers this index added to the text, ending in eight
  // NULs after Finish.
  const std::string& OwnText() const { return ownText_; }

  // The stored form but its text, appended to out (a multiple of four
  // bytes long).
  void Write(std::string& out) const;
  // The parts of a stored form, as Write laid them down.
  struct Stored {
    std::uint32_t coreShift = 64;
    std::string_view text;  // every key and number an entry points into
    std::span<const std::uint8_t> entries, byCore, coreStart;  // 4-byte aligned
  };
  // A view of a stored form; nothing is copied or checked (Check does).
  static std::unique_ptr<ClosestMatchIndex> View(const Stored& stored);
  // Every entry and bucket within bounds; false with why.
  bool Check(int tableCount, std::string& why) const;
  // The entries whose stored number is exactly `number` (code page 437,
  // upper case), in table order, maker's numbers before competitors' of
  // one table. Each entry and text read is first passed to check (when not
  // null); false when one fails it or lies outside the form.
  bool FindExact(std::string_view number, const StoredBytesCheck* check,
                 std::vector<ExactNumber>& found) const;

  // Up to `limit` candidates for a query in code page 437, upper case;
  // competitor numbers without a replacement are left out.
  std::vector<Candidate> Closest(const CountedString& query, std::size_t limit = 3) const;
  // Competitor entries whose number is exactly the query (spaces at the
  // ends ignored) and that lead to no device.
  std::vector<Candidate> WithoutReplacement(const CountedString& query) const;
  std::size_t Size() const { return entries_.size(); }

  // The number with spaces, dashes, slashes and dots taken out.
  static std::string Compact(std::string_view number);

 private:
  // Twelve bytes: the index holds one for every number of the database.
  struct Entry {
    std::uint32_t offset : 31 =
        0;  // of the key in text_; the stored number follows when it differs
    std::uint32_t competitor : 1 = 0;
    std::uint8_t textLength = 0;
    std::uint8_t keyLength = 0;
    std::uint8_t coreOffset = 0;  // first digit of the key
    std::uint8_t table = 0;
    std::uint16_t number = 0;
    std::uint16_t linkedRow = 0;
  };
  // A key shorter than its number is the number without punctuation;
  // one as long is the number itself.
  std::string_view Key(const Entry& e) const { return {text_.data() + e.offset, e.keyLength}; }
  std::string_view Text(const Entry& e) const {
    return {text_.data() + e.offset + (e.textLength == e.keyLength ? 0 : e.keyLength),
            e.textLength};
  }
  std::string_view Core(const Entry& e) const { return Key(e).substr(e.coreOffset); }
  // Whether the entry's key and number (and the eight bytes a key load
  // reads) lie inside text_.
  bool InBounds(const Entry& e) const;
  // Key(e) < key, and key < Key(e); lead is LeadingOf(key).
  bool KeyBelow(const Entry& e, std::string_view key, std::uint64_t lead) const;
  bool KeyAbove(const Entry& e, std::string_view key, std::uint64_t lead) const;
  // Indices into entries_ whose key (or core) is exactly `key`, in entry order.
  std::vector<std::uint32_t> WithKey(std::string_view key) const;
  std::vector<std::uint32_t> WithCore(std::string_view core) const;
  std::size_t CoreBucket(std::string_view core) const;
  Candidate MakeCandidate(std::uint32_t index, MatchRule rule, std::string reason) const;

  // Built here, or nothing when the index is a view of a stored form.
  std::string ownText_;
  std::uint32_t ownBase_ = 0;  // where ownText_ starts in text_
  std::vector<Entry> ownEntries_;
  std::vector<std::uint32_t> ownByCore_, ownCoreStart_;

  std::string_view text_;
  std::span<const Entry> entries_;  // sorted by key
  // entries_ indices by the bucket of their core, in entry order; bucket b
  // is byCore_[coreStart_[b], coreStart_[b + 1]).
  std::span<const std::uint32_t> byCore_;
  std::span<const std::uint32_t> coreStart_;
  int coreShift_ = 64;  // 64 - log2 of the bucket count
};

}  // namespace orvelt::query
