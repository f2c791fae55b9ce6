/*
 * Turns a zipped spreadsheet held in memory, .xlsx or .ods, into CSV, one sheet per call. Open
 * must succeed first: it opens the archive over bytes_, then notes the sheet names and, for .xlsx,
 * the shared strings that cells refer to by number. SheetToCsv then goes by kind_: an .xlsx sheet
 * streams from Archive::Read through SliceReader to CsvRows, and is read again when it has merged
 * ranges, while an .ods sheet is parsed whole from the kept content. Size and count limits bound
 * both paths, and a failure leaves its reason in problem_.
 */
#include "query/bom_workbook.h"

#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string_view>

#include "dbbuild/csv.h"
#include "platform/loaded_library.h"

namespace orvelt::query {

namespace {

// The archive library (and the compression and crypto libraries it brings)
// is loaded only when a workbook is read, so that it costs nothing at the
// start of every other command. Its header gives the types.
struct ZipLibrary {
  // The types come from libzip's own declarations, so a call through a pointer is checked like a
  // direct call. All are null until Zip() fills them.
  decltype(&zip_source_buffer_create) sourceBuffer = nullptr;
  decltype(&zip_source_free) sourceFree = nullptr;
  decltype(&zip_open_from_source) openFromSource = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_get_num_entries) entries = nullptr;
  decltype(&zip_name_locate) locate = nullptr;
  decltype(&zip_stat_index) stat = nullptr;
  decltype(&zip_fopen_index) open = nullptr;
  decltype(&zip_fread) read = nullptr;
  decltype(&zip_fclose) close = nullptr;
  decltype(&zip_error_init) errorInit = nullptr;
  decltype(&zip_error_fini) errorFini = nullptr;
  decltype(&zip_error_strerror) errorText = nullptr;
  // Not empty when the library could not be loaded; Open tests it before calling through any of
  // the pointers.
  std::string problem;
};

// The static is filled on the first call and kept until the process ends, so a failed load is kept
// as well and later calls report the same problem.
const ZipLibrary& Zip() {
  static const ZipLibrary library = LoadFunctions<ZipLibrary>(
      "libzip.so.4", "archive library", [](LoadedLibrary& l, ZipLibrary& f) {
        l.Find(f.sourceBuffer, "zip_source_buffer_create");
        l.Find(f.sourceFree, "zip_source_free");
        l.Find(f.openFromSource, "zip_open_from_source");
        l.Find(f.discard, "zip_discard");
        l.Find(f.entries, "zip_get_num_entries");
        l.Find(f.locate, "zip_name_locate");
        l.Find(f.stat, "zip_stat_index");
        l.Find(f.open, "zip_fopen_index");
        l.Find(f.read, "zip_fread");
        l.Find(f.close, "zip_fclose");
        l.Find(f.errorInit, "zip_error_init");
        l.Find(f.errorFini, "zip_error_fini");
        l.Find(f.errorText, "zip_error_strerror");
      });
  return library;
}

// Rounds down to whole units of 1,048,576 bytes: 1,572,864 gives "1 MB".
std::string Megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Prefixes are dropped because a producer may choose its own: "x:sheet" and "sheet" both give
// "sheet". The result points into name and lives no longer than it.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// LocalName(name) == local, for the many cells of a sheet: most names have
// no prefix and are told apart without measuring them.
bool NameIs(const char* name, std::string_view local) {
  // Reading name[local.size()] is within bounds: strncmp has just matched that many characters, so
  // the terminator comes no earlier than there.
  if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0')
    return true;
  const char* colon = std::strchr(name, ':');
  return colon != nullptr && std::string_view(colon + 1) == local;
}

// The first child element of that name. Without one it gives a null node, on which pugixml's calls
// return null or empty results, so calls can be nested without a test between them.
pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && NameIs(c.name(), local)) return c;
  }
  return {};
}

// A missing attribute gives "" and not a null pointer, so callers can pass the result straight to
// strtoul or atoi or make a string of it. "id" also finds "r:id", but not "sheetId".
const char* Attribute(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (NameIs(a.name(), local)) return a.value();
  }
  return "";
}

// The text of an element and every element below it, as a cell shows it.
void AppendText(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += c.value();
    } else if (c.type() == pugi::node_element) {
      const std::string_view local = LocalName(c.name());
      if (local == "rPh" || local == "phoneticPr") continue;  // reading aids, not the cell's text
      // An .ods file stores a run of spaces as one element with a count. A missing or bad count
      // becomes 1, and the upper bound of 64 keeps a huge count from filling memory.
      if (local == "s") {
        const int n = std::atoi(Attribute(c, "c"));
        out.append(static_cast<std::size_t>(n < 1 ? 1 : n > 64 ? 64 : n), ' ');
        continue;
      }
      if (local == "tab") {
        out += ' ';
        continue;
      }
      if (local == "line-break") {
        out += '\n';
        continue;
      }
      // Paragraphs of one cell are parted by a line break; the first gets none, as out is still
      // empty then.
      if (local == "p" && !out.empty()) out += '\n';
      AppendText(c, out);
    }
  }
}

