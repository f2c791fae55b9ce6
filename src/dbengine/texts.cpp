/*
 * Answers a text request by sending its kind to one of three stores: length-prefixed strings in a
 * hunk, token lists whose pieces come from the dictionary strings, or the word list held in
 * memory. Strings outside the dictionary may be nibble-packed and are unpacked on the way out,
 * while dictionary pieces have their backquote runs expanded as a token list is assembled. Numbers
 * start at 1, with 0 meaning no text, and a number past a store's count ends the program. The word
 * list must be loaded and then indexed before its words can be fetched.
 */
#include "dbengine/texts.h"

namespace orvelt {

namespace {

// Character of each nibble of a packed string; 0 stands for none.
constexpr char kNibbleChars[16] = {'-', '+', ' ', '.', '0', '1', '2', '3',
                                   '4', '5', '6', '7', '8', '9', '?', 0};
constexpr char kBackquote = 0x60;

// The mask lets a caller pass a whole byte to get its low nibble. Nibble 15 adds nothing, so it
// can fill the spare half of the last byte.
void AppendNibble(CountedString& s, unsigned nibble) {
  char c = kNibbleChars[nibble & 15];
  if (c != 0 && s.size() < kMaxTextLength) s.push_back(c);
}

void Cut(CountedString& s) {
  if (s.size() > kMaxTextLength) s.resize(kMaxTextLength);
}

}  // namespace

void Texts::Start() {
  wordList_.clear();
  wordIndex_.clear();
}

CountedString Texts::GetText(int kind, int number) {
  if (kind == 0 || number == 0) return {};
  switch (kind) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 17:
      return DecompressText(kind, number);
    case 9:
      return StringText(9, number);
    case 10:
      return StringText(kHeadingKind, number);
    case 11:
      // An installed hook answers alone: the built-in words are not tried when it returns an empty
      // text.
      return headingWords_ ? headingWords_(number) : BuiltInHeadingWord(number);
    case 16:
      return WordListWord(number);
    default:
      return {};
  }
}

std::uint16_t Texts::TextCount(int kind) const {
  if (kind == 10) kind = kHeadingKind;
  if (kind == 16) return wordIndex_.empty() ? 0 : wordIndex_[0];
  return hunks_.TextKind(kind).count;
}

CountedString Texts::BuiltInHeadingWord(int headingType) {
  switch (headingType) {
    case 2:
      return "Enter \x02N\x04 or \x02P\x04: \x02";
    case 3:
      return "Device";
    case 4:
      return "Polarity";
    case 5:
      return "Package";
    case 6:
      return "Material";
    case 7:
      return "Price (100+)";
    case 8:
      return "MIL/SMD";
    case 9:
      return "Footnotes:";
    default:
      return {};
  }
}

CountedString Texts::StringText(int internalKind, int number) {
  const TextKindEntry& entry = hunks_.TextKind(internalKind);
  // The number is checked before the hunk is touched: a kind that nothing
  // registered has count 0 and no hunk.
  if (number < 0 || number > entry.count) fatal_.FatalError(kStringNumberTooLarge);
  if (number == 0) return {};
  HunkView p = hunks_.Hunk(entry.hunk).View();
  CountedString text = p.StringAt(entry.index[static_cast<std::size_t>(number)]);
  // Dictionary strings come back as stored, whatever their first byte; DecompressText does its own
  // expansion on them.
  if (internalKind != kDictionaryKind) text = NibbleDecode(text);
  return text;
}

