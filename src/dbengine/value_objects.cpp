/*
 * Reads numbers out of bit-packed lists and lays them out as text. Each reader first runs the
 * shared head check, which turns a bad object or index into a failure reason; decimals then show a
 * short diagnostic in its place, while integer lists end the program. Element numbers start at 1,
 * and index 0 passes the check as an empty entry. AlignDecimal works on text that already exists
 * and takes just the column widths from the object.
 */
#include "dbengine/value_objects.h"

#include <string>

#include "dbengine/bit_fields.h"

namespace orvelt {

namespace {

// Head: tag, count (big-endian), kind. Integer list: width at 4, elements at 5.
// Decimal list: width 4, first positive 5, base 7, fraction bits 11,
// integer width 12, total width 13, elements at 14.
constexpr std::size_t kCount = 1;
constexpr std::size_t kKind = 3;
constexpr std::size_t kWidth = 4;
constexpr std::size_t kIntegerElements = 5;
constexpr std::size_t kFirstPositive = 5;
constexpr std::size_t kBase = 7;
constexpr std::size_t kFractionBits = 11;
constexpr std::size_t kIntegerWidth = 12;
constexpr std::size_t kTotalWidth = 13;
constexpr std::size_t kDecimalElements = 14;

// Widths that would make the bit readers run long or overflow their result
// make the object unusable.
bool HeaderUsable(HunkView object, int kind) {
  // For a decimal this is the whole element, integer bits first and fraction bits after: width 10
  // with 4 fraction bits leaves 6 integer bits. Each part may have up to 32 bits, so an element
  // can span 64.
  int width = object.Byte(kWidth);
  if (kind == kIntegerList) return width >= 1 && width <= 16;
  if (kind == kDecimalList) {
    int fraction = object.Byte(kFractionBits);
    return fraction <= width && width - fraction <= 32 && fraction <= 32;
  }
  return true;
}

enum class Failure { kUsable, kNullReference, kNotObject, kWrongKind, kBadIndex };

// The order matters: the kind is compared once the tag has matched, and the width rules apply to a
// known kind. An unusable header is reported as a wrong kind.
Failure CheckObject(HunkView object, int kind, int index) {
  if (object.IsNull()) return Failure::kNullReference;
  if (object.Byte(0) != kValueObjectTag) return Failure::kNotObject;
  if (object.Byte(kKind) != kind || !HeaderUsable(object, kind)) return Failure::kWrongKind;
  if (index < 0 || object.WordBE(kCount) < index) return Failure::kBadIndex;
  return Failure::kUsable;
}

}  // namespace

bool ValueCheck(HunkView object, int kind, int index) {
  return CheckObject(object, kind, index) != Failure::kUsable;
}

CountedString ValueDiagnostic(HunkView object, int kind, int index) {
  std::string k = std::to_string(kind);
  switch (CheckObject(object, kind, index)) {
    case Failure::kNullReference:
      return "==(" + k + ":BP)==";
    case Failure::kNotObject:
      return "==(" + k + ":CF)==";
    case Failure::kWrongKind:
      return "==(" + k + ":!)==";
    case Failure::kBadIndex:
      return "==[" + k + ":" + std::to_string(index) + "]==";
    case Failure::kUsable:
      break;
  }
  return {};
}

std::int32_t ElementCount(HunkView object, int kind) {
  // Index 0 is within range for any count, so the head alone decides here. That keeps an empty
  // list (0) apart from a bad object (-1).
  if (ValueCheck(object, kind, 0)) return -1;
  return object.WordBE(kCount);
}

// The sign of width picks the filler: 7 with width 3 gets two spaces in front, 5 with width -2
// becomes 05, and width 0 leaves the digits as they are.
CountedString NumberText(std::int32_t value, int width) {
  std::string s = std::to_string(value);
  if (width > 0) {
    std::size_t target = static_cast<std::size_t>(width < kMaxNumberText ? width : kMaxNumberText);
    if (s.size() < target) s.insert(0, target - s.size(), ' ');
  } else {
    // Widened before the negation, because the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    std::size_t target = static_cast<std::size_t>(-static_cast<std::int64_t>(width));
    if (target > kMaxNumberText) target = kMaxNumberText;
    if (s.size() < target) s.insert(0, target - s.size(), '0');
  }
  if (s.size() > kMaxNumberText) s.resize(kMaxNumberText);
  return s;
}

CountedString DecimalText(HunkView object, int index, bool padded) {
  if (ValueCheck(object, kDecimalList, index)) return ValueDiagnostic(object, kDecimalList, index);
  int integerWidth = object.Byte(kIntegerWidth);
  std::size_t totalWidth = object.Byte(kTotalWidth);
  CountedString s;
  if (index > 0) {
    int width = object.Byte(kWidth);
    int fraction = object.Byte(kFractionBits);
    int integerBits = width - fraction;
    HunkView elements = object.From(kDecimalElements);
    // Two's-complement arithmetic, as a 32-bit machine wraps.
    std::uint32_t v =
        object.LongBE(kBase) +
        ReadBitString(elements, index, static_cast<std::uint32_t>(width), 0, integerBits);
    // Elements store magnitudes above the base, and those before the first positive index are
    // negative. With base 100, first positive 3 and stored bits 5, element 2 is -105 and element 3
    // is 105.
    if (index < object.WordBE(kFirstPositive)) v = 0u - v;
    auto value = static_cast<std::int32_t>(v);
    s = NumberText(value, padded ? integerWidth : 0);
    if (fraction > 0) {
      std::uint32_t frac = ReadBitString(elements, index, static_cast<std::uint32_t>(width),
                                         static_cast<std::uint32_t>(integerBits), fraction);
      // A zero fraction prints neither point nor digits.
      if (frac > 0) {
        s = Join(s, ".");
        // The negative width asks for leading zeros up to the digits after the point. Integer
        // width 3 and total width 6 give -2, so a fraction of 5 becomes 05 and 12 reads 12.05; a
        // fraction of 50 loses its last zero and reads 12.5.
        s = Join(s, NumberText(static_cast<std::int32_t>(frac),
                               integerWidth - static_cast<int>(totalWidth) + 1));
        while (!s.empty() && s.back() == '0') s.pop_back();
      }
    }
  }
  // Makes up for the dropped zeros, so that padded texts keep the column width; index 0 becomes a
  // blank field.
  if (padded && s.size() < totalWidth) s.append(totalWidth - s.size(), ' ');
  return s;
}

std::pair<CountedString, int> AlignDecimal(HunkView object, CountedString text) {
  int integerWidth = object.Byte(kIntegerWidth);
  std::size_t totalWidth = object.Byte(kTotalWidth);
  std::size_t point = text.find('.');
  // Text without a point is aligned by its end, as if the point followed it. With integer width 4
  // and total width 7, 12.5 gets two spaces in front and one behind.
  int i = point == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(point);
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  while (i < integerWidth && text.size() < kMaxTextLength) {
    ++i;
    text.insert(0, 1, ' ');
  }
  if (text.size() < totalWidth) text.append(totalWidth - text.size(), ' ');
  return {text, integerWidth};
}

std::uint16_t ValueObjects::IntegerAt(HunkView object, int index) {
  if (ValueCheck(object, kIntegerList, index)) fatal_.FatalError(kBadIntegerList);
  // Index 0 passes the check but has no element to read.
  if (index == 0) return 0;
  int width = object.Byte(kWidth);
  // The head check limits the width to 16 bits, so the element fits the result type.
  return static_cast<std::uint16_t>(ReadBitString(object.From(kIntegerElements), index,
                                                  static_cast<std::uint32_t>(width), 0, width));
}

}  // namespace orvelt
