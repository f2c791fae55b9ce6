// Candidates for a part number that the lookup does not find, among every
// maker's and competitor's number of the database. Built once per process,
// on the first miss, so that exact lookups never pay for it.
#pragma once

#include <cstdint>
#include <memory>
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

class ClosestMatchIndex {
 public:
  // Reads every table; runs inside QueryDatabase::Run.
  explicit ClosestMatchIndex(QueryDatabase& db);
  // The numbers as given, in table order.
  explicit ClosestMatchIndex(const std::vector<IndexedNumber>& numbers);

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
  void Add(int table, bool competitor, int number, int linkedRow, const CountedString& text);
  // Sorts the entries and the core order once every number is in.
  void Finish();
  // Indices into entries_ whose key (or core) is exactly `key`, in entry order.
  std::vector<std::uint32_t> WithKey(std::string_view key) const;
  std::vector<std::uint32_t> WithCore(std::string_view core) const;
  std::size_t CoreBucket(std::string_view core) const;
  Candidate MakeCandidate(std::uint32_t index, MatchRule rule, std::string reason) const;

  std::string text_;
  std::vector<Entry> entries_;  // sorted by key
  // entries_ indices by the bucket of their core, in entry order; bucket b
  // is byCore_[coreStart_[b], coreStart_[b + 1]).
  std::vector<std::uint32_t> byCore_;
  std::vector<std::uint32_t> coreStart_;
  int coreShift_ = 64;  // 64 - log2 of the bucket count
};

}  // namespace orvelt::query
