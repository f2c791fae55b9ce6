/*
 * Builds, stores, loads and searches an index of a data set's part numbers and competitor numbers.
 * Build walks the tables into one body of lists, Compose puts a header before it and page
 * checksums after it, and Parse takes in the result, whether just built, handed over or mapped
 * from a file. Writer and reader share one layout, so a change to one needs its match in the
 * other. Depending on IndexChecks, pages are checked at loading or when first used. Damage is
 * remembered in damaged_, after which Sound and Matches refuse. OpenNumberIndex chooses between a
 * stored index and a new one.
 */
#include "query/number_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/file_replacement.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "text/text_rules.h"

namespace orvelt::query {

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'N', 'I', 'D', 'X', '\n'};
// The fields end at byte 88: 80 bytes under the checksum and the checksum's own eight. The zeros
// up to kBodyStart follow.
constexpr std::size_t kHeaderSize = 96;
constexpr std::size_t kHeaderSummed = 80;  // the header checksum covers the bytes before it
// The body starts on a page of its own and each of its pages has a
// checksum (after the body), so that a question reads and checks only the
// pages it needs.
constexpr std::size_t kBodyStart = 4096;
constexpr std::size_t kPage = 4096;
// No data set holds more; a count above it is damage, not data.
constexpr std::uint32_t kMaxNumbers = 1u << 24;
constexpr std::size_t kDirectoryBytes = 4440;  // the data file's header and hunk directory
constexpr std::size_t kCommentHead = 4096;

// r must lie between 1 and 63; with 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  // memcpy lets p be any address; a cast and direct load would need eight-byte alignment.
  std::memcpy(&v, p, 8);
  return v;
}

// Low byte first, the order Get32 reads: 0x01020304 is stored as 04 03 02 01.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Set64(std::string& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32(p)) | static_cast<std::uint64_t>(Get32(p + 4)) << 32;
}
void Pad4(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

// Reads up to size bytes from the start of a file; false when it cannot be opened.
bool ReadHead(const std::string& path, std::size_t size, std::string& out, struct stat& info,
              std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &info) != 0) {
    // The message is made before close, which may overwrite errno.
    why = path + ": cannot open: " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  out.resize(size);
  std::size_t got = 0;
  // One read may give fewer bytes than asked, so it goes on until size is reached or nothing more
  // comes; a shorter file leaves a shorter out.
  while (got < size) {
    const ssize_t n = read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  out.resize(got);
  return true;
}

std::int64_t ChangeTime(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// 45 bytes go through as one round of 32, one word of eight and five single bytes. The seed lets
// one sum continue from another. Any change to the arithmetic makes each index already stored fail
// its header check.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  // Four independent lanes of multiply-rotate over eight-byte words, folded.
  constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t lane[4] = {seed + kP1 + kP2, seed + kP2, seed, seed - kP1};
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left >= 32) {
    for (int i = 0; i < 4; ++i) lane[i] = Rotl(lane[i] + Load64(p + 8 * i) * kP2, 31) * kP1;
    p += 32;
    left -= 32;
  }
  std::uint64_t h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18);
  // The length is mixed in as well as the contents.
  h += bytes.size();
  while (left >= 8) {
    h = Rotl(h ^ (Load64(p) * kP2), 27) * kP1 + kP2;
    p += 8;
    left -= 8;
  }
  while (left > 0) {
    h = Rotl(h ^ (*p * kP1), 11) * kP2;
    ++p;
    --left;
  }
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  return h;
}

// Reads only the head of each file; the sizes and modification times stand for the rest, so that
// identifying a large data set stays quick.
std::optional<DataSetIdentity> DataSetIdentity::Of(const std::string& baseName, std::string& why) {
  DataSetIdentity id;
  std::string dat, cmt;
  struct stat datInfo {
  }, cmtInfo{};
  if (!ReadHead(baseName + ".DAT", kDirectoryBytes, dat, datInfo, why)) return std::nullopt;
  if (!ReadHead(baseName + ".CMT", kCommentHead, cmt, cmtInfo, why)) return std::nullopt;
  id.datSize = static_cast<std::uint64_t>(datInfo.st_size);
  id.cmtSize = static_cast<std::uint64_t>(cmtInfo.st_size);
  id.datChanged = ChangeTime(datInfo);
  id.cmtChanged = ChangeTime(cmtInfo);
  // The first file's sum seeds the second's, so one value covers both heads and the order of the
  // two matters.
  id.directorySum = Checksum(AsBytes(cmt), Checksum(AsBytes(dat)));
  return id;
}

// Names the cache file: sixteen hex digits, highest four bits first. It is only a hash, so Parse
// still compares the full identity stored inside the file.
std::string DataSetIdentity::Key() const {
  std::string fields;
  Put64(fields, datSize);
  Put64(fields, cmtSize);
  Put64(fields, static_cast<std::uint64_t>(datChanged));
  Put64(fields, static_cast<std::uint64_t>(cmtChanged));
  Put64(fields, directorySum);
  const std::uint64_t h = Checksum(AsBytes(fields));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int shift = 60; shift >= 0; shift -= 4) key.push_back(kHex[(h >> shift) & 0xF]);
  return key;
}

namespace {

// One list of texts as the stored form lays it down.
struct TextsBuilder {
  // One more start than there are texts, the last being the end of the bytes. "AB1" and "C7" give
  // starts 0, 4, 7, since each text is followed by a NUL.
  std::vector<std::uint32_t> starts{0};
  std::string bytes;
  std::vector<std::uint32_t> shownIndex;
  std::vector<std::uint32_t> shownStarts{0};
  std::string shownBytes;

