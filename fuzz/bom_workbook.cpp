// Any bytes as the parts of a workbook: the first byte chooses .xlsx or
// .ods; the rest, split at the first NUL, is the sheet's XML (content.xml
// for .ods) and the shared strings, stored in a zip built here so that the
// fuzzer reaches the XML readers; a first byte of 0xFF gives the bytes to
// the reader as the whole file instead. Whatever the bytes, the reader
// refuses them naming the input, or gives lines with a field for every
// header, in order, none longer than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "query/bom_input.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_bom_workbook: %s\n", what);
    std::abort();
  }
}

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A zip of stored (uncompressed) entries.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<unsigned>(name.size()));
    Put16(out, 0);
    out += name;
    out += data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, static_cast<unsigned>(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  const auto at = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(entries.size()));
  Put16(out, static_cast<unsigned>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, at);
  Put16(out, 0);
  return out;
}

std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

void ReadAll(const std::string& bytes) {
  orvelt::query::BomInput input;
  if (!input.OpenBytes(bytes, "book", {})) {
    Check(input.Error().rfind("book", 0) == 0, "a refusal that does not name the input");
    return;
  }
  const auto& headers = input.Headers();
  Check(!headers.empty(), "no header");
  Check(input.PartColumn() < headers.size(), "a part-number column past the header");
  orvelt::query::BomLine line;
  std::size_t count = 0;
  int last = 0;
  while (input.Next(line)) {
    ++count;
    Check(line.fields.size() == headers.size(), "a line without a field for every header");
    Check(line.line > last, "lines out of order");
    last = line.line;
    for (const auto& field : line.fields)
      Check(Characters(field) <= orvelt::query::kMaxBomField, "a field too long");
  }
  Check(count == input.LineCount(), "a count that is not the lines read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0xFF) {
    ReadAll(rest);
    return 0;
  }
  const std::size_t nul = rest.find('\0');
  const std::string first = rest.substr(0, nul);
  const std::string second = nul == std::string::npos ? "" : rest.substr(nul + 1);
  if ((data[0] & 1) == 0) {
    ReadAll(Zip(
        {{"[Content_Types].xml", "<Types/>"},
         {"xl/workbook.xml",
          "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" "
          "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", first},
         {"xl/sharedStrings.xml", second}}));
  } else {
    ReadAll(Zip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", first}}));
  }
  return 0;
}
