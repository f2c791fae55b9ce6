// What the user interface needs of the database engine: texts by kind and
// number. Kept as an interface so that the UI layer can be tested alone.
#pragma once

#include "core/counted_string.h"

namespace orvelt {

class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual CountedString GetText(int kind, int number) = 0;
};

}  // namespace orvelt