  void Add(std::string_view text, const std::string& shown) {
    bytes.append(text);
    bytes.push_back('\0');
    starts.push_back(static_cast<std::uint32_t>(bytes.size()));
    // Most numbers print as they are stored; only the others keep their printed form.
    if (shown != TrimmedSpaces(text)) {
      // The new text's end is already in starts, so its own index is the size less two: 0 for the
      // first text, when starts holds two values. The indexes rise by themselves, as Shown's
      // binary search needs.
      shownIndex.push_back(static_cast<std::uint32_t>(starts.size() - 2));
      shownBytes += shown;
      shownBytes.push_back('\0');
      shownStarts.push_back(static_cast<std::uint32_t>(shownBytes.size()));
    }
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(starts.size() - 1); }
  // Returns where the texts' bytes start in body.
  std::size_t Write(std::string& body) const {
    // The order is starts, size, bytes, then the same for the printed forms after their count and
    // indexes. Parse reads it back in exactly this order. Padding after each run of bytes keeps
    // the words that follow on multiples of four.
    for (std::uint32_t v : starts) Put32(body, v);
    Put32(body, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t at = body.size();
    body += bytes;
    Pad4(body);
    Put32(body, static_cast<std::uint32_t>(shownIndex.size()));
    for (std::uint32_t v : shownIndex) Put32(body, v);
    for (std::uint32_t v : shownStarts) Put32(body, v);
    Put32(body, static_cast<std::uint32_t>(shownBytes.size()));
    body += shownBytes;
    Pad4(body);
    return at;
  }
};

// Five fields of eight bytes, 40 in all. Serialise overwrites them in place, so this length is
// part of the header's layout.
void PutIdentity(std::string& out, const DataSetIdentity& identity) {
  Put64(out, identity.datSize);
  Put64(out, identity.cmtSize);
  Put64(out, static_cast<std::uint64_t>(identity.datChanged));
  Put64(out, static_cast<std::uint64_t>(identity.cmtChanged));
  Put64(out, identity.directorySum);
}

// Rounds up: 4096 bytes are one page, 4097 are two.
std::size_t PageCount(std::size_t bodySize) { return (bodySize + kPage - 1) / kPage; }

// The whole stored form: header, the body on its own page, the pages' checksums.
std::string Compose(const DataSetIdentity& identity, std::uint32_t tables, std::uint32_t parts,
                    std::uint32_t xrefs, const std::string& body) {
  // One sum per page, the last page possibly shorter. The header holds a checksum of these sums,
  // so checking the header and the sums is enough before single pages are checked later.
  std::string sums;
  for (std::size_t at = 0; at < body.size(); at += kPage)
    Put64(sums, Checksum(AsBytes(std::string_view(body).substr(at, kPage))));
  std::string out(kMagic, sizeof kMagic);
  Put32(out, NumberIndex::kVersion);
  Put32(out, tables);
  PutIdentity(out, identity);
  Put32(out, parts);
  Put32(out, xrefs);
  Put64(out, body.size());
  Put64(out, Checksum(AsBytes(sums)));
  // Holds the place of the header checksum, which can be computed only once the 80 bytes before it
  // are complete.
  Put64(out, 0);
  out.resize(kBodyStart, '\0');
  Set64(out, kHeaderSummed, Checksum(AsBytes(std::string_view(out).substr(0, kHeaderSummed))));
  out += body;
  out += sums;
  return out;
}

// Walks the body front to back; every step is checked against its end.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes, const StoredBytesCheck& check)
      : bytes_(bytes), check_(check) {}
  bool Words(std::size_t count, const std::uint8_t*& out) {
    // Dividing what is left, instead of multiplying count, keeps a huge count read from a file
    // from overflowing. at_ never passes the end, so the subtraction cannot wrap.
    if (count > (bytes_.size() - at_) / 4) return false;
    out = bytes_.data() + at_;
    at_ += 4 * count;
    return true;
  }
  bool Word(std::uint32_t& v) {
    const std::uint8_t* p = nullptr;
    // The word steers the rest of the walk, so its page is checked before its value is used. Words
    // alone only hands out a pointer and checks no page.
    if (!Words(1, p) || !check_.Sound(p, 4)) return false;
    v = Get32(p);
    return true;
  }
  bool Bytes(std::size_t count, std::string_view& out) {
    if (count > bytes_.size() - at_) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    // Moves on to the next multiple of four, as Pad4 wrote it: five bytes from 8 end at 13, and
    // the next read starts at 16. The limit covers bytes that end the body.
    at_ = std::min(bytes_.size(), (at_ + count + 3) / 4 * 4);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  const StoredBytesCheck& check_;
  std::size_t at_ = 0;
};

// Starts of texts in a list: from 0, each text ending in a NUL before the next.
bool TextsInOrder(const std::uint8_t* starts, std::uint32_t count, std::string_view bytes) {
  // The last start must equal the size, so the texts fill the bytes without a remainder. With a
  // count of 0 both are 0.
  if (Get32(starts) != 0 || Get32(starts + 4 * std::size_t{count}) != bytes.size()) return false;
  std::uint32_t previous = 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t next = Get32(starts + 4 * std::size_t{i});
    // Starts must rise strictly, because even an empty text takes one byte for its NUL. At
    // subtracts neighbouring starts and that NUL, and would wrap if this did not hold.
    if (next <= previous || next > bytes.size() || bytes[next - 1] != '\0') return false;
    previous = next;
  }
  return true;
}

bool ReadTexts(Cursor& in, std::uint32_t count, const std::uint8_t*& starts,
               std::string_view& bytes, bool check) {
  // count + 1 starts are taken, for the end of the last text. With check false the texts' order is
  // left untested, which spares reading every page of the list.
  std::uint32_t size = 0;
  return in.Words(std::size_t{count} + 1, starts) && in.Word(size) && in.Bytes(size, bytes) &&
         (!check || TextsInOrder(starts, count, bytes));
}

// Code page 437 letters a..z upper case, as the lookup compares them.
bool HasSmallLetter(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

}  // namespace

NumberIndex::~NumberIndex() = default;

std::uint32_t NumberIndex::Texts::Start(std::uint32_t i) const {
  return Get32(starts + 4 * std::size_t{i});
}

std::string_view NumberIndex::Texts::At(std::uint32_t i) const {
  const std::uint32_t from = Start(i);
  // Runs to the next start less the NUL: with starts 0 and 4 the text is bytes 0 to 2. i must be
  // below the list's count.
  return bytes.substr(from, Start(i + 1) - from - 1);
}

std::string_view NumberIndex::Texts::Shown(std::uint32_t i) const {
  // Finds the first printed form whose index is not below i. Texts that have none print as stored,
  // without the spaces at their ends.
  std::uint32_t low = 0, high = shownCount;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    if (Get32(shownIndex + 4 * std::size_t{mid}) < i)
      low = mid + 1;
    else
      high = mid;
  }
  if (low < shownCount && Get32(shownIndex + 4 * std::size_t{low}) == i) {
    const std::uint32_t from = Get32(shownStarts + 4 * std::size_t{low});
    return shownBytes.substr(from, Get32(shownStarts + 4 * (std::size_t{low} + 1)) - from - 1);
  }
  return TrimmedSpaces(At(i));
}