// A stored number as a person sees it in the cell: 7805, not 7805.0 or
// 7805.0000000001.
std::string NumberText(std::string_view stored) {
  double value = 0;
  const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  // What is not a finite number from its first to its last character, an empty value included, is
  // returned as stored.
  if (ec != std::errc() || end != stored.data() + stored.size() || !std::isfinite(value))
    return std::string(stored);
  // Whole numbers are written digit by digit, so "1E3" becomes 1000. Below 1e15 a double holds
  // each whole number exactly and the cast to long long cannot overflow.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    char text[32];
    const auto done = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
    return std::string(text, done.ptr);
  }
  char text[40];
  // Fifteen significant digits hide the noise of binary fractions: 1.1400000000000001 becomes
  // 1.14.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// "AB12" -> column 27 (from 0: 27), row 12; false on anything else.
bool CellReference(std::string_view ref, std::size_t& column, std::size_t& row) {
  std::size_t i = 0, c = 0;
  // Letters are digits from 1 to 26: for "AB", 1 * 26 + 2 = 28, which is column 27 from 0. At most
  // four are taken, so c stays small; a fifth letter makes the row number below fail to parse.
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4)
    c = c * 26 + static_cast<std::size_t>(ref[i++] - 'A' + 1);
  if (i == 0 || c == 0) return false;
  std::size_t r = 0;
  const auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (ec != std::errc() || end != ref.data() + ref.size() || r == 0) return false;
  // The outputs are set only on success, so a caller's defaults survive a bad reference.
  column = c - 1;
  row = r;
  return true;
}

// A merged range, both ends included, with rows from 1 and columns from 0: B2:C4 is row0 2, col0
// 1, row1 4, col1 2. The value is that of its top-left cell; an .xlsx range gets it when its first
// row is read, an .ods range when it is made.
struct Merge {
  std::size_t row0, col0, row1, col1;
  std::string value;
};

// Rows of CSV, written as they come; a gap in the sheet's row numbers
// becomes blank lines, so that a line is the sheet's row.
class CsvRows {
 public:
  explicit CsvRows(std::FILE* out) : out_(out) {}
  // Writes cells as line number of the file, and cuts trailing empty cells from the caller's own
  // vector. False means the write failed, with errno as the C library left it.
  bool Row(std::size_t number, std::vector<std::string>& cells) {
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    // Lines can't be written backwards, so a number already passed becomes the next free line.
    if (number <= written_) number = written_ + 1;
    for (; written_ + 1 < number; ++written_) {
      if (std::fputs("\r\n", out_) == EOF) return false;
    }
    line_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line_ += ',';
      dbbuild::AppendCsvField(line_, cells[i]);
    }
    line_ += "\r\n";
    // The widest row so far, counted after the trailing empty cells were cut.
    width_ = std::max(width_, cells.size());
    ++written_;
    return std::fwrite(line_.data(), 1, line_.size(), out_) == line_.size();
  }
  std::size_t Width() const { return width_; }
  std::size_t Written() const { return written_; }

 private:
  std::FILE* out_;
  std::size_t written_ = 0;
  std::size_t width_ = 0;
  std::string line_;
};

// 1,048,576 rows.
constexpr std::size_t kMaxRows = 1u << 20;    // a sheet's rows, as the file format allows
// It is also the largest size taken for the workbook and relationship parts, which are read whole.
constexpr std::size_t kMaxSlice = 16u << 20;  // XML held at once while a sheet is read

}  // namespace

// Tests for the header of a zip's first entry, so an archive without entries, which starts with
// other bytes, is refused. The size is compared first, so a shorter buffer is not read past its
// end.
bool LooksLikeZip(const unsigned char* b, std::size_t size) {
  return size >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4;
}

