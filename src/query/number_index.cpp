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

namespace orvelt::query {

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'N', 'I', 'D', 'X', '\n'};
constexpr std::size_t kHeaderSize = 96;
constexpr std::size_t kHeaderSummed = 80;  // the header checksum covers the bytes before it
// No data set holds more; a count above it is damage, not data.
constexpr std::uint32_t kMaxNumbers = 1u << 24;
constexpr std::size_t kDirectoryBytes = 4440;  // the data file's header and hunk directory
constexpr std::size_t kCommentHead = 4096;

std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Set64(std::string& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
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

// Reads the stored form front to back; every read is checked against the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool U32(std::uint32_t& v) {
    if (bytes_.size() - at_ < 4) return false;
    v = Get32(bytes_.data() + at_);
    at_ += 4;
    return true;
  }
  bool U32s(std::size_t count, std::vector<std::uint32_t>& out) {
    if (count > (bytes_.size() - at_) / 4) return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = Get32(bytes_.data() + at_ + 4 * i);
    at_ += 4 * count;
    return true;
  }
  bool Bytes(std::size_t count, std::string& out) {
    if (count > bytes_.size() - at_) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    at_ = std::min(bytes_.size(), (at_ + 3) / 4 * 4);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Reads up to size bytes from the start of a file; false when it cannot be opened.
bool ReadHead(const std::string& path, std::size_t size, std::string& out, struct stat& info, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &info) != 0) {
    why = path + ": cannot open: " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  out.resize(size);
  std::size_t got = 0;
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

// The whole of a file, or nullopt when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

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

std::optional<DataSetIdentity> DataSetIdentity::Of(const std::string& baseName, std::string& why) {
  DataSetIdentity id;
  std::string dat, cmt;
  struct stat datInfo {}, cmtInfo {};
  if (!ReadHead(baseName + ".DAT", kDirectoryBytes, dat, datInfo, why)) return std::nullopt;
  if (!ReadHead(baseName + ".CMT", kCommentHead, cmt, cmtInfo, why)) return std::nullopt;
  id.datSize = static_cast<std::uint64_t>(datInfo.st_size);
  id.cmtSize = static_cast<std::uint64_t>(cmtInfo.st_size);
  id.datChanged = ChangeTime(datInfo);
  id.cmtChanged = ChangeTime(cmtInfo);
  id.directorySum = Checksum(AsBytes(cmt), Checksum(AsBytes(dat)));
  return id;
}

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

void NumberIndex::Texts::Add(std::string_view text) {
  if (starts.empty()) starts.push_back(0);
  bytes.append(text);
  bytes.push_back('\0');
  starts.push_back(static_cast<std::uint32_t>(bytes.size()));
}

std::shared_ptr<const NumberIndex> NumberIndex::Build(QueryDatabase& db) {
  auto index = std::make_shared<NumberIndex>();
  CurrentTable& table = db.Table();
  const int start = table.Table();
  const int count = table.TableCountInDatabase();
  for (Texts* texts : {&index->parts_, &index->partShown_, &index->xrefs_, &index->xrefShown_}) {
    texts->starts.assign(1, 0);
  }
  for (int t = 1; t <= count; ++t) {
    Table entry;
    entry.firstPart = static_cast<std::uint32_t>(index->parts_.starts.size() - 1);
    entry.firstXref = static_cast<std::uint32_t>(index->xrefs_.starts.size() - 1);
    const std::string name = query::TableName(db, t);
    entry.nameStart = static_cast<std::uint32_t>(index->names_.size());
    index->names_ += name;
    entry.nameEnd = static_cast<std::uint32_t>(index->names_.size());
    index->tables_.push_back(entry);
    table.BindTable(t);
    db.Cells().ForEachPartNumber(0, [&](int, std::string_view number) {
      // Trimmed as the partial search trims.
      const std::size_t first = number.find_first_not_of(' ');
      const std::string_view trimmed = first == std::string_view::npos
                                           ? std::string_view()
                                           : number.substr(first, number.find_last_not_of(' ') - first + 1);
      index->parts_.Add(trimmed);
      index->partShown_.Add(Trim(Displayed(CountedString(number))));
    });
    db.Cells().ForEachPartNumber(1, [&](int entryNumber, std::string_view number) {
      index->xrefs_.Add(number);
      index->xrefShown_.Add(Trim(Displayed(CountedString(number))));
      index->linked_.push_back(static_cast<std::uint32_t>(table.LinkedRow(entryNumber)));
    });
  }
  if (start >= 1 && start <= count) table.BindTable(start);
  return index;
}

std::string NumberIndex::Serialise(const DataSetIdentity& identity) const {
  std::string body;
  for (const Table& t : tables_) {
    Put32(body, t.firstPart);
    Put32(body, t.firstXref);
    Put32(body, t.nameStart);
    Put32(body, t.nameEnd);
  }
  Put32(body, static_cast<std::uint32_t>(names_.size()));
  body += names_;
  Pad4(body);
  for (const Texts* texts : {&parts_, &partShown_, &xrefs_, &xrefShown_}) {
    for (std::uint32_t s : texts->starts) Put32(body, s);
    Put32(body, static_cast<std::uint32_t>(texts->bytes.size()));
    body += texts->bytes;
    Pad4(body);
  }
  for (std::uint32_t row : linked_) Put32(body, row);

  std::string out(kMagic, sizeof kMagic);
  Put32(out, kVersion);
  Put32(out, static_cast<std::uint32_t>(tables_.size()));
  Put64(out, identity.datSize);
  Put64(out, identity.cmtSize);
  Put64(out, static_cast<std::uint64_t>(identity.datChanged));
  Put64(out, static_cast<std::uint64_t>(identity.cmtChanged));
  Put64(out, identity.directorySum);
  Put32(out, static_cast<std::uint32_t>(parts_.starts.size() - 1));
  Put32(out, static_cast<std::uint32_t>(xrefs_.starts.size() - 1));
  Put64(out, body.size());
  Put64(out, Checksum(AsBytes(body)));
  Put64(out, 0);
  out.resize(kHeaderSize, '\0');
  Set64(out, kHeaderSummed, Checksum(AsBytes(std::string_view(out).substr(0, kHeaderSummed))));
  return out + body;
}

std::shared_ptr<const NumberIndex> NumberIndex::FromBytes(std::span<const std::uint8_t> bytes,
                                                          const DataSetIdentity& expected, std::string& why) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "not an index of part numbers";
    return nullptr;
  }
  const std::uint8_t* h = bytes.data();
  if (Get64(h + kHeaderSummed) != Checksum(bytes.first(kHeaderSummed))) {
    why = "its header is damaged (checksum)";
    return nullptr;
  }
  if (Get32(h + 8) != kVersion) {
    why = "it is of version " + std::to_string(Get32(h + 8)) + ", not " + std::to_string(kVersion);
    return nullptr;
  }
  DataSetIdentity stored;
  stored.datSize = Get64(h + 16);
  stored.cmtSize = Get64(h + 24);
  stored.datChanged = static_cast<std::int64_t>(Get64(h + 32));
  stored.cmtChanged = static_cast<std::int64_t>(Get64(h + 40));
  stored.directorySum = Get64(h + 48);
  if (!(stored == expected)) {
    why = "it was made from other data files (or from these before they changed)";
    return nullptr;
  }
  const std::uint32_t tableCount = Get32(h + 12);
  const std::uint32_t partCount = Get32(h + 56);
  const std::uint32_t xrefCount = Get32(h + 60);
  const std::uint64_t bodySize = Get64(h + 64);
  const std::span<const std::uint8_t> body = bytes.subspan(kHeaderSize);
  if (bodySize != body.size()) {
    why = "it is " + std::to_string(bytes.size()) + " bytes long; its header says " +
          std::to_string(bodySize + kHeaderSize);
    return nullptr;
  }
  if (Get64(h + 72) != Checksum(body)) {
    why = "its contents are damaged (checksum)";
    return nullptr;
  }
  const std::string damaged = "its contents are inconsistent";
  if (tableCount > 255 || partCount > kMaxNumbers || xrefCount > kMaxNumbers) {
    why = damaged + " (counts out of range)";
    return nullptr;
  }
  auto index = std::make_shared<NumberIndex>();
  Reader in(body);
  std::vector<std::uint32_t> fields;
  if (!in.U32s(std::size_t{tableCount} * 4, fields)) {
    why = damaged + " (the table list is cut short)";
    return nullptr;
  }
  std::uint32_t namesSize = 0;
  if (!in.U32(namesSize) || !in.Bytes(namesSize, index->names_)) {
    why = damaged + " (the table names are cut short)";
    return nullptr;
  }
  std::uint32_t lastPart = 0, lastXref = 0;
  for (std::uint32_t t = 0; t < tableCount; ++t) {
    Table entry{fields[4 * t], fields[4 * t + 1], fields[4 * t + 2], fields[4 * t + 3]};
    if (entry.firstPart < lastPart || entry.firstPart > partCount || entry.firstXref < lastXref ||
        entry.firstXref > xrefCount || entry.nameStart > entry.nameEnd || entry.nameEnd > index->names_.size()) {
      why = damaged + " (table " + std::to_string(t + 1) + ")";
      return nullptr;
    }
    lastPart = entry.firstPart;
    lastXref = entry.firstXref;
    index->tables_.push_back(entry);
  }
  const std::uint32_t counts[4] = {partCount, partCount, xrefCount, xrefCount};
  Texts* lists[4] = {&index->parts_, &index->partShown_, &index->xrefs_, &index->xrefShown_};
  for (int k = 0; k < 4; ++k) {
    Texts& texts = *lists[k];
    std::uint32_t size = 0;
    if (!in.U32s(std::size_t{counts[k]} + 1, texts.starts) || !in.U32(size) || !in.Bytes(size, texts.bytes)) {
      why = damaged + " (a list of numbers is cut short)";
      return nullptr;
    }
    // Each text ends in a NUL inside the list, in order.
    bool ok = texts.starts.front() == 0 && texts.starts.back() == texts.bytes.size();
    for (std::size_t i = 0; ok && i + 1 < texts.starts.size(); ++i) {
      ok = texts.starts[i] < texts.starts[i + 1] && texts.bytes[texts.starts[i + 1] - 1] == '\0';
    }
    if (!ok) {
      why = damaged + " (a list of numbers is out of order)";
      return nullptr;
    }
  }
  if (!in.U32s(xrefCount, index->linked_) || !in.AtEnd()) {
    why = damaged + " (the replacement rows)";
    return nullptr;
  }
  return index;
}