std::shared_ptr<NumberIndex> NumberIndex::Build(QueryDatabase& db) {
  CurrentTable& table = db.Table();
  // The walk binds one table after another, so the current one is noted here and bound again at
  // the end.
  const int start = table.Table();
  const int count = table.TableCountInDatabase();
  std::string tables, names;
  TextsBuilder parts, xrefs;
  std::vector<std::uint32_t> linked;
  // Whether the walk's binary searches find every number and only where it
  // is, so that one probe of the index answers as the walk does.
  bool answers = true;
  // Each number's place in its list's bytes, for the closest-match entries
  // that point into those bytes instead of holding a copy.
  struct Pending {
    int table, number, linkedRow;
    bool competitor;
    std::uint32_t at, size;  // of the trimmed number in its list's bytes
  };
  std::vector<Pending> pending;
  // at: where the number, spaces at the ends left out, lies in its list's bytes.
  auto take = [&](int t, int kind, int n, int linkedRow, std::string_view number, std::uint32_t at,
                  std::string& previous) {
    const std::string_view trimmed = TrimmedSpaces(number);
    // One such number in any table clears the flag for the whole index. The comparison is made
    // from the second number of a table on, as previous still holds the last number of the list
    // before. Equal neighbours clear it too, because a search could then stop at either.
    if (trimmed.size() != number.size() || HasSmallLetter(number) ||
        (n > 1 && CompareTexts(previous, number, kind == 1) >= 0))
      answers = false;
    previous.assign(number);
    pending.push_back({t, n, linkedRow, kind == 1, at, static_cast<std::uint32_t>(trimmed.size())});
  };
  std::string previous;
  for (int t = 1; t <= count; ++t) {
    // Four words for each table: its first part number, its first competitor number, and the start
    // and end of its name. Field reads them by position. There is no count, since the next table's
    // first number gives it.
    Put32(tables, parts.Count());
    Put32(tables, xrefs.Count());
    Put32(tables, static_cast<std::uint32_t>(names.size()));
    names += query::TableName(db, t);
    Put32(tables, static_cast<std::uint32_t>(names.size()));
    table.BindTable(t);
    // Row numbers are not stored: PartNumber finds row r at the table's first number plus r - 1.
    // The walk must therefore give the rows in order from 1 without gaps.
    db.Cells().ForEachPartNumber(0, [&](int row, std::string_view number) {
      // Trimmed as the partial search trims.
      const std::string_view trimmed = TrimmedSpaces(number);
      const auto at = static_cast<std::uint32_t>(parts.bytes.size());
      parts.Add(trimmed, TrimSpaces(Displayed(CountedString(number))));
      // take gets the number as it came, not the trimmed text, so that spaces at its ends still
      // clear answers.
      take(t, 0, row, row, number, at, previous);
    });
    db.Cells().ForEachPartNumber(1, [&](int entry, std::string_view number) {
      // Competitor numbers are stored with their spaces, so the place of the trimmed text lies
      // further on: "  AB1" has a lead of 2. For a number of spaces only, the search gives npos
      // and min brings it back to the length.
      const std::size_t lead = std::min(number.find_first_not_of(' '), number.size());
      const auto at = static_cast<std::uint32_t>(xrefs.bytes.size() + lead);
      xrefs.Add(number, TrimSpaces(Displayed(CountedString(number))));
      const int row = table.LinkedRow(entry);
      linked.push_back(static_cast<std::uint32_t>(row));
      take(t, 1, entry, row, number, at, previous);
    });
  }
  if (start >= 1 && start <= count) table.BindTable(start);

  std::string body = tables;
  Put32(body, static_cast<std::uint32_t>(names.size()));
  body += names;
  Pad4(body);
  const std::size_t partBytes = parts.Write(body);
  const std::size_t xrefBytes = xrefs.Write(body);
  // One word for each competitor number, in the list's order, so LinkedRow needs no search.
  for (std::uint32_t row : linked) Put32(body, row);
  // The closest-match entries point into the text from the part numbers'
  // bytes on; their own keys (numbers with punctuation) follow the answers
  // flag and the size of those keys.
  ClosestMatchIndex matches;
  // The 8 covers the two words still to come before the keys. With the part numbers' bytes at 100
  // and a body of 1000 bytes so far, the keys start at 908.
  matches.PlaceOwnTextAt(static_cast<std::uint32_t>(body.size() + 8 - partBytes));
  for (const Pending& p : pending) {
    const std::size_t list = p.competitor ? xrefBytes : partBytes;
    const std::string_view text =
        std::string_view(p.competitor ? xrefs.bytes : parts.bytes).substr(p.at, p.size);
    // Counted from the part numbers' bytes for both lists: with these at 100 and the competitors'
    // bytes at 600, place 12 is 12 in the first list and 512 in the second.
    const std::size_t at = list - partBytes + p.at;
    // Places are kept in 32 bits. A number that cannot be entered clears answers instead of making
    // the build fail.
    if (at > UINT32_MAX || !matches.Add(p.table, p.competitor, p.number, p.linkedRow, text,
                                        static_cast<std::uint32_t>(at)))
      answers = false;
  }
  // Written only after the loop above, which may still clear the flag.
  Put32(body, answers ? 1 : 0);
  const std::string& own = matches.OwnText();
  // The size counts the eight zero bytes added after the keys.
  Put32(body, static_cast<std::uint32_t>(own.size() + sizeof(std::uint64_t)));
  body += own;
  // Whole eight-byte loads at the end of the last key.
  body.append(sizeof(std::uint64_t), '\0');
  Pad4(body);
  matches.Finish(std::string_view(body).substr(partBytes));
  matches.Write(body);
  std::shared_ptr<NumberIndex> index(new NumberIndex());
  // Carries a default identity, and Parse below expects the same one. The data files' real
  // identity is put in by Serialise when the index is stored.
  index->storage_ = Compose(DataSetIdentity{}, static_cast<std::uint32_t>(count), parts.Count(),
                            xrefs.Count(), body);
  index->bytes_ = AsBytes(index->storage_);
  std::string why;
  if (!index->Parse(DataSetIdentity{}, IndexChecks::kAll, why))
    return nullptr;  // cannot happen: the form was just written
  return index;
}

