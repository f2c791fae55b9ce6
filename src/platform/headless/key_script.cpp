/*
 * Turns the text of a key script into an ordered list of events in one pass from left to right.
 * ParseKeyScript skips line breaks, hands each bracketed token to ParseToken, and decodes anything
 * else as one typed character. ParseToken tries the snapshot mark, then the named keys, then the
 * mouse tokens, whose position goes through ParsePosition. The first problem ends the pass: its
 * message lands in the result's error, and the events gathered before it stay in the list, so ok()
 * has to be checked before they are used.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "text/cp437.h"

namespace orvelt {

namespace {

struct NamedKey {
  std::string_view name;
  bool extended;
  std::uint8_t code;
};

// Names are kept in lower case because ParseToken lowers the token before comparing. "lt" is how a
// script types '<', since a bare '<' opens a token.
constexpr NamedKey kNamedKeys[] = {
    {"enter", false, 13}, {"esc", false, 27}, {"tab", false, 9},  {"bs", false, 8},
    {"lt", false, '<'},   {"up", true, 72},   {"down", true, 80}, {"left", true, 75},
    {"right", true, 77},  {"home", true, 71}, {"end", true, 79},  {"pgup", true, 73},
    {"pgdn", true, 81},   {"ins", true, 82},  {"del", true, 83},  {"f1", true, 59},
    {"f2", true, 60},     {"f3", true, 61},   {"f4", true, 62},   {"f5", true, 63},
    {"f6", true, 64},     {"f7", true, 65},   {"f8", true, 66},   {"f9", true, 67},
    {"f10", true, 68},
};

struct MouseToken {
  std::string_view name;
  ScriptEvent::Kind kind;
  std::uint16_t buttons;
};

constexpr MouseToken kMouseTokens[] = {
    {"click", ScriptEvent::Kind::kClick, 1},     {"rclick", ScriptEvent::Kind::kClick, 2},
    {"bclick", ScriptEvent::Kind::kClick, 3},    {"press", ScriptEvent::Kind::kPress, 1},
    {"release", ScriptEvent::Kind::kRelease, 0},
};

// tolower is undefined for negative values, so each byte is taken as unsigned char.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The whole text must be a number that fits an int: "12x", "+5" and " 5" fail. "-5" passes here
// and is turned down by the range check in ParsePosition.
bool ParseNumber(std::string_view s, int& value) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// "C,R" with 1 <= C <= 80 and 1 <= R <= 25.
bool ParsePosition(std::string_view s, int& column, int& row) {
  // Splitting at the first comma makes "1,2,3" fail, because "2,3" is left for the row.
  std::size_t comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseNumber(s.substr(0, comma), column) && ParseNumber(s.substr(comma + 1), row) &&
         column >= 1 && column <= 80 && row >= 1 && row <= 25;
}

// One token without its brackets; false when it is not one we know.
bool ParseToken(std::string_view token, ScriptEvent& event, std::string& error) {
  std::string name = Lower(token);
  if (name == "snap") {
    event.kind = ScriptEvent::Kind::kSnap;
    return true;
  }
  for (const NamedKey& key : kNamedKeys) {
    if (name == key.name) {
      event.kind = key.extended ? ScriptEvent::Kind::kExtended : ScriptEvent::Kind::kKey;
      event.code = key.code;
      return true;
    }
  }
  std::size_t colon = name.find(':');
  if (colon != std::string::npos) {
    std::string_view head = std::string_view(name).substr(0, colon);
    for (const MouseToken& mouse : kMouseTokens) {
      if (head != mouse.name) continue;
      event.kind = mouse.kind;
      event.buttons = mouse.buttons;
      // A known mouse name with a bad position stops here with its own message, while an unknown
      // name before the colon falls through to the general one. "click" with no colon is also
      // unknown.
      if (!ParsePosition(std::string_view(name).substr(colon + 1), event.column, event.row)) {
        error = "bad position in <" + std::string(token) + ">: expected COLUMN,ROW within 80,25";
        return false;
      }
      return true;
    }
  }
  error = "unknown key token <" + std::string(token) + ">";
  return false;
}

}  // namespace

KeyScript ParseKeyScript(std::string_view script) {
  KeyScript result;
  std::size_t pos = 0;
  while (pos < script.size()) {
    char c = script[pos];
    if (c == '\n' || c == '\r') {
      ++pos;
      continue;
    }
    if (c == '<') {
      // Only a '>' that closes a token is special; elsewhere it is typed like any character. An
      // empty "<>" reaches ParseToken and is refused as unknown.
      std::size_t close = script.find('>', pos + 1);
      if (close == std::string_view::npos) {
        result.error = "unterminated token at offset " + std::to_string(pos) + " (use <lt> for <)";
        return result;
      }
      ScriptEvent event;
      if (!ParseToken(script.substr(pos + 1, close - pos - 1), event, result.error)) return result;
      result.events.push_back(event);
      pos = close + 1;
      continue;
    }
    // DecodeUtf8 moves pos past the character, so its start is kept for the error messages.
    std::size_t start = pos;
    char32_t u = 0;
    if (!DecodeUtf8(script, pos, u)) {
      result.error = "invalid UTF-8 at offset " + std::to_string(start);
      return result;
    }
    // ASCII keeps its value, control characters included; the rest goes through the code page, so
    // é (U+00E9) becomes 130. A negative result means the character has no place there.
    int code = u < 0x80 ? static_cast<int>(u) : UnicodeToCp437(u);
    if (code < 0) {
      result.error = "character at offset " + std::to_string(start) + " has no PC key";
      return result;
    }
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::kKey;
    event.code = static_cast<std::uint8_t>(code);
    result.events.push_back(event);
  }
  return result;
}

}  // namespace orvelt