std::uint32_t NumberIndex::PartEnd(int t) const {
  return static_cast<std::size_t>(t) < tables_.size() ? tables_[static_cast<std::size_t>(t)].firstPart
                                                      : static_cast<std::uint32_t>(parts_.starts.size() - 1);
}
std::uint32_t NumberIndex::XrefEnd(int t) const {
  return static_cast<std::size_t>(t) < tables_.size() ? tables_[static_cast<std::size_t>(t)].firstXref
                                                      : static_cast<std::uint32_t>(xrefs_.starts.size() - 1);
}

std::string_view NumberIndex::TableName(int t) const {
  if (t < 1 || t > TableCount()) return {};
  const Table& entry = tables_[static_cast<std::size_t>(t) - 1];
  return std::string_view(names_).substr(entry.nameStart, entry.nameEnd - entry.nameStart);
}

int NumberIndex::RowCount(int t) const {
  if (t < 1 || t > TableCount()) return 0;
  return static_cast<int>(PartEnd(t) - tables_[static_cast<std::size_t>(t) - 1].firstPart);
}

int NumberIndex::CrossRefCount(int t) const {
  if (t < 1 || t > TableCount()) return 0;
  return static_cast<int>(XrefEnd(t) - tables_[static_cast<std::size_t>(t) - 1].firstXref);
}

