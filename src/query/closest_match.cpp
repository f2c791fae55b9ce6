/*
 * Keeps part numbers as small entries sorted by a key without punctuation, and answers exact and
 * near-miss queries from that order. Add writes keys and numbers into ownText_ and records where
 * they lie; Finish then sorts the entries, groups them by the hash of their key from its first
 * digit on, and sets the views text_, entries_, byCore_ and coreStart_. Queries read through those
 * views alone, so they work the same on an index that View lays over a stored form. Closest tries
 * its rules from strongest to weakest and fills one list up to the limit.
 */
#include "query/closest_match.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <type_traits>

#include "query/ordering_suffixes.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/sorted_runs.h"
#include "tables/text_rules.h"

namespace orvelt::query {

namespace {

// Shorter than this, a number says too little to suggest anything by.
constexpr std::size_t kMinKey = 3;
constexpr std::size_t kMinPrefix = 4;
// Entry::offset has 31 bits.
constexpr std::size_t kMaxTextBytes = (std::size_t{1} << 31) - 512;

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A key without a digit gives its own length, so that a substr from there is a valid, empty core.
// LM741CN gives 2, and its core is 741CN.
std::size_t FirstDigit(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] >= '0' && key[i] <= '9') return i;
  }
  return key.size();
}

// The first eight bytes at p as a big-endian number, those past n as zero:
// two of them compare as the bytes do (unsigned). Reads eight bytes.
std::uint64_t Leading(const char* p, std::size_t n) {
  // An empty key returns before the load, so p need not point at readable bytes.
  if (n == 0) return 0;
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  // With n = 3 the mask keeps the top 24 bits, so whatever follows the key in the text does not
  // count. From eight bytes on nothing is masked, and a shift by 64 would be undefined.
  return n >= sizeof v ? v : v & ~(~std::uint64_t{0} >> (8 * n));
}

// The same for a text that may end anywhere.
std::uint64_t LeadingOf(std::string_view s) {
  // The copy into a zeroed buffer gives Leading its eight readable bytes even when s is shorter.
  char bytes[sizeof(std::uint64_t)] = {};
  const std::size_t n = std::min(s.size(), sizeof bytes);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = s[i];
  return Leading(bytes, n);
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// A base number the query may stand for once ordering suffixes are off.
struct Base {
  std::string key;
  std::string reason;
  int removed = 0;
};

std::string Without(std::string_view what, std::string_view meaning) {
  return "without " + std::string(what) + " (" + std::string(meaning) + ")";
}

// One or two suffixes off the end, and a grade letter off before a package
// letter (LM741CN -> LM741N); fewer removals first, then the longer base.
std::vector<Base> Bases(const std::string& key) {
  std::vector<Base> bases;
  auto fits = [](std::string_view s, const OrderingSuffix& suffix) {
    // EndsWith comes first: once it holds, the subtraction cannot wrap.
    return EndsWith(s, suffix.text) && s.size() - suffix.text.size() >= kMinKey;
  };
  for (const OrderingSuffix& last : kOrderingSuffixes) {
    if (!fits(key, last)) continue;
    const std::string rest = key.substr(0, key.size() - last.text.size());
    bases.push_back({rest, Without(last.text, last.meaning), 1});
    for (const OrderingSuffix& before : kOrderingSuffixes) {
      if (!fits(rest, before)) continue;
      const std::string inner = rest.substr(0, rest.size() - before.text.size());
      // If N is a package suffix and C a grade, LM741CN yields LM741C and LM741N with one removal
      // each, and LM741 with two.
      if (last.kind == SuffixKind::kPackage && before.kind == SuffixKind::kGrade) {
        bases.push_back({inner + std::string(last.text), Without(before.text, before.meaning), 1});
      }
      bases.push_back({inner,
                       "without " + std::string(before.text) + std::string(last.text) + " (" +
                           std::string(before.meaning) + ", " + std::string(last.meaning) + ")",
                       2});
    }
  }
  // Stable, so that bases of equal rank keep the order of kOrderingSuffixes. A base reached in two
  // ways stays in twice; Closest drops the repeated entries.
  std::stable_sort(bases.begin(), bases.end(), [](const Base& a, const Base& b) {
    if (a.removed != b.removed) return a.removed < b.removed;
    return a.key.size() > b.key.size();
  });
  return bases;
}

}  // namespace