// Owns the open archive and enforces the size limits on what is read from it. The bytes beneath it
// are not copied, so Workbook must keep them in place for as long as this object lives.
class Workbook::Archive {
 public:
  Archive(const ZipLibrary& z, zip_t* archive) : z_(z), archive_(archive) {}
  // Discard closes the archive without writing anything back, and frees the source it was opened
  // from.
  ~Archive() { z_.discard(archive_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool Has(const std::string& name) { return z_.locate(archive_, name.c_str(), 0) >= 0; }

  // The entry's bytes, a piece at a time, with the limits enforced.
  bool Read(const std::string& name, const std::function<bool(std::string_view)>& take,
            std::string& problem) {
    const zip_int64_t index = z_.locate(archive_, name.c_str(), 0);
    if (index < 0) {
      problem = "the workbook lacks its part " + name;
      return false;
    }
    zip_stat_t st;
    std::memset(&st, 0, sizeof st);
    // The size the archive declares allows an early refusal, but it may be absent or false, so the
    // bytes are counted again below as they inflate.
    if (z_.stat(archive_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) != 0 && st.size > kMaxWorkbookEntryBytes) {
      problem = name + " inflates to more than " + Megabytes(kMaxWorkbookEntryBytes) + " (limit)";
      return false;
    }
    zip_file_t* file = z_.open(archive_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
      problem = "cannot read " + name + " in the workbook (damaged, or encrypted)";
      return false;
    }
    std::string chunk(1 << 16, '\0');
    std::size_t entry = 0;
    bool ok = true;
    // Each way out of the loop is a break and not a return, so that the entry is closed below. An
    // error can come after earlier pieces have already gone to take, so a caller must drop what it
    // built when this returns false.
    for (;;) {
      const zip_int64_t got = z_.read(file, chunk.data(), chunk.size());
      if (got < 0) {
        problem = "cannot read " + name + " in the workbook: it is damaged";
        ok = false;
        break;
      }
      if (got == 0) break;
      entry += static_cast<std::size_t>(got);
      inflated_ += static_cast<std::size_t>(got);
      if (entry > kMaxWorkbookEntryBytes) {
        problem = name + " inflates to more than " + Megabytes(kMaxWorkbookEntryBytes) + " (limit)";
        ok = false;
        break;
      }
      // This total runs over all entries read so far, so many entries that are each within their
      // own limit can still be refused together.
      if (inflated_ > kMaxWorkbookInflated) {
        problem =
            "the workbook inflates to more than " + Megabytes(kMaxWorkbookInflated) + " (limit)";
        ok = false;
        break;
      }
      // The piece is a view of chunk, overwritten by the next read, so take must copy what it
      // wants to keep. When take stops the reading, giving the reason is its own task.
      if (!take(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
        ok = false;
        break;
      }
    }
    z_.close(file);
    return ok;
  }

  // Collects an entry in out, testing the limit before each piece is added, so out does not grow
  // past it. After a failure out may hold the first part of the entry.
  bool ReadWhole(const std::string& name, std::string& out, std::size_t limit,
                 std::string& problem) {
    out.clear();
    return Read(
        name,
        [&](std::string_view piece) {
          if (out.size() + piece.size() > limit) {
            problem = name + " is larger than " + Megabytes(limit) + " (limit)";
            return false;
          }
          out.append(piece);
          return true;
        },
        problem);
  }

 private:
  const ZipLibrary& z_;
  zip_t* archive_;
  // Not set back between reads, so a sheet that is read twice counts twice.
  std::size_t inflated_ = 0;
};

namespace {

// Workbooks never declare a document type; one that does may carry
// entities meant to expand without end.
bool DeclaresDoctype(std::string_view xml) {
  // A document type has to stand before the root element, so the start of the text is enough and a
  // large part is not searched to its end.
  const std::string_view head = xml.substr(0, std::min<std::size_t>(xml.size(), 4096));
  return head.find("<!DOCTYPE") != std::string_view::npos ||
         head.find("<!ENTITY") != std::string_view::npos;
}

// Attribute values keep their tabs and line breaks; the parser's default would turn them into
// spaces.
constexpr unsigned kParse = pugi::parse_default & ~pugi::parse_wconv_attribute;

// An XML part read a slice of elements at a time: everything inside the
// container element, cut after the last whole item, parsed on its own.
class SliceReader {
 public:
  // The names are given without prefix; Drain finds the prefix the file uses. each gets every
  // element of a slice, so it has to check the name itself, and it returns false to stop the
  // reading.
  SliceReader(std::string container, std::string item, std::function<bool(pugi::xml_node)> each)
      : container_(std::move(container)), item_(std::move(item)), each_(std::move(each)) {}

  // Takes the next piece, which may end in the middle of a tag or a character; Drain parses what
  // is complete and the rest waits in buffer_.
  bool Feed(std::string_view piece, std::string& problem) {
    if (!checkedHead_) {
      // Collects the first 4096 bytes over as many pieces as it takes: with 3000 held, 1096 more
      // are added. The test waits until they are all there or a document type shows up sooner.
      head_.append(piece.substr(
          0,
          std::min<std::size_t>(piece.size(), 4096 - std::min<std::size_t>(head_.size(), 4096))));
      if (head_.size() >= 4096 || head_.find("<!DOCTYPE") != std::string::npos) {
        checkedHead_ = true;
        if (DeclaresDoctype(head_)) {
          problem = "the workbook's XML declares a document type (entities); workbooks never do";
          return false;
        }
      }
    }
    if (done_) return true;
    buffer_.append(piece);
    return Drain(false, problem);
  }

  // Must be called after the last piece: it tests the head of a part shorter than 4096 bytes, and
  // notices a container that was opened but not closed.
  bool End(std::string& problem) {
    if (!checkedHead_ && DeclaresDoctype(head_)) {
      problem = "the workbook's XML declares a document type (entities); workbooks never do";
      return false;
    }
    return done_ || Drain(true, problem);
  }
  // Attributes of the root element's children seen before the container,
  // and the text after it (merged cells come after a sheet's rows).
  const std::string& After() const { return after_; }

 private:
  // Finds the container's start tag, then hands every whole item in buffer_ to Parse and keeps the
  // remainder. With end set no more text will come, so an open container is an error and not a
  // reason to wait.
  bool Drain(bool end, std::string& problem) {
    if (!inside_) {
      // The container's start tag, with any namespace prefix.
      bool found = false;
      for (std::size_t at = buffer_.find(container_); at != std::string::npos;
           at = buffer_.find(container_, at + 1)) {
        std::size_t lt = std::string::npos;
        if (at > 0 && buffer_[at - 1] == '<') {
          lt = at - 1;
        } else if (at > 0 && buffer_[at - 1] == ':') {
          // For "<x:sheetData", at stands on the "s" and lt on the "<". Only letters and digits
          // may lie between "<" and ":", and at most 32 characters back, so that a colon in other
          // text is not taken for a prefix.
          lt = buffer_.rfind('<', at - 1);
          if (lt == std::string::npos || at - lt > 32) continue;
          bool word = true;
          for (std::size_t k = lt + 1; k + 1 < at; ++k)
            word = word && std::isalnum(static_cast<unsigned char>(buffer_[k]));
          if (!word) continue;
        } else {
          continue;
        }
        const std::size_t after = at + container_.size();
        if (after >= buffer_.size()) break;  // the rest of the tag comes next
        // The name must end here, or a longer name that starts the same way would match.
        if (std::string_view(" >/\t\r\n").find(buffer_[after]) == std::string_view::npos) continue;
        const std::size_t gt = buffer_.find('>', after);
        if (gt == std::string::npos) break;
        // The prefix keeps its colon: "x:" gives the end tags "</x:sheetData>" and "</x:row>", and
        // no prefix gives "</sheetData>".
        prefix_ = buffer_.substr(lt + 1, at - lt - 1);
        inside_ = found = true;
        const bool empty = buffer_[gt - 1] == '/';
        // A container closed in its own tag, such as <sheetData/>, has no end tag to wait for.
        if (empty) {
          after_ = buffer_.substr(gt + 1);
          done_ = true;
          return true;
        }
        buffer_.erase(0, gt + 1);
        closeContainer_ = "</" + prefix_ + container_ + ">";
        closeItem_ = "</" + prefix_ + item_ + ">";
        break;
      }
      if (!found) {
        if (buffer_.size() > kMaxSlice) return TooBig(problem);
        // A part without the container counts as one without items, not as an error.
        if (end) done_ = true;
        return true;
      }
    }
    const std::size_t close = buffer_.find(closeContainer_);
    if (close != std::string::npos) {
      after_ = buffer_.substr(close + closeContainer_.size());
      // What is left before the end tag holds the last items, among them any written as <row/>,
      // which have no end tag of their own.
      buffer_.resize(close);
      done_ = true;
      const bool parsed = Parse(buffer_, problem);
      buffer_.clear();
      return parsed;
    }
    const std::size_t last = buffer_.rfind(closeItem_);
    if (last == std::string::npos) {
      if (buffer_.size() > kMaxSlice) return TooBig(problem);
      if (end) {
        problem = "the workbook's XML ends early (damaged)";
        return false;
      }
      return true;
    }
    if (end) {
      problem = "the workbook's XML ends early (damaged)";
      return false;
    }
    // Cutting after the last end tag of an item keeps the slice balanced. An item that has only
    // begun stays in buffer_ for the next piece.
    const bool parsed =
        Parse(std::string_view(buffer_).substr(0, last + closeItem_.size()), problem);
    buffer_.erase(0, last + closeItem_.size());
    return parsed;
  }

  bool Parse(std::string_view slice, std::string& problem) {
    // Parsed in place, in a buffer kept from slice to slice.
    std::string& xml = xml_;
    // A slice has many top elements, and a document needs one root, so it gets a made-up one. The
    // parser does not resolve namespaces, so prefixes declared outside the slice do no harm.
    xml.assign("<slice>");
    xml.append(slice);
    xml.append("</slice>");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(xml.data(), xml.size(), kParse, pugi::encoding_utf8);
    if (!parsed) {
      problem = std::string("the workbook's XML is not well formed (") + parsed.description() + ")";
      return false;
    }
    for (pugi::xml_node n = doc.first_child().first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_element && !each_(n)) {
        // A reason already in problem is kept; otherwise failure_ explains why each_ stopped.
        if (problem.empty()) problem = failure_;
        return false;
      }
    }
    return true;
  }

  bool TooBig(std::string& problem) {
    problem =
        "an element of the workbook's XML is larger than " + Megabytes(kMaxSlice) + " (limit)";
    return false;
  }

 public:
  // Set by the user of the reader: beforehand for the shared strings, and just before returning
  // false for the rows.
  std::string failure_;

 private:
  std::string container_, item_;
  std::function<bool(pugi::xml_node)> each_;
  std::string buffer_, head_, after_, prefix_, closeContainer_, closeItem_, xml_;
  // inside_: the start tag has been found and cut off. done_: the container has ended, or there
  // was none, and later pieces are dropped. checkedHead_: the test for a document type has been
  // made.
  bool inside_ = false, done_ = false, checkedHead_ = false;
};

// Parses in place: the parser changes xml and doc points into it, so xml must outlive doc and stay
// untouched while doc is in use.
bool ParseWhole(std::string& xml, pugi::xml_document& doc, std::string& problem) {
  if (DeclaresDoctype(xml)) {
    problem = "the workbook's XML declares a document type (entities); workbooks never do";
    return false;
  }
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(xml.data(), xml.size(), kParse, pugi::encoding_utf8);
  if (!parsed) {
    problem = std::string("the workbook's XML is not well formed (") + parsed.description() + ")";
    return false;
  }
  return true;
}

}  // namespace

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

// Returns false so that a caller can write return Fail(...) in one step.
bool Workbook::Fail(const std::string& problem) {
  problem_ = problem;
  return false;
}

bool Workbook::Open(std::string bytes) {
  bytes_ = std::move(bytes);
  if (bytes_.size() > kMaxWorkbookBytes)
    return Fail("a workbook larger than " + Megabytes(kMaxWorkbookBytes) + " (limit)");
  const ZipLibrary& z = Zip();
  if (!z.problem.empty()) return Fail(z.problem);
  zip_error_t error;
  z.errorInit(&error);
  // The 0 tells libzip not to free the buffer. It reads from bytes_ itself, so bytes_ must not
  // change or move while the archive is open.
  zip_source_t* source = z.sourceBuffer(bytes_.data(), bytes_.size(), 0, &error);
  zip_t* archive = source != nullptr ? z.openFromSource(source, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    // The text belongs to error, so it is copied before errorFini releases it. The source is freed
    // here because an archive takes it over only when opening succeeds.
    const std::string why = z.errorText(&error);
    if (source != nullptr) z.sourceFree(source);
    z.errorFini(&error);
    return Fail("not a readable workbook (" + why + ")");
  }
  z.errorFini(&error);
  archive_ = std::make_unique<Archive>(z, archive);
  const zip_int64_t entries = z.entries(archive, 0);
  // A negative count is tested first, as the cast would make it a huge number.
  if (entries < 0 || static_cast<std::size_t>(entries) > kMaxWorkbookEntries) {
    return Fail("a workbook of more than " + std::to_string(kMaxWorkbookEntries) +
                " parts (limit)");
  }
  if (archive_->Has("xl/workbook.xml")) return OpenXlsx();
  if (archive_->Has("content.xml")) return OpenOds();
  return Fail("a zip archive but neither an .xlsx nor an .ods workbook");
}

bool Workbook::OpenXlsx() {
  kind_ = "xlsx";
  std::string xml;
  pugi::xml_document doc;
  if (!archive_->ReadWhole("xl/workbook.xml", xml, kMaxSlice, problem_) ||
      !ParseWhole(xml, doc, problem_))
    return false;
  std::map<std::string, std::string> targets;
  std::string rels;
  pugi::xml_document relsDoc;
  if (archive_->Has("xl/_rels/workbook.xml.rels")) {
    if (!archive_->ReadWhole("xl/_rels/workbook.xml.rels", rels, kMaxSlice, problem_) ||
        !ParseWhole(rels, relsDoc, problem_)) {
      return false;
    }
    for (pugi::xml_node r = relsDoc.document_element().first_child(); r; r = r.next_sibling()) {
      std::string target = Attribute(r, "Target");
      // A target with a leading slash counts from the archive's root, any other from xl/:
      // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" name the same entry.
      if (target.rfind('/', 0) == 0)
        target = target.substr(1);
      else
        target = "xl/" + target;
      targets[Attribute(r, "Id")] = target;
    }
  }
  const pugi::xml_node sheets = Child(doc.document_element(), "sheets");
  std::size_t n = 0;
  for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
    if (s.type() != pugi::node_element || LocalName(s.name()) != "sheet") continue;
    ++n;
    const auto it = targets.find(Attribute(s, "id"));
    sheets_.push_back(Attribute(s, "name"));
    // sheets_ and sheetEntries_ run in step, one index for both. A sheet whose relationship is not
    // found is looked for under its position, the second as xl/worksheets/sheet2.xml.
    sheetEntries_.push_back(
        it != targets.end() ? it->second : "xl/worksheets/sheet" + std::to_string(n) + ".xml");
  }
  if (sheets_.empty()) return Fail("a workbook without sheets");

  // The shared strings, a slice at a time.
  if (archive_->Has("xl/sharedStrings.xml")) {
    std::size_t bytes = 0;
    SliceReader reader("sst", "si", [&](pugi::xml_node si) {
      if (LocalName(si.name()) != "si") return true;
      std::string text;
      AppendText(si, text);
      bytes += text.size();
      if (sharedEnds_.size() >= kMaxSharedStrings || bytes > kMaxSharedStringBytes) return false;
      sharedText_ += text;
      // All strings stand end to end in sharedText_, with only their ends kept: "ab", "" and "cde"
      // give the ends 2, 2 and 5. An empty string must be added too, since cells refer to strings
      // by position.
      sharedEnds_.push_back(static_cast<std::uint32_t>(sharedText_.size()));
      return true;
    });
    reader.failure_ = "more than " + std::to_string(kMaxSharedStrings) + " shared strings or " +
                      Megabytes(kMaxSharedStringBytes) + " of them (limit)";
    if (!archive_->Read(
            "xl/sharedStrings.xml", [&](std::string_view p) { return reader.Feed(p, problem_); },
            problem_) ||
        !reader.End(problem_)) {
      return false;
    }
  }
  return true;
}

bool Workbook::OpenOds() {
  kind_ = "ods";
  constexpr std::size_t kMaxOdsContent = 64u << 20;
  // The whole content is kept, because all sheets of an .ods file are in this one entry.
  if (!archive_->ReadWhole("content.xml", odsContent_, kMaxOdsContent, problem_)) return false;
  // Names only here; the cells are read when a sheet is asked for.
  std::size_t at = 0;
  // The space after the name keeps table:table-row and the like from matching.
  while ((at = odsContent_.find("<table:table ", at)) != std::string::npos) {
    const std::size_t gt = odsContent_.find('>', at);
    if (gt == std::string::npos) break;
    const std::string tag = odsContent_.substr(at, gt - at + 1);
    const std::size_t name = tag.find("table:name=\"");
    // The 12 is the length of table:name=" with its quote, so the text runs from there to the
    // closing quote.
    std::string text = name == std::string::npos
                           ? ""
                           : tag.substr(name + 12, tag.find('"', name + 12) - name - 12);
    // The name is attribute text: its entities are undone by parsing it.
    pugi::xml_document d;
    // A name stored as Q&amp;A comes out as Q&A. If the parsing fails, the name stays as it was
    // stored.
    std::string wrapped = "<n v=\"" + text + "\"/>";
    if (d.load_buffer_inplace(wrapped.data(), wrapped.size(), kParse))
      text = d.first_child().attribute("v").value();
    sheets_.push_back(text);
    at = gt;
  }
  if (DeclaresDoctype(odsContent_))
    return Fail("the workbook's XML declares a document type (entities); workbooks never do");
  if (sheets_.empty()) return Fail("a workbook without sheets");
  return true;
}

// Writes sheet i, counted from 0, to out at its current position, and sets width to the widest
// row's cell count. When it returns false, out may already hold some rows.
bool Workbook::SheetToCsv(std::size_t i, std::FILE* out, std::size_t& width,
                          std::vector<std::string>& warnings) {
  if (i >= sheets_.size()) return Fail("no sheet " + std::to_string(i + 1));
  return kind_ == "xlsx" ? XlsxSheet(i, out, width, warnings) : OdsSheet(i, out, width, warnings);
}

bool Workbook::XlsxSheet(std::size_t i, std::FILE* out, std::size_t& width,
                         std::vector<std::string>& warnings) {
  const std::string& entry = sheetEntries_[i];
  // Merged ranges stand after the rows. They are looked for in the same
  // bytes as the rows; only a sheet that has some is read a second time,
  // with them, over what the first pass wrote.
  std::vector<Merge> merges, found;
  std::string tail;
  // Collects merged ranges in found from the raw bytes, before the same piece goes to the row
  // reader. It looks at text and not at parsed XML, since SliceReader parses only what is inside
  // sheetData.
  auto scan = [&](std::string_view piece) {
    // Most pieces hold no merged range: then only their last bytes are kept,
    // the seam with the next piece.
    constexpr std::string_view kTag = "mergeCell";
    if (piece.size() > 256 && piece.find(kTag) == std::string_view::npos &&
        tail.find(kTag) == std::string::npos) {
      // The first bytes of the piece are added for a moment, to see whether the tag's name is
      // split between two pieces. If it is, they are taken off again below and the whole piece is
      // added instead.
      tail.append(piece.substr(0, kTag.size()));
      if (tail.find(kTag) == std::string::npos) {
        tail.assign(piece.substr(piece.size() - 256));
        return true;
      }
      tail.resize(tail.size() - kTag.size());
    }
    tail.append(piece);
    std::size_t at = 0;
    for (;;) {
      // The space in the search text keeps the enclosing mergeCells element from matching.
      const std::size_t m = tail.find("mergeCell ", at);
      if (m == std::string::npos) break;
      const std::size_t end = tail.find('>', m);
      if (end == std::string::npos) break;
      const std::size_t ref = tail.find("ref=\"", m);
      if (ref != std::string::npos && ref < end) {
        const std::string range = tail.substr(ref + 5, tail.find('"', ref + 5) - ref - 5);
        const std::size_t colon = range.find(':');
        Merge g{};
        if (colon != std::string::npos && CellReference(range.substr(0, colon), g.col0, g.row0) &&
            CellReference(range.substr(colon + 1), g.col1, g.row1) && g.row0 <= g.row1 &&
            g.col0 <= g.col1 && found.size() < 10000) {
          found.push_back(g);
        }
      }
      at = end;
    }
    // Keep only what may be the start of a tag cut in two.
    tail.erase(0, std::max(at, tail.size() > 256 ? tail.size() - 256 : 0));
    return true;
  };

  // The rows start at this position, and the second pass comes back to it. A stream without
  // positions, such as a pipe, is refused here.
  const long start = std::ftell(out);
  if (start < 0)
    return Fail(std::string("cannot keep the sheet in a temporary file: ") + std::strerror(errno));
  CsvRows rows(out);
  std::vector<std::string> cells;
  bool wide = false;
  std::size_t lastRow = 0;
  SliceReader* current = nullptr;  // the reader whose rows these are
  // Turns one row element into one CSV line. Both passes use it: in the first, merges is still
  // empty, so the cells are written as they are stored.
  const std::function<bool(pugi::xml_node)> each = [&](pugi::xml_node row) {
    if (!NameIs(row.name(), "row")) return true;
    std::size_t number = static_cast<std::size_t>(std::strtoul(Attribute(row, "r"), nullptr, 10));
    if (number == 0) number = lastRow + 1;
    // Rows must rise strictly, so a repeated number is refused too: the CSV is written forwards
    // only. A row without a number has just been given the one after the last.
    if (number > kMaxRows || number <= lastRow) {
      current->failure_ =
          "row numbers out of order or past " + std::to_string(kMaxRows) + " (damaged)";
      return false;
    }
    lastRow = number;
    cells.clear();
    std::size_t next = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || !NameIs(c.name(), "c")) continue;
      std::size_t column = next, r = 0;
      const char* ref = Attribute(c, "r");
      // A cell with a missing or unreadable reference follows the one before it: after B5, column
      // 1, it goes to column 2.
      if (*ref != '\0' && !CellReference(ref, column, r)) column = next;
      next = column + 1;
      const std::string_view type = Attribute(c, "t");
      std::string text;
      if (type == "inlineStr") {
        AppendText(Child(c, "is"), text);
      } else {
        const pugi::xml_node v = Child(c, "v");
        const char* storedText = v.text().get();
        const std::string_view stored = storedText;
        if (type == "s") {
          const std::size_t k = static_cast<std::size_t>(std::strtoul(storedText, nullptr, 10));
          // An index past the last shared string leaves the cell empty. With the ends 2, 2 and 5,
          // index 2 takes 3 characters from position 2.
          if (k < sharedEnds_.size()) {
            const std::size_t from = k == 0 ? 0 : sharedEnds_[k - 1];
            text.assign(sharedText_, from, sharedEnds_[k] - from);
          }
        } else if (type == "b") {
          text = stored == "1" ? "TRUE" : "FALSE";
        } else if (type == "str" || type == "e") {
          text = stored;
        } else {
          text = NumberText(stored);
        }
      }
      if (text.empty()) continue;
      // Such a cell is dropped and the sheet is still read; one warning at the end covers them
      // all.
      if (column >= kMaxWorkbookColumns) {
        wide = true;
        continue;
      }
      if (cells.size() <= column) cells.resize(column + 1);
      cells[column] = std::move(text);
    }
    // A merged range shows its top-left value in each of its cells.
    for (Merge& g : merges) {
      if (number < g.row0 || number > g.row1) continue;
      // The value is taken on the range's first row and kept for the rows below. If that row is
      // not in the sheet, the value stays empty and the range changes nothing.
      if (number == g.row0) g.value = g.col0 < cells.size() ? cells[g.col0] : "";
      if (g.value.empty()) continue;
      const std::size_t last = std::min(g.col1, kMaxWorkbookColumns - 1);
      if (cells.size() <= last) cells.resize(last + 1);
      for (std::size_t col = g.col0; col <= last; ++col) cells[col] = g.value;
    }
    if (!rows.Row(number, cells)) {
      current->failure_ =
          std::string("cannot keep the sheet in a temporary file: ") + std::strerror(errno);
      return false;
    }
    return true;
  };
  SliceReader reader("sheetData", "row", each);
  current = &reader;
  // Scan and reader see the same pieces, so a sheet without merged ranges is inflated just once.
  if (!archive_->Read(
          entry, [&](std::string_view p) { return scan(p) && reader.Feed(p, problem_); },
          problem_) ||
      !reader.End(problem_)) {
    return false;
  }
  if (!found.empty()) {
    merges = std::move(found);
    // The order matters: buffered rows must reach the file before it is cut, or they would be
    // written after the cut, and cutting does not move the position, so it is set back as well.
    if (std::fflush(out) != 0 || ftruncate(fileno(out), start) != 0 ||
        std::fseek(out, start, SEEK_SET) != 0) {
      return Fail(std::string("cannot keep the sheet in a temporary file: ") +
                  std::strerror(errno));
    }
    // Line count and width start again with the file, as do wide and lastRow below; otherwise the
    // first row would be refused as out of order.
    rows = CsvRows(out);
    wide = false;
    lastRow = 0;
    SliceReader again("sheetData", "row", each);
    current = &again;
    if (!archive_->Read(
            entry, [&](std::string_view p) { return again.Feed(p, problem_); }, problem_) ||
        !again.End(problem_)) {
      return false;
    }
  }
  if (wide)
    warnings.push_back("cells past column " + std::to_string(kMaxWorkbookColumns) +
                       " were left out");
  width = rows.Width();
  return std::fflush(out) == 0 ||
         Fail(std::string("cannot keep the sheet in a temporary file: ") + std::strerror(errno));
}