void NumberIndex::Find(const Texts& texts, std::uint32_t first, std::uint32_t end, std::string_view text,
                       std::vector<int>& found) {
  if (text.empty() || first >= end) return;
  if (text.find('\0') != std::string_view::npos) {
    for (std::uint32_t i = first; i < end; ++i) {
      if (texts.At(i).find(text) != std::string_view::npos) found.push_back(static_cast<int>(i - first) + 1);
    }
    return;
  }
  // One scan of the table's numbers back to back: a text without a NUL
  // cannot match across the NUL that ends each number.
  const char* base = texts.bytes.data();
  std::uint32_t from = texts.starts[first];
  const std::uint32_t stop = texts.starts[end];
  while (from < stop) {
    const void* hit = memmem(base + from, stop - from, text.data(), text.size());
    if (hit == nullptr) break;
    const auto at = static_cast<std::uint32_t>(static_cast<const char*>(hit) - base);
    const auto next = std::upper_bound(texts.starts.begin() + first, texts.starts.begin() + end + 1, at);
    const auto i = static_cast<std::uint32_t>(next - texts.starts.begin()) - 1;
    found.push_back(static_cast<int>(i - first) + 1);
    from = texts.starts[i + 1];
  }
}

void NumberIndex::FindInParts(int t, std::string_view text, std::vector<int>& rows) const {
  if (t < 1 || t > TableCount()) return;
  Find(parts_, tables_[static_cast<std::size_t>(t) - 1].firstPart, PartEnd(t), text, rows);
}