std::string NumberIndex::Serialise(const DataSetIdentity& identity) const {
  std::string out(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  std::string fields;
  PutIdentity(fields, identity);
  // Byte 16 follows the magic, the version and the table count. The new fields are as long as the
  // old, so nothing moves; the page checksums stay valid because the identity lies outside the
  // body.
  out.replace(16, fields.size(), fields);
  // The identity is among the bytes the header checksum covers, so the checksum must be made anew.
  Set64(out, kHeaderSummed, Checksum(AsBytes(std::string_view(out).substr(0, kHeaderSummed))));
  return out;
}

std::shared_ptr<NumberIndex> NumberIndex::FromBytes(std::span<const std::uint8_t> bytes,
                                                    const DataSetIdentity& expected,
                                                    std::string& why, IndexChecks checks) {
  std::shared_ptr<NumberIndex> index(new NumberIndex());
  // Keeps its own copy, so the caller's bytes may go once this returns.
  index->storage_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  index->bytes_ = AsBytes(index->storage_);
  if (!index->Parse(expected, checks, why)) return nullptr;
  return index;
}

std::shared_ptr<NumberIndex> NumberIndex::FromFile(const std::string& path,
                                                   const DataSetIdentity& expected,
                                                   std::string& why, IndexChecks checks) {
  // A null result with why empty means that there is no such file; with text in why, a file was
  // there but could not be used. ReadStored relies on this difference.
  why.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file there (or no directory to hold one) is no damage.
    if (errno != ENOENT && errno != ENOTDIR)
      why = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    why = "not a regular file";
    return nullptr;
  }
  std::shared_ptr<NumberIndex> index(new NumberIndex());
  // An empty file is not mapped; bytes_ stays empty and Parse turns it down as no index.
  if (info.st_size > 0) {
    // Mapped through a byte source, so that the file cut short in place
    // makes the index damaged instead of ending the process.
    index->file_ = FileByteSource::FromDescriptor(fd);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::uint8_t* mapped = index->file_ ? index->file_->MapAt(0, size) : nullptr;
    if (mapped == nullptr) {
      close(fd);
      why = std::string("cannot map: ") + std::strerror(errno);
      return nullptr;
    }
    index->bytes_ = std::span<const std::uint8_t>(mapped, size);
  }
  close(fd);
  index->path_ = path;
  if (!index->Parse(expected, checks, why)) return nullptr;
  return index;
}