std::string_view RuleName(MatchRule rule) {
  switch (rule) {
    case MatchRule::kPunctuation:
      return "punctuation";
    case MatchRule::kSuffix:
      return "suffix";
    case MatchRule::kPrefixOf:
      return "prefix";
    case MatchRule::kOtherMakerPrefix:
      return "other-maker";
    case MatchRule::kSharedPrefix:
      return "shared-prefix";
  }
  return "";
}

// Letter case and all other characters stay as they are, because keys are compared byte for byte.
std::string ClosestMatchIndex::Compact(std::string_view number) {
  std::string key;
  for (char c : number) {
    if (c != ' ' && c != '-' && c != '/' && c != '.') key.push_back(c);
  }
  return key;
}

// Every refusal comes before the first write, so false leaves the index as it was.
bool ClosestMatchIndex::Add(int table, bool competitor, int number, int linkedRow,
                            std::string_view text, std::optional<std::uint32_t> at) {
  const std::string key = Compact(text);
  // The limit is tested before the text grows. One call can then add up to 509 bytes, a 254-byte
  // key and its 255-byte number, but the offset stored is where they start, which still fits its
  // 31 bits.
  if (key.empty() || text.size() > 255 || ownBase_ + ownText_.size() > kMaxTextBytes ||
      (at && *at > kMaxTextBytes))
    return false;
  if (table < 0 || table > 0xFF || number < 0 || number > 0xFFFF || linkedRow < 0 ||
      linkedRow > 0xFFFF)
    return false;
  Entry e;
  e.competitor = competitor ? 1 : 0;
  e.textLength = static_cast<std::uint8_t>(text.size());
  e.keyLength = static_cast<std::uint8_t>(key.size());
  e.coreOffset = static_cast<std::uint8_t>(FirstDigit(key));
  e.table = static_cast<std::uint8_t>(table);
  e.number = static_cast<std::uint16_t>(number);
  e.linkedRow = static_cast<std::uint16_t>(linkedRow);
  // Equal lengths mean that Compact took nothing out, so the text at that offset serves as the key
  // too.
  if (at && key.size() == text.size()) {
    e.offset = *at;
  } else {
    // AB-12 is laid down as AB12AB-12, with keyLength 4 and textLength 5; Text skips the key when
    // the two lengths differ. The offset counts from ownBase_, so PlaceOwnTextAt has to come
    // before the first Add.
    e.offset = static_cast<std::uint32_t>(ownBase_ + ownText_.size());
    ownText_ += key;
    if (key.size() != text.size()) ownText_ += text;
  }
  ownEntries_.push_back(e);
  return true;
}

ClosestMatchIndex::ClosestMatchIndex(QueryDatabase& db) {
  CurrentTable& table = db.Table();
  // The walks below bind one table after another on the shared cursor, so the table bound on entry
  // is remembered and bound again at the end.
  const int start = table.Table();
  const int count = table.TableCountInDatabase();
  // Counted first so that the entries are allocated once; most numbers have
  // no punctuation, so their key is all the text they take.
  std::size_t numbers = 0;
  for (int t = 1; t <= count; ++t) {
    table.BindTable(t);
    numbers += table.RowCount() + table.CrossRefCount();
  }
  ownEntries_.reserve(numbers);
  ownText_.reserve(numbers * 8);
  for (int t = 1; t <= count; ++t) {
    table.BindTable(t);
    // A maker's number is linked to its own row, a competitor's to the row LinkedRow gives for its
    // entry in the table bound above. A number that Add refuses, such as one of dashes only, is
    // left out.
    db.Cells().ForEachPartNumber(0, [&](int row, std::string_view number) {
      Add(t, false, row, row, TrimSpaces(CountedString(number)));
    });
    db.Cells().ForEachPartNumber(1, [&](int entry, std::string_view number) {
      Add(t, true, entry, table.LinkedRow(entry), TrimSpaces(CountedString(number)));
    });
  }
  if (start >= 1 && start <= count) table.BindTable(start);
  Finish();
}