void NumberIndex::FindInCrossRefs(int t, std::string_view text, std::vector<int>& entries) const {
  if (t < 1 || t > TableCount()) return;
  Find(xrefs_, tables_[static_cast<std::size_t>(t) - 1].firstXref, XrefEnd(t), text, entries);
}

std::string_view NumberIndex::PartNumber(int t, int row) const {
  if (row < 1 || row > RowCount(t)) return {};
  return partShown_.At(tables_[static_cast<std::size_t>(t) - 1].firstPart + static_cast<std::uint32_t>(row) - 1);
}

std::string_view NumberIndex::CompetitorNumber(int t, int entry) const {
  if (entry < 1 || entry > CrossRefCount(t)) return {};
  return xrefShown_.At(tables_[static_cast<std::size_t>(t) - 1].firstXref + static_cast<std::uint32_t>(entry) - 1);
}

int NumberIndex::LinkedRow(int t, int entry) const {
  if (entry < 1 || entry > CrossRefCount(t)) return 0;
  return static_cast<int>(linked_[tables_[static_cast<std::size_t>(t) - 1].firstXref + static_cast<std::uint32_t>(entry) - 1]);
}

std::string IndexCacheDirectory() {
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
std::shared_ptr<const NumberIndex> ReadStored(const std::string& path, const DataSetIdentity& identity, int tables,
                                              std::vector<std::string>& notes) {
  const std::optional<std::string> bytes = ReadWhole(path);
  if (!bytes) return nullptr;
  std::string why;
  std::shared_ptr<const NumberIndex> index = NumberIndex::FromBytes(AsBytes(*bytes), identity, why);
  if (index && index->TableCount() != tables) {
    why = "it lists " + std::to_string(index->TableCount()) + " tables, the data " + std::to_string(tables);
    index = nullptr;
  }
  if (!index) notes.push_back(path + ": " + why + "; not used");
  return index;
}

}  // namespace

std::shared_ptr<const NumberIndex> OpenNumberIndex(QueryDatabase& db, const std::string& baseName,
                                                   std::vector<std::string>& notes) {
  std::string why;
  const std::optional<DataSetIdentity> identity = DataSetIdentity::Of(baseName, why);
  int tables = 0;
  if (!db.Run([&] { tables = db.Table().TableCountInDatabase(); })) return nullptr;
  if (identity) {
    if (auto beside = ReadStored(baseName + ".IDX", *identity, tables, notes)) return beside;
  }
  const std::string directory = IndexCacheDirectory();
  const std::string cached = directory.empty() || !identity ? std::string() : directory + "/" + identity->Key() + ".idx";
  if (!cached.empty()) {
    if (auto stored = ReadStored(cached, *identity, tables, notes)) return stored;
  }
  std::shared_ptr<const NumberIndex> built;
  if (!db.Run([&] { built = NumberIndex::Build(db); })) return nullptr;
  if (!cached.empty()) {
    // The cache is a convenience: when it cannot be written the index
    // serves from memory for this run.
    const std::size_t slash = directory.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdir(directory.substr(0, slash).c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    std::string ignored;
    WriteFileWhole(cached, built->Serialise(*identity), ignored);
  }
  return built;
}

}  // namespace orvelt::query