// The order of the checks matters: size and magic first, then the header checksum, and only then
// the header's fields, which give the sizes for all that follows. Each refusal says its reason in
// why. The walk through the body must match the order in which Build wrote it.
bool NumberIndex::Parse(const DataSetIdentity& expected, IndexChecks checks, std::string& why) {
  const std::span<const std::uint8_t> bytes = bytes_;
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "not an index of part numbers";
    return false;
  }
  const std::uint8_t* h = bytes.data();
  if (Get64(h + kHeaderSummed) != Checksum(bytes.first(kHeaderSummed))) {
    why = "its header is damaged (checksum)";
    return false;
  }
  if (Get32(h + 8) != kVersion) {
    why = "it is of version " + std::to_string(Get32(h + 8)) + ", not " + std::to_string(kVersion);
    return false;
  }
  DataSetIdentity stored;
  stored.datSize = Get64(h + 16);
  stored.cmtSize = Get64(h + 24);
  stored.datChanged = static_cast<std::int64_t>(Get64(h + 32));
  stored.cmtChanged = static_cast<std::int64_t>(Get64(h + 40));
  stored.directorySum = Get64(h + 48);
  if (!(stored == expected)) {
    why = "it was made from other data files (or from these before they changed)";
    return false;
  }
  tableCount_ = Get32(h + 12);
  const std::uint32_t partCount = Get32(h + 56);
  const std::uint32_t xrefCount = Get32(h + 60);
  const std::uint64_t bodySize = Get64(h + 64);
  const std::uint64_t limit = bytes.size();
  // A body size larger than the file counts as no pages, so that the sums below cannot overflow.
  const std::uint64_t pages = bodySize > limit ? 0 : PageCount(bodySize);
  // The length must fit exactly: a body of 10000 bytes has 3 pages, so the file has 4096 + 10000 +
  // 24 = 14120 bytes.
  if (bodySize > limit || bytes.size() != kBodyStart + bodySize + 8 * pages) {
    why = "it is " + std::to_string(bytes.size()) + " bytes long; its header says " +
          std::to_string(bodySize > limit ? bodySize : kBodyStart + bodySize + 8 * pages);
    return false;
  }
  body_ = bytes.subspan(kBodyStart, bodySize);
  pageCount_ = pages;
  pageSums_ = bytes.data() + kBodyStart + bodySize;
  // Done in every mode: the pages checked later are measured against these sums.
  if (Get64(h + 72) != Checksum({pageSums_, 8 * pageCount_})) {
    why = "its contents are damaged (checksum)";
    return false;
  }
  // One bit for each page already checked, in words of 64: 65 pages take two words.
  checked_ = std::make_unique<std::atomic<std::uint64_t>[]>((pageCount_ + 63) / 64);
  // In the kAsRead mode the walks through whole lists are left out, as they would touch every page
  // and undo the gain of reading only what is needed.
  const bool all = checks != IndexChecks::kAsRead;
  if (checks == IndexChecks::kAll && !CheckPages(0, pageCount_)) {
    why = "its contents are damaged (checksum)";
    return false;
  }
  const std::span<const std::uint8_t> body = body_;
  const std::string damaged = "its contents are inconsistent";
  if (tableCount_ > 255 || partCount > kMaxNumbers || xrefCount > kMaxNumbers) {
    why = damaged + " (counts out of range)";
    return false;
  }
  // A page that fails its check below is damage, not inconsistency.
  auto failed = [&](const std::string& what) {
    why = Damaged() ? "its contents are damaged (checksum)" : damaged + " (" + what + ")";
    return false;
  };
  Cursor in(body, *this);
  std::uint32_t namesSize = 0;
  if (!in.Words(std::size_t{tableCount_} * 4, tables_) || !in.Word(namesSize) ||
      !in.Bytes(namesSize, names_) || !Sound(tables_, std::size_t{tableCount_} * 16)) {
    return failed("the table list is cut short");
  }
  std::uint32_t lastPart = 0, lastXref = 0;
  for (std::uint32_t t = 1; t <= tableCount_; ++t) {
    const std::uint32_t firstPart = Field(static_cast<int>(t), 0),
                        firstXref = Field(static_cast<int>(t), 1);
    const std::uint32_t nameStart = Field(static_cast<int>(t), 2),
                        nameEnd = Field(static_cast<int>(t), 3);
    // First numbers may repeat, for a table without any, but not fall: RowCount and CrossRefCount
    // subtract neighbours. The names need only lie inside their bytes.
    if (firstPart < lastPart || firstPart > partCount || firstXref < lastXref ||
        firstXref > xrefCount || nameStart > nameEnd || nameEnd > names_.size()) {
      return failed("table " + std::to_string(t));
    }
    lastPart = firstPart;
    lastXref = firstXref;
  }
  // The part numbers first, then the competitors, both in the form TextsBuilder::Write gives them.
  for (auto [texts, count] : {std::pair{&parts_, partCount}, std::pair{&xrefs_, xrefCount}}) {
    texts->count = count;
    if (!ReadTexts(in, count, texts->starts, texts->bytes, all) || !in.Word(texts->shownCount) ||
        texts->shownCount > count || !in.Words(texts->shownCount, texts->shownIndex) ||
        !ReadTexts(in, texts->shownCount, texts->shownStarts, texts->shownBytes, all)) {
      return failed("a list of numbers");
    }
    for (std::uint32_t i = 0; all && i < texts->shownCount; ++i) {
      const std::uint32_t at = Get32(texts->shownIndex + 4 * std::size_t{i});
      // The indexes must rise strictly for the binary search in Shown, and each must name a text
      // of the list.
      if (at >= count || (i > 0 && at <= Get32(texts->shownIndex + 4 * (std::size_t{i} - 1)))) {
        return failed("the printed forms of a list");
      }
    }
  }
  std::uint32_t answers = 0;
  if (!in.Words(xrefCount, linked_) || !in.Word(answers) || answers > 1) {
    return failed("the replacement rows");
  }
  answersLookups_ = answers == 1;
  if (checks == IndexChecks::kSearches) {
    // Every page the searches read: all before the closest-match part.
    const auto from = static_cast<std::size_t>(linked_ + 4 * std::size_t{xrefCount} - body_.data());
    if (!CheckPages(0, from / kPage + 1)) return failed("");
  }
  ClosestMatchIndex::Stored m;
  std::uint32_t textSize = 0, entryCount = 0, byCoreCount = 0, startCount = 0;
  std::string_view ownText;
  const std::uint8_t *entries = nullptr, *byCore = nullptr, *starts = nullptr;
  // An entry takes three words. There is one for each part or competitor number at most, hence
  // twice the limit of one list. Bytes left over at the end are refused as well.
  if (!in.Word(textSize) || !in.Bytes(textSize, ownText) || !in.Word(m.coreShift) ||
      !in.Word(entryCount) || entryCount > 2 * kMaxNumbers ||
      !in.Words(std::size_t{entryCount} * 3, entries) || !in.Word(byCoreCount) ||
      !in.Words(byCoreCount, byCore) || !in.Word(startCount) || !in.Words(startCount, starts) ||
      !in.AtEnd()) {
    return failed("the closest-match index");
  }
  // Its entries point into the numbers' bytes and its own keys after them.
  m.text = std::string_view(
      parts_.bytes.data(),
      static_cast<std::size_t>(ownText.data() + ownText.size() - parts_.bytes.data()));
  m.entries = {entries, std::size_t{entryCount} * 12};
  m.byCore = {byCore, std::size_t{byCoreCount} * 4};
  m.coreStart = {starts, std::size_t{startCount} * 4};
  matches_ = ClosestMatchIndex::View(m);
  if (checks == IndexChecks::kAll) {
    std::string problem;
    if (!matches_->Check(static_cast<int>(tableCount_), problem)) return failed(problem);
    // Uses up the once flag, so that Matches does not repeat the check just made.
    std::call_once(matchesOnce_, [&] { matchesSound_ = true; });
  }
  return true;
}

