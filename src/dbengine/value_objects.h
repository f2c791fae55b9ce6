// Value objects: tagged records inside a table hunk holding a column's
// numbers (decimal lists, kind 2) or text numbers (integer lists, kind 4).
// An object is handed around as a view that starts at its tag byte.
#pragma once

#include <cstdint>
#include <utility>

#include "core/counted_string.h"
#include "core/fatal.h"
#include "dbengine/hunk_view.h"

namespace orvelt {

inline constexpr std::uint8_t kValueObjectTag = 0xCF;
inline constexpr int kDecimalList = 2;
inline constexpr int kIntegerList = 4;
inline constexpr int kBadIntegerList = 392;
inline constexpr int kMaxNumberText = 31;

// True when the object cannot be used for kind and index: a null view, a
// first byte other than 0xCF, another kind, an index below 0 or above the
// element count, or a header whose widths cannot describe its elements.
bool ValueCheck(HunkView object, int kind, int index);
// The text shown in place of a decimal of an object that fails ValueCheck.
CountedString ValueDiagnostic(HunkView object, int kind, int index);
// -1 when the object fails the head check for kind, else 0..65535.
std::int32_t ElementCount(HunkView object, int kind);
// Decimal text of element index; the diagnostic text for a bad object.
CountedString DecimalText(HunkView object, int index, bool padded);
// Pads text so that its point stands at the object's integer width; returns
// the padded text and that width.
std::pair<CountedString, int> AlignDecimal(HunkView object, CountedString text);
// width > 0: right-aligned in width characters; width <= 0: zeros in front
// until at least -width characters. Never longer than 31 characters.
CountedString NumberText(std::int32_t value, int width);

// IntegerAt ends the program for a bad object, so it lives with Fatal.
class ValueObjects {
 public:
  explicit ValueObjects(Fatal& fatal) : fatal_(fatal) {}
  // Element index of an integer list; 0 for index 0.
  std::uint16_t IntegerAt(HunkView object, int index);

 private:
  Fatal& fatal_;
};

}  // namespace orvelt
