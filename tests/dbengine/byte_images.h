// Byte-exact images of database and comment files, written by hand so that
// the engine's tests and fuzz targets do not lean on the compiler that also
// writes them; and the engine started on a fake machine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "fake_platform.h"

namespace orvelt::testing {

using Bytes = std::vector<std::uint8_t>;

// Keeps only the low eight bits, so a count or length stored through it must be at most 255 to be
// true.
inline void PutByte(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
// Words go low byte first: 0xCB09 is stored as 09 CB.
inline void PutWord(Bytes& b, unsigned v) {
  PutByte(b, v & 0xFF);
  PutByte(b, (v >> 8) & 0xFF);
}
// Overwrites two bytes that must already exist. The builders write a zero word first and fill it
// in here once the length or offset is known.
inline void SetWord(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// One length byte, then the characters without a terminator. A text longer than 255 would get a
// length that disagrees with it.
inline void PutString(Bytes& b, const std::string& s) {
  PutByte(b, static_cast<unsigned>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Hunk head: the word the loader skips, then the tag.
inline Bytes HunkHead(std::uint16_t tag) {
  Bytes b;
  PutWord(b, 0);
  PutWord(b, tag);
  return b;
}

inline constexpr std::uint16_t kStringTag = 0x80;      // + subtype 0..3
inline constexpr std::uint16_t kCompressedTag = 0x40;  // + subtype 0..7
inline constexpr std::uint16_t kOtherTag = 0x20;
inline constexpr std::uint16_t kEndTag = 0xCB0F;

inline Bytes StringTableHunk(std::uint16_t tag, const std::vector<std::string>& texts) {
  Bytes b = HunkHead(tag);
  PutWord(b, static_cast<unsigned>(texts.size()));
  for (const std::string& s : texts) PutString(b, s);
  return b;
}

// Token: entry number e (bits 0..13) and separator (bits 14..15).
inline std::uint16_t Token(unsigned entry, unsigned separator) {
  // Token(2, 3) is 2 plus 0xC000, or 0xC002. An entry of 16384 or more would spill into the
  // separator bits.
  return static_cast<std::uint16_t>(entry | (separator << 14));
}

inline Bytes CompressedHunk(std::uint16_t tag,
                            const std::vector<std::vector<std::uint16_t>>& texts) {
  // Unlike the string table, each text here starts with a whole word, and that word counts tokens,
  // not bytes.
  Bytes b = HunkHead(tag);
  PutWord(b, static_cast<unsigned>(texts.size()));
  for (const auto& tokens : texts) {
    PutWord(b, static_cast<unsigned>(tokens.size()));
    for (std::uint16_t t : tokens) PutWord(b, t);
  }
  return b;
}

inline Bytes FamilyHunkBytes(const std::vector<Bytes>& lists,
                             const std::vector<std::string>& names) {
  // The names have no count of their own; only the number of lists tells how many to expect, so
  // pass one name per list.
  Bytes b = HunkHead(0xCB09);
  PutByte(b, static_cast<unsigned>(lists.size()));
  PutByte(b, 0);
  for (const Bytes& list : lists) {
    PutByte(b, static_cast<unsigned>(list.size()));
    Append(b, list);
  }
  for (const std::string& n : names) PutString(b, n);
  return b;
}

// Picture with no code bytes: length word 5, an "other" tag, one head byte.
inline Bytes SplashHunk() {
  Bytes b;
  // The length counts itself: two bytes here, two for the tag and one for the head.
  PutWord(b, 5);
  PutWord(b, kOtherTag);
  PutByte(b, 0);
  return b;
}

inline Bytes EndRecord() {
  Bytes b = HunkHead(kEndTag);
  PutWord(b, 0);
  return b;
}

// A whole database file: header, directory, hunks 1..N, end record.
struct DatabaseImage {
  std::vector<Bytes> hunks;  // hunk 1 first
  std::vector<int> sizes;    // directory sizes; missing entries: the hunk's length
  bool endRecord = true;
  unsigned extraDirectory = 0;

  // The header is 2048 zero bytes, and the hunks follow the directory without gaps. For the six
  // hunks of BasicDatabase the directory takes 6 + 12 = 18 bytes, so hunk 1 starts at 2066.
  Bytes Build() const {
    Bytes b(2048, 0);
    unsigned n = static_cast<unsigned>(hunks.size());
    // The directory's length includes its own three leading words and any extra bytes.
    unsigned w = 6 + 2 * n + extraDirectory;
    PutWord(b, w);
    PutWord(b, 0);
    PutWord(b, n);
    for (unsigned i = 0; i < n; ++i)
      PutWord(b, i < sizes.size() ? static_cast<unsigned>(sizes[i])
                                  : static_cast<unsigned>(hunks[i].size()));
    // Adds the extra directory bytes as zeros; without any, the size is already right.
    b.resize(2048 + w, 0);
    for (const Bytes& h : hunks) Append(b, h);
    if (endRecord) Append(b, EndRecord());
    return b;
  }
};

// Length-prefixed number with the fewest bytes.
inline void PutLengthPrefixed(Bytes& b, std::uint64_t v) {
  Bytes digits;
  while (v != 0) {
    digits.push_back(static_cast<std::uint8_t>(v & 0xFF));
    v >>= 8;
  }
  PutByte(b, static_cast<unsigned>(digits.size()));
  Append(b, digits);
}

struct CommentImage {
  std::string banner = "Comments\x1A";
  std::uint8_t afterBanner = 0;
  std::vector<std::pair<std::string, Bytes>> members;

  // Names and sizes of all members come first, then their data in the same order. No offsets are
  // stored, so a member's place follows from the sizes before it. The default member SORT.WRD has
  // a size of 2 + 11 + 11 = 24, written as 01 18.
  Bytes Build() const {
    Bytes b(banner.begin(), banner.end());
    PutByte(b, afterBanner);
    PutLengthPrefixed(b, members.size());
    for (const auto& [name, data] : members) {
      PutString(b, name);
      PutLengthPrefixed(b, data.size());
    }
    for (const auto& member : members) Append(b, member.second);
    return b;
  }
};

// Laid out like a string table but without the hunk head, since it is a member of the comment
// file.
inline Bytes WordList(const std::vector<std::string>& words) {
  Bytes b;
  PutWord(b, static_cast<unsigned>(words.size()));
  for (const std::string& w : words) PutString(b, w);
  return b;
}

inline CommentImage DefaultComments() {
  CommentImage c;
  c.members.push_back({"SORT.WRD", WordList({"Pin-to-pin", "compatible"})});
  return c;
}

// One device table, laid out as in its hunk.
struct TableImage {
  std::uint16_t rowCount = 0;
  std::uint16_t crossRefCount = 0;
  std::uint8_t codeBits = 8;
  std::uint8_t linkBits = 8;
  std::uint8_t rowBits = 0;
  std::uint8_t entryBits = 0;
  // Its size sets the number of columns for the whole layout. If columnTables is shorter, the
  // remaining columns get an offset but no bytes.
  std::vector<std::uint8_t> bitOffsets;  // one per column: n = its size
  std::vector<Bytes> columnTables;       // one per column
  // Changes the stored number alone, so that a test can make it contradict the layout.
  int columnCountWord = -1;              // stored column count; -1: n
  int criteriaCountByte = -1;            // stored count byte; -1: the entries' count
  std::vector<std::uint8_t> criteria;
  std::vector<std::uint8_t> display;
  Bytes rows;
  Bytes crossRefs;
  std::uint8_t headingBits = 8;
  std::uint8_t footnotes = 0;
  // Indexed by column number; elements 0 to 2 are not written.
  std::array<std::uint8_t, 32> formats{};  // columns 3..31
  std::array<Bytes, 4> headingArrays;
  std::uint16_t secondTag = 0xCB02;
  std::uint16_t firstTag = 0xCB01;

  // Writes two parts after a four-byte prefix. Each part begins with its own length, and the
  // offsets inside it count from that length word, not from the start of the hunk. Lengths and
  // offsets are words, so neither part may exceed 65,535 bytes.
  Bytes Build() const {
    Bytes b(4, 0);  // prefix
    const std::size_t p1 = b.size();
    unsigned n = static_cast<unsigned>(bitOffsets.size());
    PutWord(b, 0);  // length, later
    PutWord(b, firstTag);
    PutWord(b, rowCount);
    PutWord(b, crossRefCount);
    PutWord(b, 0);
    PutWord(b, 0);  // row area, later
    PutWord(b, 0);  // cross-reference area, later
    PutByte(b, codeBits);
    PutByte(b, linkBits);
    PutByte(b, rowBits);
    PutByte(b, entryBits);
    PutWord(b, columnCountWord < 0 ? n : static_cast<unsigned>(columnCountWord));
    // Remembers where the column offsets begin, 20 bytes into the part; they stay zero until each
    // column's table is placed.
    std::size_t offsets = b.size();
    for (unsigned j = 0; j < n; ++j) PutWord(b, 0);
    PutByte(b, criteriaCountByte < 0 ? static_cast<unsigned>(criteria.size())
                                     : static_cast<unsigned>(criteriaCountByte));
    b.insert(b.end(), criteria.begin(), criteria.end());
    PutByte(b, static_cast<unsigned>(display.size()));
    b.insert(b.end(), display.begin(), display.end());
    PutByte(b, 0);
    b.insert(b.end(), bitOffsets.begin(), bitOffsets.end());
    for (unsigned j = 0; j < n; ++j) {
      // With two columns and no criteria or display entries, the fixed fields end at 29, so the
      // first column's offset is 29.
      SetWord(b, offsets + 2 * j, static_cast<unsigned>(b.size() - p1));
      if (j < columnTables.size()) Append(b, columnTables[j]);
    }
    // 10 and 12 are the positions of the two area words written as zero above. A field added
    // before them would move both.
    SetWord(b, p1 + 10, static_cast<unsigned>(b.size() - p1));
    Append(b, rows);
    SetWord(b, p1 + 12, static_cast<unsigned>(b.size() - p1));
    Append(b, crossRefs);
    // Filled in last, because the length covers the rows and cross-references as well.
    SetWord(b, p1, static_cast<unsigned>(b.size() - p1));

    const std::size_t p2 = b.size();
    PutWord(b, 0);
    PutWord(b, secondTag);
    for (int line = 0; line < 4; ++line) PutWord(b, 0);
    PutByte(b, headingBits);
    PutByte(b, footnotes);
    // These 29 bytes follow 14 bytes of fixed fields, so the first heading array is at offset 43.
    for (int j = 3; j <= 31; ++j) PutByte(b, formats[static_cast<std::size_t>(j)]);
    for (int line = 0; line < 4; ++line) {
      // The offset is taken before the array is appended. An empty array therefore shares its
      // offset with whatever follows it, or with the end of the part.
      SetWord(b, p2 + 4 + 2 * static_cast<std::size_t>(line), static_cast<unsigned>(b.size() - p2));
      Append(b, headingArrays[static_cast<std::size_t>(line)]);
    }
    SetWord(b, p2, static_cast<unsigned>(b.size() - p2));
    return b;
  }
};

// Packs values of the given widths one after the other, most significant bit first.
inline Bytes PackBits(const std::vector<std::pair<std::uint32_t, int>>& fields) {
  Bytes b;
  int bit = 0;
  for (const auto& [value, width] : fields) {
    for (int k = width - 1; k >= 0; --k) {
      // A new zero byte starts at every eighth bit, so unused bits at the end are 0. The value 5
      // in three bits followed by 17 one bits starts with 1011 1111, or 0xBF.
      if (bit % 8 == 0) b.push_back(0);
      if ((value >> k) & 1u) b.back() = static_cast<std::uint8_t>(b.back() | (0x80 >> (bit % 8)));
      ++bit;
    }
  }
  return b;
}

// Hunks 1 to 6: picture, families, dictionary, kind-3 texts, kind-9
// strings, kind-14 headings.
inline const std::vector<std::string>& Dictionary() {
  // The literal is split after \x03 because a hex escape takes in every hex digit that follows:
  // joined up, \x03C would be one character.
  static const std::vector<std::string> kEntries = {"Main",
                                                    "menu",
                                                    std::string("AB`\x03"
                                                                "C"),
                                                    std::string("-`\x05"),
                                                    "Select",
                                                    "Exit",
                                                    "\xF1\x23\x4F"};
  return kEntries;
}

inline DatabaseImage BasicDatabase() {
  DatabaseImage d;
  // The order of these pushes sets the hunk numbers: hunks[3] is hunk 4, and inserting one would
  // renumber all that follow.
  d.hunks.push_back(SplashHunk());
  d.hunks.push_back(FamilyHunkBytes({{3, 5}, {7}}, {"A", "B"}));
  d.hunks.push_back(StringTableHunk(kStringTag | 1, Dictionary()));
  d.hunks.push_back(CompressedHunk(kCompressedTag | 0, {{Token(1, 0), Token(2, 3)},
                                                        {Token(5, 2), Token(6, 1)},
                                                        {Token(0, 0)},
                                                        {Token(3, 3)},
                                                        {Token(7, 3)}}));
  d.hunks.push_back(StringTableHunk(kStringTag | 0, {"\xF1\x23\x4F", "Alpha"}));
  d.hunks.push_back(StringTableHunk(kStringTag | 2, {"Title", "\xF4\x56"}));
  return d;
}

// The engine on a fake machine, started as the program starts it.
struct EngineRig {
  // Each member below takes references to earlier ones, so the order of declaration matters, and a
  // rig should stay where it was built.
  FakePlatform platform;
  Fatal fatal{platform};
  BlockTable blocks{platform, fatal};
  DatabaseEngine engine{platform, fatal, blocks};
  std::vector<Bytes> pictures;

  EngineRig() {
    blocks.Start();
    fatal.InstallExitHandler();
    engine.Start();
    // Set before StartUp so that a picture shown during start-up is caught. The bytes are copied,
    // as a span does not keep them alive, and the captured this ties the hook to this rig.
    engine.SetSplashHook(
        [this](std::span<const std::uint8_t> p) { pictures.emplace_back(p.begin(), p.end()); });
  }

  // Both images are handed over as memory sources, so no file is touched.
  void StartUp(const Bytes& database, const Bytes& comments) {
    engine.StartUpFrom("TEST", std::make_unique<MemoryByteSource>(database),
                       std::make_unique<MemoryByteSource>(comments));
  }
  void StartUp(const DatabaseImage& database) {
    StartUp(database.Build(), DefaultComments().Build());
  }
};

}  // namespace orvelt::testing