bool NumberIndex::CheckPages(std::size_t first, std::size_t end) const {
  for (std::size_t p = first; p < end; ++p) {
    std::atomic<std::uint64_t>& word = checked_[p / 64];
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    // A page is summed once and then known by its bit. Two threads may both sum the same page;
    // they come to the same result and set the same bit.
    if ((word.load(std::memory_order_acquire) & bit) != 0) continue;
    const std::span<const std::uint8_t> page =
        body_.subspan(p * kPage, std::min(kPage, body_.size() - p * kPage));
    if (Checksum(page) != Get64(pageSums_ + 8 * p)) {
      damaged_.store(true, std::memory_order_relaxed);
      return false;
    }
    word.fetch_or(bit, std::memory_order_acq_rel);
  }
  return true;
}

// Tells whether a range lies in the body and its pages match their checksums, checking those not
// yet seen. After any damage it refuses everything, pages found good before included.
bool NumberIndex::Sound(const void* bytes, std::size_t size) const {
  if (Damaged()) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const std::uint8_t* begin = body_.data();
  // size is compared first, so that the subtraction after it cannot wrap.
  if (p < begin || size > body_.size() ||
      p - begin > static_cast<std::ptrdiff_t>(body_.size() - size))
    return false;
  const auto at = static_cast<std::size_t>(p - begin);
  // An empty range has no last byte: at the body's start, at + size - 1 would wrap round.
  if (size == 0) return true;
  // Ten bytes from 4090 reach to 4099 and so touch pages 0 and 1.
  return CheckPages(at / kPage, (at + size - 1) / kPage + 1);
}

// False means that the index cannot answer, not that the number is missing. found is then empty
// and the index is marked as damaged.
bool NumberIndex::FindExact(std::string_view number, std::vector<ExactNumber>& found) const {
  if (!matches_ || !matches_->FindExact(number, this, found)) {
    damaged_.store(true, std::memory_order_relaxed);
    found.clear();
    return false;
  }
  for (const ExactNumber& n : found) {
    // What the entry says is checked again where it is used: the data decide.
    if (n.table < 1 || n.table > TableCount()) {
      damaged_.store(true, std::memory_order_relaxed);
      found.clear();
      return false;
    }
  }
  return true;
}

const ClosestMatchIndex* NumberIndex::Matches() const {
  // The full check runs once, at the first call, and callers in other threads wait for it. Damage
  // found later elsewhere still turns the result to nullptr, as the last line asks again.
  std::call_once(matchesOnce_, [&] {
    std::string problem;
    const std::uint8_t* begin = body_.data();
    // Every page from the part numbers' bytes, which its entries point
    // into, to the end.
    const std::size_t from =
        matches_ ? static_cast<std::size_t>(
                       reinterpret_cast<const std::uint8_t*>(parts_.bytes.data()) - begin)
                 : body_.size();
    matchesSound_ =
        matches_ && CheckPages(from / kPage, pageCount_) && matches_->Check(TableCount(), problem);
    if (!matchesSound_) damaged_.store(true, std::memory_order_relaxed);
  });
  return matchesSound_ && !Damaged() ? matches_.get() : nullptr;
}

std::string NumberIndex::Problem() const {
  if (!Damaged()) return {};
  return (path_.empty() ? std::string("the index in memory") : path_) +
         ": its contents are damaged; not used";
}

std::uint32_t NumberIndex::Field(int t, int k) const {
  // Tables count from 1 and take 16 bytes each, so Field(3, 1) reads at byte 36. t is not tested
  // here; the callers do that.
  return Get32(tables_ + 16 * (static_cast<std::size_t>(t) - 1) + 4 * static_cast<std::size_t>(k));
}

std::string_view NumberIndex::TableName(int t) const {
  if (t < 1 || t > TableCount()) return {};
  return names_.substr(Field(t, 2), Field(t, 3) - Field(t, 2));
}

int NumberIndex::RowCount(int t) const {
  if (t < 1 || t > TableCount()) return 0;
  // The last table has no next one, so its numbers run to the end of the list.
  const std::uint32_t end = t < TableCount() ? Field(t + 1, 0) : parts_.count;
  return static_cast<int>(end - Field(t, 0));
}

int NumberIndex::CrossRefCount(int t) const {
  if (t < 1 || t > TableCount()) return 0;
  const std::uint32_t end = t < TableCount() ? Field(t + 1, 1) : xrefs_.count;
  return static_cast<int>(end - Field(t, 1));
}