ClosestMatchIndex::ClosestMatchIndex(const std::vector<IndexedNumber>& numbers) {
  // The order of the list matters: among equal keys the one added first gets the lower offset and
  // sorts first.
  for (const IndexedNumber& n : numbers)
    Add(n.table, n.competitor, n.number, n.linkedRow, TrimSpaces(n.text));
  Finish();
}

// Fits an index whose ownBase_ is 0 and whose entries all point into ownText_, since offsets count
// from the start of the text passed on.
void ClosestMatchIndex::Finish() {
  // Whole eight-byte loads at the end of the last key.
  ownText_.append(sizeof(std::uint64_t), '\0');
  Finish(ownText_);
}

// Each key is loaded eight bytes at a time, so sharedText must reach at least eight bytes past the
// start of the last one.
void ClosestMatchIndex::Finish(std::string_view sharedText) {
  text_ = sharedText;
  // Most keys differ in their first eight bytes, compared as one number;
  // the rest only when those are the same. Equal keys stay in table order
  // (entries were added in it, offsets grow).
  auto less = [&](const Entry& a, const Entry& b) {
    const std::uint64_t pa = Leading(text_.data() + a.offset, a.keyLength);
    const std::uint64_t pb = Leading(text_.data() + b.offset, b.keyLength);
    if (pa != pb) return pa < pb;
    // Equal leading numbers settle two keys of the same length up to eight bytes. Others need the
    // full compare, such as ABCDEFGH against ABCDEFGHJ.
    if (a.keyLength != b.keyLength || a.keyLength > sizeof(std::uint64_t)) {
      const int c = Key(a).compare(Key(b));
      if (c != 0) return c < 0;
    }
    return a.offset < b.offset;
  };
  // A table keeps its numbers in order, so the entries come in sorted runs.
  SortRuns(ownEntries_, less);
  // The view is taken once the vector is final; an Add after this could move the entries from
  // under it.
  entries_ = ownEntries_;

  // Cores are only ever looked up whole: buckets by their hash, each in
  // entry order, instead of a second sort; about eight entries a bucket,
  // as many share a core anyway.
  const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(entries_.size() / 8, 1));
  // 1000 entries make 125, rounded up to 128 buckets, so the shift is 57 and a hash's top seven
  // bits give 0 to 127. It must be set before CoreBucket is called below.
  coreShift_ = 64 - std::countr_zero(buckets);
  std::vector<std::uint32_t>& starts = ownCoreStart_;
  // One element more than there are buckets, so that the end of the last bucket can be read as the
  // start of a next one.
  starts.assign(buckets + 1, 0);
  for (const Entry& e : entries_) ++starts[CoreBucket(Core(e))];
  // Counts 2, 0, 3, 1 and the extra 0 become the ends 2, 2, 5, 6, 6; the filling below turns them
  // into the starts 0, 2, 2, 5, 6.
  for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
  // Filled from the back, each bucket's end moves down to its start.
  ownByCore_.resize(entries_.size());
  // Going through the entries backwards while filling from the end leaves each bucket in ascending
  // entry order.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    ownByCore_[--starts[CoreBucket(Core(entries_[i]))]] = static_cast<std::uint32_t>(i);
  }
  byCore_ = ownByCore_;
  coreStart_ = ownCoreStart_;
}