CountedString Texts::DecompressText(int kind, int number) {
  const TextKindEntry& entry = hunks_.TextKind(kind);
  if (number < 0 || number > entry.count) fatal_.FatalError(kCompressedNumberTooLarge);
  if (number == 0) return {};
  int h = entry.hunk;
  HunkView p = hunks_.Hunk(h).View();
  std::uint64_t copy = hunks_.Epoch();
  // The index counts 16-bit words, hence the doubling for byte offsets. Being an offset and not a
  // pointer, it stays usable after the hunk is reloaded.
  std::size_t w = entry.index[static_cast<std::size_t>(number)];
  std::uint16_t tokens = p.Word(2 * w);
  CountedString r;
  for (std::size_t i = 1; i <= tokens; ++i) {
    // A dictionary lookup for the previous token may have purged this hunk.
    if (!hunks_.Loaded(h) || hunks_.Epoch() != copy) {
      p = hunks_.LoadHunk(h).View();
      copy = hunks_.Epoch();
    }
    // The low 14 bits are the dictionary number and the top two select what follows the piece:
    // 0x4005 is entry 5 and a period. Entry 0 gives the punctuation alone, and selector 3 adds
    // nothing.
    std::uint16_t t = p.Word(2 * (w + i));
    int e = t & 0x3FFF;
    CountedString piece = e != 0 ? StringText(kDictionaryKind, e) : CountedString();
    if (piece.find(kBackquote) != CountedString::npos) piece = ExpandRuns(piece);
    switch (t >> 14) {
      case 0:
        piece.push_back(' ');
        break;
      case 1:
        piece.push_back('.');
        break;
      case 2:
        piece.push_back(',');
        break;
      default:
        break;
    }
    r = Join(r, piece);
  }
  return r;
}

// A high nibble of 15 in the first byte marks a packed string; anything else is returned
// unchanged. The marker byte's low nibble is already the first character, so the bytes F5 36 7F
// give 1.23.
CountedString Texts::NibbleDecode(const CountedString& text) {
  if (text.empty()) return text;
  auto first = static_cast<unsigned char>(text[0]);
  if ((first >> 4) != 15) return text;
  CountedString r;
  AppendNibble(r, first);
  for (std::size_t k = 1; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    AppendNibble(r, b >> 4);
    AppendNibble(r, b);
  }
  return r;
}

// The byte after a backquote counts extra copies of the character before it, so a dash, a
// backquote and a count of 4 become five dashes.
CountedString Texts::ExpandRuns(const CountedString& text) {
  CountedString s = text;
  Cut(s);
  // Each pass removes one backquote, and the copies it adds are never
  // backquotes, so the loop ends.
  for (std::size_t p = s.find(kBackquote); p != CountedString::npos; p = s.find(kBackquote)) {
    CountedString t = s.substr(0, p);
    char c = t.empty() ? '\0' : t.back();
    // A backquote with no count byte after it repeats nothing.
    std::size_t k = p + 1 < s.size() ? static_cast<unsigned char>(s[p + 1]) : 0;
    // The count can be as high as 255, so the copies are limited to what still fits in a text.
    std::size_t room = kMaxTextLength - t.size();
    t.append(k < room ? k : room, c);
    if (p + 2 < s.size()) t = Join(t, std::string_view(s).substr(p + 2));
    s = std::move(t);
  }
  return s;
}

void Texts::LoadWordList(std::vector<std::uint8_t> bytes) {
  wordList_ = std::move(bytes);
  // The old offsets belong to the replaced bytes. Until BuildWordIndex runs the count is 0, and
  // asking for any word but 0 is fatal.
  wordIndex_.clear();
}

void Texts::BuildWordIndex() {
  HunkView b(wordList_.data(), wordList_.size());
  if (!b.Holds(0, 2)) fatal_.FatalError(kWordNumberTooLarge);
  std::uint16_t n = b.Word(0);
  wordIndex_.clear();
  wordIndex_.reserve(static_cast<std::size_t>(n) + 1);
  // Slot 0 holds the count, so word i's offset sits in slot i. With words of 3 and 5 characters
  // the offsets are 2 and 6.
  wordIndex_.push_back(n);
  std::uint32_t o = 2;
  for (std::uint32_t i = 1; i <= n; ++i) {
    // The length byte must be known to lie inside the list before it is read to test the word
    // itself.
    if (!b.Holds(o, 1) || !b.Holds(o + 1, b.Byte(o))) fatal_.FatalError(kWordNumberTooLarge);
    wordIndex_.push_back(static_cast<std::uint16_t>(o));
    o += 1u + b.Byte(o);
  }
}

CountedString Texts::WordListWord(int number) {
  std::uint16_t count = wordIndex_.empty() ? 0 : wordIndex_[0];
  if (number < 0 || number > count) fatal_.FatalError(kWordNumberTooLarge);
  // Slot 0 is the count and not an offset, so it must not reach the lookup below.
  if (number == 0) return {};
  HunkView b(wordList_.data(), wordList_.size());
  return b.StringAt(wordIndex_[static_cast<std::size_t>(number)]);
}

}  // namespace orvelt