// Adds to found the numbers from first up to end that contain text, counted from 1 within that
// range. Each number appears once, in rising order, and what found already holds stays.
void NumberIndex::Find(const Texts& texts, std::uint32_t first, std::uint32_t end,
                       std::string_view text, std::vector<int>& found) {
  if (text.empty() || first >= end) return;
  if (text.find('\0') != std::string_view::npos) {
    for (std::uint32_t i = first; i < end; ++i) {
      if (texts.At(i).find(text) != std::string_view::npos)
        found.push_back(static_cast<int>(i - first) + 1);
    }
    return;
  }
  // One scan of the table's numbers back to back: a text without a NUL
  // cannot match across the NUL that ends each number.
  const char* base = texts.bytes.data();
  std::uint32_t from = texts.Start(first);
  const std::uint32_t stop = texts.Start(end);
  while (from < stop) {
    const void* hit = memmem(base + from, stop - from, text.data(), text.size());
    if (hit == nullptr) break;
    const auto at = static_cast<std::uint32_t>(static_cast<const char*>(hit) - base);
    // The number holding the hit: the last one starting at or before it.
    std::uint32_t low = first, high = end;
    // Start(low) <= at < Start(high) holds throughout. With "AB1", "AB12" and "C7" at 0, 4 and 9,
    // the text "12" is met at 6, which lies in the second number.
    while (high - low > 1) {
      const std::uint32_t mid = low + (high - low) / 2;
      if (texts.Start(mid) <= at)
        low = mid;
      else
        high = mid;
    }
    found.push_back(static_cast<int>(low - first) + 1);
    // Going on at the next number keeps one that holds the text twice from being listed twice.
    from = texts.Start(low + 1);
  }
}

namespace {

// The first byte goes highest, so values sort as the bytes do: "1N4" is 0x314E34. Without the
// unsigned casts, bytes from 0x80 up could spread their sign over the rest.
std::uint32_t Trigram(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<unsigned char>(p[2]);
}

}  // namespace