bool Workbook::OdsSheet(std::size_t i, std::FILE* out, std::size_t& width,
                        std::vector<std::string>& warnings) {
  // Parsing in place changes the text, so it works on a copy; odsContent_ stays whole for the
  // other sheets.
  std::string xml = odsContent_;
  pugi::xml_document doc;
  if (!ParseWhole(xml, doc, problem_)) return false;
  pugi::xml_node spreadsheet = Child(Child(doc.document_element(), "body"), "spreadsheet");
  pugi::xml_node table;
  std::size_t n = 0;
  for (pugi::xml_node t = spreadsheet.first_child(); t; t = t.next_sibling()) {
    // n is raised only for table elements, since the tests before it come first, so other children
    // of the spreadsheet do not shift the index.
    if (t.type() == pugi::node_element && LocalName(t.name()) == "table" && n++ == i) {
      table = t;
      break;
    }
  }
  if (!table) return Fail("no sheet " + std::to_string(i + 1));

  CsvRows rows(out);
  std::vector<std::string> cells;
  std::vector<Merge> spans;
  std::size_t number = 0;
  bool wide = false;
  // A missing or zero count means once. The cap, one more than a sheet's rows, bounds the loops
  // below and still lets a count that is too large run into the row limit: 5,000,000 becomes
  // 1,048,577.
  auto repeat = [](pugi::xml_node node, const char* name) {
    const unsigned long times = std::strtoul(Attribute(node, name), nullptr, 10);
    return static_cast<std::size_t>(times == 0 ? 1 : std::min<unsigned long>(times, kMaxRows + 1));
  };
  // Calls itself for row groups, so rows come in document order however deep they are nested;
  // number and spans carry on across the groups.
  std::function<bool(pugi::xml_node)> walk = [&](pugi::xml_node parent) {
    for (pugi::xml_node row = parent.first_child(); row; row = row.next_sibling()) {
      if (row.type() != pugi::node_element) continue;
      const std::string_view local = LocalName(row.name());
      if (local == "table-row-group" || local == "table-rows" || local == "table-header-rows") {
        if (!walk(row)) return false;
        continue;
      }
      if (local != "table-row") continue;
      cells.clear();
      std::size_t column = 0;
      for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view kind = LocalName(c.name());
        // A cell covered by a merged one still takes up its columns, but its text is not read; the
        // range's value is filled in below.
        if (kind != "table-cell" && kind != "covered-table-cell") continue;
        const std::size_t times = repeat(c, "number-columns-repeated");
        std::string text;
        const std::string type = Attribute(c, "value-type");
        if (kind == "table-cell") {
          if (type == "float" || type == "percentage" || type == "currency") {
            // The shown text when there is one, else the value as a person writes it.
            AppendText(c, text);
            if (text.empty()) text = NumberText(Attribute(c, "value"));
          } else {
            AppendText(c, text);
          }
        }
        if (!text.empty()) {
          const std::size_t across = repeat(c, "number-columns-spanned");
          const std::size_t down = repeat(c, "number-rows-spanned");
          if ((across > 1 || down > 1) && spans.size() < 10000) {
            // number is still the row before this one. With number 4, 3 rows down, column 2 and 2
            // across, the range is rows 5 to 7 and columns 2 to 3.
            spans.push_back({number + 1, column, number + down, column + across - 1, text});
          }
          for (std::size_t k = 0; k < times && column < kMaxWorkbookColumns; ++k, ++column) {
            if (cells.size() <= column) cells.resize(column + 1);
            cells[column] = text;
          }
          if (column >= kMaxWorkbookColumns) wide = true;
        }
        // Filled cells have already moved column in the loop above, so only empty ones add their
        // count here. The cap keeps repeated counts from adding up without end, and stays past the
        // last column kept.
        column = std::min(column + (text.empty() ? times : 0), kMaxWorkbookColumns + 1);
      }
      const std::size_t times = repeat(row, "number-rows-repeated");
      // Once the sheet has a merged range, empty rows take the long way below, as the range may
      // reach into them.
      if (cells.empty() && spans.empty()) {
        // Empty rows, often repeated to the sheet's end, are not written.
        number = std::min(number + times, kMaxRows);
        continue;
      }
      for (std::size_t k = 0; k < times; ++k) {
        ++number;
        if (number > kMaxRows)
          return Fail("more than " + std::to_string(kMaxRows) + " rows (limit)");
        // Each repeat starts from a fresh copy, because a merged range may cover some of the
        // repeated rows and not others.
        std::vector<std::string> line = cells;
        for (const Merge& g : spans) {
          if (number < g.row0 || number > g.row1) continue;
          const std::size_t last = std::min(g.col1, kMaxWorkbookColumns - 1);
          if (line.size() <= last) line.resize(last + 1);
          for (std::size_t col = g.col0; col <= last; ++col) line[col] = g.value;
        }
        while (!line.empty() && line.back().empty()) line.pop_back();
        // Trailing empty rows (a sheet repeats them to its end) are not written.
        if (line.empty()) continue;
        // Rows skipped above are not lost: number counted them, so Row puts blank lines in their
        // place before the next filled row.
        if (!rows.Row(number, line)) {
          return Fail(std::string("cannot keep the sheet in a temporary file: ") +
                      std::strerror(errno));
        }
      }
    }
    return true;
  };
  if (!walk(table)) return false;
  if (wide)
    warnings.push_back("cells past column " + std::to_string(kMaxWorkbookColumns) +
                       " were left out");
  width = rows.Width();
  // Buffered rows may fail to reach the file only now, for instance on a full disk, so success is
  // reported after the flush.
  return std::fflush(out) == 0 ||
         Fail(std::string("cannot keep the sheet in a temporary file: ") + std::strerror(errno));
}

}  // namespace orvelt::query
