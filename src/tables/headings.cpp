// Heading numbers and the built-in headings of the fixed-role columns.
#include <array>

#include "tables/current_table.h"
#include "tables/text_rules.h"

namespace orvelt {

namespace {
// line1 is the heading on one line; line2 and line3 are the same heading stacked over two.
struct BuiltIn {
  const char* line1;
  const char* line2;
  const char* line3;
};

// The prompt shown as column 2's heading: "Enter N or P: " with N and P
// in the highlight colour.
const CountedString kPrompt = "Enter \x02N\x04 or \x02P\x04: \x02";

// Indexed by column number, so entries 0 to 2 are fillers. The null pointers of column 2 are not
// reached, because BuiltInHeading answers that column with the prompt first.
constexpr std::array<BuiltIn, 10> kBuiltIn{{
    {"", "", ""},
    {"", "", ""},
    {nullptr, nullptr, nullptr},
    {"Device", "      ", "Device"},
    {"Polarity", "        ", "Polarity"},
    {"Package", "       ", "Package"},
    {"Material", "        ", "Material"},
    {"Price (100+)", "Price ", "(100+)"},
    {"MIL/SMD", "MIL/SMD", "MIL/SMD"},
    {"Footnotes:", "Footnotes:", "Footnotes:"},
}};
}  // namespace

CountedString BuiltInHeading(int line, int column) {
  if (column < 1 || column > 9) return {};
  if (column == 2) return kPrompt;
  const BuiltIn& b = kBuiltIn[column];
  if (line == 2) return b.line2;
  if (line == 3) return b.line3;
  return b.line1;
}

// Type 1 gives an empty word, although column 1 is within the range of BuiltInHeading.
CountedString BuiltInHeadingWord(int type) {
  if (type < 2 || type > 9) return {};
  return BuiltInHeading(1, type);
}

std::uint16_t CurrentTable::HeadingNumber(int line, int column) {
  if (line == 0) return store_.HeadingElement(table_, 0, column);
  int element = 0;
  if (column == 0)
    element = 1;
  else if (column >= 10)
    element = column - 8;
  else
    return 0;
  const int array = (line == 2 || line == 3) ? line : 1;
  return store_.HeadingElement(table_, array, element);
}

// Null means the position has no slot, and callers then read without the cache.
CurrentTable::CachedHeading* CurrentTable::HeadingSlot(int line, int column) {
  if (line < 0 || line > 3 || column < 0 || column > kMaxColumns || table_ < 1 ||
      table_ > kHighestTable) {
    return nullptr;
  }
  auto& table = headings_[static_cast<std::size_t>(table_)];
  if (!table) table = std::make_unique<TableHeadings>();
  CachedHeading& slot = (*table)[static_cast<std::size_t>(line) * (kMaxColumns + 1) +
                                 static_cast<std::size_t>(column)];
  // Taken before the text is read, since that read may itself move the epoch. The slot then stays
  // unknown and is filled again next time, though its text serves this call.
  const std::uint64_t epoch = store_.Epoch();
  if (slot.known && slot.epoch == epoch) return &slot;
  slot.text = line >= 1 && column >= 1 && column <= 9
                  ? BuiltInHeading(line, column)
                  : store_.GetText(10, HeadingNumber(line, column));
  slot.visible = VisibleLength(slot.text);
  // Kept only when the epoch held while it was read.
  slot.known = epoch != 0 && store_.Epoch() == epoch;
  slot.epoch = epoch;
  return &slot;
}

CountedString CurrentTable::HeadingText(int line, int column) {
  if (line >= 1 && column >= 1 && column <= 9) return BuiltInHeading(line, column);
  if (const CachedHeading* slot = HeadingSlot(line, column)) return slot->text;
  return store_.GetText(10, HeadingNumber(line, column));
}

std::size_t CurrentTable::HeadingVisibleLength(int line, int column) {
  if (const CachedHeading* slot = HeadingSlot(line, column)) return slot->visible;
  return VisibleLength(HeadingText(line, column));
}

std::uint8_t CurrentTable::HeadingLength(int line, int column) {
  return static_cast<std::uint8_t>(HeadingVisibleLength(line, column));
}

}  // namespace orvelt