// Lists, for every run of three bytes, the part numbers that contain it. Numbers shorter than
// three bytes enter no list, and need none: FindInParts uses the lists only for texts of three
// bytes or more.
void NumberIndex::BuildPostings() {
  auto postings = std::make_unique<Postings>();
  // Each number's trigrams, sorted and without repeats, as (trigram, number) pairs.
  std::vector<std::uint64_t> pairs;
  pairs.reserve(std::size_t{parts_.count} * 8);
  for (std::uint32_t i = 0; i < parts_.count; ++i) {
    const std::string_view number = parts_.At(i);
    for (std::size_t at = 0; at + 3 <= number.size(); ++at) {
      // With the trigram in the upper half and the number in the lower, one plain sort groups the
      // trigrams and orders the numbers within each.
      pairs.push_back(std::uint64_t{Trigram(number.data() + at)} << 32 | i);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  // "AAAA" gives "AAA" twice, but the number should stand in that list once.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  postings->ids.reserve(pairs.size());
  for (std::uint64_t pair : pairs) {
    const auto key = static_cast<std::uint32_t>(pair >> 32);
    if (postings->keys.empty() || postings->keys.back() != key) {
      postings->keys.push_back(key);
      postings->starts.push_back(static_cast<std::uint32_t>(postings->ids.size()));
    }
    postings->ids.push_back(static_cast<std::uint32_t>(pair));
  }
  // A closing start, so that starts[k + 1] also exists for the last key.
  postings->starts.push_back(static_cast<std::uint32_t>(postings->ids.size()));
  postings_ = std::move(postings);
}

// One numbering over both lists: with 100 part numbers, id 100 is the first competitor number.
std::string_view NumberIndex::TextOf(std::uint32_t id) const {
  return id < parts_.count ? parts_.At(id) : xrefs_.At(id - parts_.count);
}

void NumberIndex::BuildPrefixOrder() {
  std::vector<std::uint32_t> order(std::size_t{parts_.count} + xrefs_.count);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Equal texts keep the global order: makers' numbers, then by table.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return TextOf(a) < TextOf(b); });
  prefixOrder_ = std::move(order);
}

void NumberIndex::Suggest(std::string_view prefix, std::size_t limit,
                          std::vector<Suggestion>& out) const {
  out.clear();
  if (prefix.empty() || limit == 0) return;
  // Needs the order BuildPrefixOrder makes; while that is empty, nothing is suggested. All texts
  // with the prefix stand together from this place on, so the first one without it ends the loop.
  auto at = std::lower_bound(prefixOrder_.begin(), prefixOrder_.end(), prefix,
                             [&](std::uint32_t id, std::string_view p) { return TextOf(id) < p; });
  std::string_view last;
  for (; at != prefixOrder_.end() && out.size() < limit; ++at) {
    const std::string_view text = TextOf(*at);
    if (text.substr(0, prefix.size()) != prefix) break;
    // Equal texts are neighbours, and the first one stands for them all. A part number therefore
    // wins over the same competitor number.
    if (!out.empty() && text == last) continue;
    last = text;
    Suggestion s;
    s.competitor = *at >= parts_.count;
    const std::uint32_t id = s.competitor ? *at - parts_.count : *at;
    // The table whose part of the list holds id: the last one starting at
    // or before it.
    int low = 1, high = TableCount();
    while (low < high) {
      // Rounded up, so that low = mid always moves on; rounded down, low 1 and high 2 would go
      // round for ever. Where tables 2 and 3 both start at 10, id 10 goes to 3, since table 2 is
      // empty.
      const int mid = (low + high + 1) / 2;
      if (Field(mid, s.competitor ? 1 : 0) <= id)
        low = mid;
      else
        high = mid - 1;
    }
    s.table = low;
    s.row = static_cast<int>(id - Field(low, s.competitor ? 1 : 0)) + 1;
    s.number = s.competitor ? CompetitorNumber(s.table, s.row) : PartNumber(s.table, s.row);
    out.push_back(s);
  }
}

void NumberIndex::FindInParts(int t, std::string_view text, std::vector<int>& rows) const {
  if (t < 1 || t > TableCount()) return;
  const std::uint32_t first = Field(t, 0), end = first + static_cast<std::uint32_t>(RowCount(t));
  // The lists cannot serve a text without a whole trigram, so a scan does the work. A text with a
  // NUL goes there as well, where Find treats it separately.
  if (!postings_ || text.size() < 3 || text.find('\0') != std::string_view::npos) {
    Find(parts_, first, end, text, rows);
    return;
  }
  // Every number holding the text holds each of its trigrams: the rarest
  // one's numbers are the candidates.
  const Postings& p = *postings_;
  std::size_t best = 0, bestCount = SIZE_MAX;
  for (std::size_t at = 0; at + 3 <= text.size(); ++at) {
    const auto key = std::lower_bound(p.keys.begin(), p.keys.end(), Trigram(text.data() + at));
    if (key == p.keys.end() || *key != Trigram(text.data() + at)) return;  // no number holds it
    const auto k = static_cast<std::size_t>(key - p.keys.begin());
    // If "N400" has "N40" in 500 numbers and "400" in 2000, only the 500 need a look.
    if (p.starts[k + 1] - p.starts[k] < bestCount)
      best = k, bestCount = p.starts[k + 1] - p.starts[k];
  }
  const auto listEnd = p.ids.begin() + p.starts[best + 1];
  // The ids in a list rise, so those of the table form one stretch, found by a binary search and
  // left at end.
  for (auto id = std::lower_bound(p.ids.begin() + p.starts[best], listEnd, first);
       id != listEnd && *id < end; ++id) {
    // Holding one trigram is not holding the text, so each candidate is compared in full.
    if (parts_.At(*id).find(text) != std::string_view::npos)
      rows.push_back(static_cast<int>(*id - first) + 1);
  }
}

void NumberIndex::FindInCrossRefs(int t, std::string_view text, std::vector<int>& entries) const {
  if (t < 1 || t > TableCount()) return;
  Find(xrefs_, Field(t, 1), Field(t, 1) + static_cast<std::uint32_t>(CrossRefCount(t)), text,
       entries);
}

std::string_view NumberIndex::PartNumber(int t, int row) const {
  if (row < 1 || row > RowCount(t)) return {};
  return parts_.Shown(Field(t, 0) + static_cast<std::uint32_t>(row) - 1);
}

std::string_view NumberIndex::CompetitorNumber(int t, int entry) const {
  if (entry < 1 || entry > CrossRefCount(t)) return {};
  return xrefs_.Shown(Field(t, 1) + static_cast<std::uint32_t>(entry) - 1);
}

// An entry out of range gives 0, which is no row, as rows count from 1.
int NumberIndex::LinkedRow(int t, int entry) const {
  if (entry < 1 || entry > CrossRefCount(t)) return 0;
  return static_cast<int>(
      Get32(linked_ + 4 * (std::size_t{Field(t, 1)} + static_cast<std::size_t>(entry) - 1)));
}

std::string IndexCacheDirectory() {
  // A relative path is passed over, since it would depend on the directory the program was started
  // in. With neither variable usable the result is empty, and OpenNumberIndex then keeps no cache.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/orvelt";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.cache/orvelt";
  }
  return {};
}

bool WriteIndexBeside(const NumberIndex& index, const std::string& baseName, std::string& why) {
  std::string idWhy;
  const std::optional<DataSetIdentity> identity = DataSetIdentity::Of(baseName, idWhy);
  if (!identity) {
    why = idWhy;
    return false;
  }
  return WriteFileWhole(baseName + ".IDX", index.Serialise(*identity), why);
}

namespace {

// A stored index for the data set, or nullptr; a file there that fails its
// checks is named in notes.
std::shared_ptr<NumberIndex> ReadStored(const std::string& path, const DataSetIdentity& identity,
                                        int tables, IndexChecks checks,
                                        std::vector<std::string>& notes) {
  std::string why;
  std::shared_ptr<NumberIndex> index = NumberIndex::FromFile(path, identity, why, checks);
  // The identity covers only the heads of the data files, so the count of tables is compared with
  // the open database too.
  if (index && index->TableCount() != tables) {
    why = "it lists " + std::to_string(index->TableCount()) + " tables, the data " +
          std::to_string(tables);
    index = nullptr;
  }
  if (!index && !why.empty()) notes.push_back(path + ": " + why + "; not used");
  return index;
}

}  // namespace

std::shared_ptr<NumberIndex> OpenNumberIndex(QueryDatabase& db, const std::string& baseName,
                                             std::vector<std::string>& notes, IndexChecks checks) {
  std::string why;
  // Taken before anything is built. Should the files change meanwhile, the index is stored under
  // the older identity and later openings do not accept it.
  const std::optional<DataSetIdentity> identity = DataSetIdentity::Of(baseName, why);
  int tables = 0;
  if (!db.Run([&] { tables = db.Table().TableCountInDatabase(); })) return nullptr;
  if (identity) {
    if (auto beside = ReadStored(baseName + ".IDX", *identity, tables, checks, notes))
      return beside;
  }
  const std::string directory = IndexCacheDirectory();
  const std::string cached =
      directory.empty() || !identity ? std::string() : directory + "/" + identity->Key() + ".idx";
  if (!cached.empty()) {
    if (auto stored = ReadStored(cached, *identity, tables, checks, notes)) return stored;
  }
  bool cacheable = false;
  if (!cached.empty()) {
    const std::size_t slash = directory.rfind('/');
    // Makes the parent too, for a home without .cache. The results of both calls are ignored
    // because an existing directory also fails; access then tells whether the directory can be
    // used.
    if (slash != std::string::npos && slash > 0) mkdir(directory.substr(0, slash).c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    cacheable = access(directory.c_str(), W_OK) == 0;
  }
  // A lookup costs less than making the index: it makes one only to keep.
  if (!cacheable && checks == IndexChecks::kAsRead) return nullptr;
  std::shared_ptr<NumberIndex> built;
  if (!db.Run([&] { built = NumberIndex::Build(db); })) return nullptr;
  if (cacheable) {
    // The cache is a convenience: when it cannot be written the index
    // serves from memory for this run.
    std::string ignored;
    WriteFileWhole(cached, built->Serialise(*identity), ignored);
  }
  return built;
}

}  // namespace orvelt::query
