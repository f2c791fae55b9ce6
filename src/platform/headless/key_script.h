// The key script of a headless run: typed characters, named keys, mouse
// tokens and snapshot marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvelt {

struct ScriptEvent {
  enum class Kind {
    kKey,       // one byte
    kExtended,  // 0, then the scan code
    kClick,     // buttons pressed and released at (column, row)
    kPress,
    kRelease,
    kSnap,
  };
  Kind kind = Kind::kKey;
  std::uint8_t code = 0;      // character or scan code
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
  int column = 0;             // from 1
  int row = 0;

  bool operator==(const ScriptEvent&) const = default;
};

struct KeyScript {
  std::vector<ScriptEvent> events;
  std::string error;  // empty when the script is well formed
  bool ok() const { return error.empty(); }
};

// Characters are typed as they stand (UTF-8 is taken back to the PC
// character set); line breaks are layout, not keys: Enter is <Enter>.
KeyScript ParseKeyScript(std::string_view script);

}  // namespace orvelt