namespace {

void PutWord(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// Entries are stored as they lie in memory: the stored form is read on the
// machine that wrote it (the index is derived, and rebuilt elsewhere).
static_assert(std::endian::native == std::endian::little);

// Writes the shift, then three arrays, each after its count of elements, not bytes. Every piece is
// a multiple of four bytes long, which keeps the arrays aligned for the casts in View.
void ClosestMatchIndex::Write(std::string& out) const {
  static_assert(sizeof(Entry) == 12 && std::is_trivially_copyable_v<Entry>);
  // text_ may be a view of out itself: not read here.
  PutWord(out, static_cast<std::uint32_t>(coreShift_));
  PutWord(out, static_cast<std::uint32_t>(entries_.size()));
  out.append(reinterpret_cast<const char*>(entries_.data()), entries_.size_bytes());
  PutWord(out, static_cast<std::uint32_t>(byCore_.size()));
  out.append(reinterpret_cast<const char*>(byCore_.data()), byCore_.size_bytes());
  PutWord(out, static_cast<std::uint32_t>(coreStart_.size()));
  out.append(reinterpret_cast<const char*>(coreStart_.data()), coreStart_.size_bytes());
}

std::unique_ptr<ClosestMatchIndex> ClosestMatchIndex::View(const Stored& stored) {
  auto index = std::make_unique<ClosestMatchIndex>();
  // A shift above 64 becomes 64, which stands for a single bucket, and the cast to int cannot
  // overflow. The memory behind stored must outlive the index, which only points into it.
  index->coreShift_ = static_cast<int>(std::min<std::uint32_t>(stored.coreShift, 64));
  index->text_ = stored.text;
  index->entries_ = {reinterpret_cast<const Entry*>(stored.entries.data()),
                     stored.entries.size() / sizeof(Entry)};
  index->byCore_ = {reinterpret_cast<const std::uint32_t*>(stored.byCore.data()),
                    stored.byCore.size() / 4};
  index->coreStart_ = {reinterpret_cast<const std::uint32_t*>(stored.coreStart.data()),
                       stored.coreStart.size() / 4};
  return index;
}

bool ClosestMatchIndex::InBounds(const Entry& e) const {
  // Widened first, so that the sum cannot wrap. AB12AB-12 at offset 100 needs 100 + 4 + 5 + 8, so
  // text_ must hold at least 117 bytes.
  const std::size_t end = std::size_t{e.offset} + e.keyLength +
                          (e.textLength == e.keyLength ? 0 : e.textLength) + sizeof(std::uint64_t);
  return end <= text_.size() && e.offset + sizeof(std::uint64_t) <= text_.size();
}

bool ClosestMatchIndex::Check(int tableCount, std::string& why) const {
  const std::size_t n = entries_.size();
  // The shift is tested before the bucket count is worked out from it, and the sizes below before
  // coreStart_ is indexed.
  if (coreShift_ < 1 || coreShift_ > 64) {
    why = "the closest-match buckets";
    return false;
  }
  const std::size_t buckets = coreShift_ == 64 ? 1 : std::size_t{1} << (64 - coreShift_);
  if (coreStart_.size() != buckets + 1 || byCore_.size() != n || coreStart_[0] != 0 ||
      coreStart_[buckets] != n) {
    why = "the closest-match buckets";
    return false;
  }
  for (std::size_t b = 0; b < buckets; ++b) {
    // With the first start 0, the last n and no start above the next, each bucket's range lies
    // inside byCore_.
    if (coreStart_[b] > coreStart_[b + 1]) {
      why = "the closest-match buckets";
      return false;
    }
  }
  for (std::uint32_t i : byCore_) {
    if (i >= n) {
      why = "the closest-match buckets";
      return false;
    }
  }
  for (const Entry& e : entries_) {
    // A coreOffset beyond the key would make the substr in Core throw.
    if (!InBounds(e) || e.keyLength == 0 || e.keyLength > e.textLength ||
        e.coreOffset > e.keyLength || e.table < 1 || e.table > tableCount) {
      why = "a closest-match entry";
      return false;
    }
  }
  return true;
}

// True with found empty means that the number is not there. False means that the search broke off,
// and found may then hold only some of the matches.
bool ClosestMatchIndex::FindExact(std::string_view number, const StoredBytesCheck* check,
                                  std::vector<ExactNumber>& found) const {
  found.clear();
  const std::string key = Compact(number);
  if (key.empty()) return true;
  auto sound = [&](std::size_t i) {
    const Entry& e = entries_[i];
    // The entry's own bytes come first, because InBounds and the key's position are read from
    // them.
    if (check != nullptr && !check->Sound(&e, sizeof e)) return false;
    if (!InBounds(e)) return false;
    return check == nullptr || check->Sound(text_.data() + e.offset, e.keyLength);
  };
  // The first entry whose key is not below key; each probe checked before it is read.
  const std::uint64_t lead = LeadingOf(key);
  // A lower bound written out by hand, so that a probe that is not sound can end the whole search.
  std::size_t low = 0, high = entries_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (!sound(mid)) return false;
    if (KeyBelow(entries_[mid], key, lead))
      low = mid + 1;
    else
      high = mid;
  }
  for (std::size_t i = low; i < entries_.size(); ++i) {
    if (!sound(i)) return false;
    const Entry& e = entries_[i];
    // Equal keys stand side by side, so the first different one ends the run. AB12 and AB-12 share
    // a key, which is why the stored text is compared as well.
    if (Key(e) != key) break;
    const std::string_view text = Text(e);
    if (check != nullptr && !check->Sound(text.data(), text.size())) return false;
    if (text == number) found.push_back({e.table, e.competitor != 0, e.number, e.linkedRow});
  }
  return true;
}

// Write stores buckets laid out by this hash, and WithCore looks them up with it again, so a
// change here makes forms already stored unusable.
std::size_t ClosestMatchIndex::CoreBucket(std::string_view core) const {
  // Eight bytes at a time, multiplied in; the top bits pick the bucket.
  std::uint64_t h = core.size();
  for (std::size_t at = 0; at < core.size(); at += sizeof(std::uint64_t)) {
    h = (h ^ LeadingOf(core.substr(at))) * 0x9E3779B97F4A7C15u;
  }
  // Shifting a 64-bit number by 64 is undefined, so the single bucket is answered without a shift.
  return coreShift_ >= 64 ? 0 : static_cast<std::size_t>(h >> coreShift_);
}

// Must order keys as the sort in Finish does, since the binary searches rely on it.
bool ClosestMatchIndex::KeyBelow(const Entry& e, std::string_view key, std::uint64_t lead) const {
  // The first eight bytes as one number decide most comparisons.
  const std::uint64_t have = Leading(text_.data() + e.offset, e.keyLength);
  return have != lead ? have < lead : Key(e) < key;
}

bool ClosestMatchIndex::KeyAbove(const Entry& e, std::string_view key, std::uint64_t lead) const {
  const std::uint64_t have = Leading(text_.data() + e.offset, e.keyLength);
  return have != lead ? have > lead : key < Key(e);
}

std::vector<std::uint32_t> ClosestMatchIndex::WithKey(std::string_view key) const {
  const std::uint64_t lead = LeadingOf(key);
  const auto [b, e] =
      std::equal_range(entries_.begin(), entries_.end(), key, [&](const auto& x, const auto& y) {
        // equal_range calls this with the entry on either side, so the type of the first argument
        // tells which comparison is wanted.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Entry>)
          return KeyBelow(x, y, lead);
        else
          return KeyAbove(y, x, lead);
      });
  std::vector<std::uint32_t> found;
  for (auto it = b; it != e; ++it)
    found.push_back(static_cast<std::uint32_t>(it - entries_.begin()));
  return found;
}

std::vector<std::uint32_t> ClosestMatchIndex::WithCore(std::string_view core) const {
  std::vector<std::uint32_t> found;
  // An index without entries may have no coreStart_ at all, as after the default constructor.
  if (entries_.empty()) return found;
  const std::size_t b = CoreBucket(core);
  for (std::uint32_t at = coreStart_[b]; at < coreStart_[b + 1]; ++at) {
    // Different cores can fall into one bucket, so each is compared in full.
    if (Core(entries_[byCore_[at]]) == core) found.push_back(byCore_[at]);
  }
  return found;
}

Candidate ClosestMatchIndex::MakeCandidate(std::uint32_t index, MatchRule rule,
                                           std::string reason) const {
  const Entry& e = entries_[index];
  return {e.table, e.competitor != 0, e.number, e.linkedRow, CountedString(Text(e)),
          rule,    std::move(reason)};
}

std::vector<Candidate> ClosestMatchIndex::Closest(const CountedString& query,
                                                  std::size_t limit) const {
  std::vector<Candidate> out;
  const CountedString typed = TrimSpaces(query);
  const std::string key = Compact(typed);
  if (key.size() < kMinKey) return out;
  std::set<std::uint32_t> taken;
  auto add = [&](std::uint32_t i, MatchRule rule, const std::string& reason) {
    const Entry& e = entries_[i];
    // Every rule adds through here, so the limit holds for all of them. A competitor's number that
    // leads to no device is passed over, and so is the very number typed.
    if (out.size() >= limit || (e.competitor && e.linkedRow == 0) || Text(e) == typed) return;
    // An entry found again by a later rule keeps the rank and reason of the first.
    if (taken.insert(i).second) out.push_back(MakeCandidate(i, rule, reason));
  };

  for (std::uint32_t i : WithKey(key))
    add(i, MatchRule::kPunctuation, "the same without spaces, dashes, slashes or dots");

  const std::vector<Base> bases = Bases(key);
  for (const Base& base : bases) {
    for (std::uint32_t i : WithKey(base.key)) add(i, MatchRule::kSuffix, base.reason);
  }

  // From the longest proper beginning down: LM741CN tries LM741C, LM741, then LM74. Stopping at
  // kMinPrefix also keeps the unsigned length from wrapping below zero.
  for (std::size_t length = key.size() - 1; length >= kMinPrefix && out.size() < limit; --length) {
    const std::vector<std::uint32_t> found = WithKey(std::string_view(key).substr(0, length));
    for (std::uint32_t i : found) add(i, MatchRule::kPrefixOf, "the number begins with it");
    // The longest length with entries ends the search, even if add turned them all down.
    if (!found.empty()) break;
  }

  auto sameCore = [&](const std::string& k, const std::string& also) {
    const std::string_view core = std::string_view(k).substr(FirstDigit(k));
    // LM741 has the core 741, which also finds UA741. Shorter cores, and the empty one of a key
    // without digits, would match too much.
    if (core.size() < kMinKey) return;
    for (std::uint32_t i : WithCore(core)) {
      if (Key(entries_[i]) == k) continue;
      add(i, MatchRule::kOtherMakerPrefix,
          "the same " + std::string(core) + " under another maker's prefix" + also);
    }
  };
  sameCore(key, "");
  for (const Base& base : bases) sameCore(base.key, ", " + base.reason);

  if (out.size() < limit && !entries_.empty()) {
    const std::uint64_t lead = LeadingOf(key);
    const auto at =
        std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key),
                         [&](const Entry& e, std::string_view k) { return KeyBelow(e, k, lead); });
    const std::size_t mid = static_cast<std::size_t>(at - entries_.begin());
    // In sorted order the longest beginning shared with key is found at one of the two neighbours
    // of its place. For LM741X between LM741N and LM7805 these are 5 and 3, so best is 5 and only
    // the left side is walked.
    std::size_t best = 0;
    if (mid < entries_.size()) best = CommonPrefix(Key(entries_[mid]), key);
    if (mid > 0) best = std::max(best, CommonPrefix(Key(entries_[mid - 1]), key));
    if (best >= kMinPrefix) {
      const std::string reason = "shares its first " + std::to_string(best) + " characters";
      // Nearest in order first, alternating to either side.
      std::size_t left = mid, right = mid;
      bool more = true;
      // Goes on as long as either side moved, not as long as out grew, since add may turn an entry
      // down.
      while (out.size() < limit && more) {
        more = false;
        if (right < entries_.size() && CommonPrefix(Key(entries_[right]), key) == best) {
          add(static_cast<std::uint32_t>(right++), MatchRule::kSharedPrefix, reason);
          more = true;
        }
        if (left > 0 && CommonPrefix(Key(entries_[left - 1]), key) == best) {
          add(static_cast<std::uint32_t>(--left), MatchRule::kSharedPrefix, reason);
          more = true;
        }
      }
    }
  }
  return out;
}

std::vector<Candidate> ClosestMatchIndex::WithoutReplacement(const CountedString& query) const {
  std::vector<Candidate> out;
  const CountedString typed = TrimSpaces(query);
  for (std::uint32_t i : WithKey(Compact(typed))) {
    const Entry& e = entries_[i];
    // The entries Closest leaves out for having no linked row. The rule and the empty reason only
    // fill the Candidate.
    if (e.competitor && e.linkedRow == 0 && Text(e) == typed)
      out.push_back(MakeCandidate(i, MatchRule::kPunctuation, ""));
  }
  return out;
}

}  // namespace orvelt::query
