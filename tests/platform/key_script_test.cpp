/*
 * Checks how ParseKeyScript turns a script into a list of events, and that a malformed script is
 * refused with a message. The small builders keep the expected lists short. Both tests walk a
 * table and name the script on a failed check, so that the case can be found.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

namespace orvelt {
namespace {

using Kind = ScriptEvent::Kind;

ScriptEvent Key(std::uint8_t c) { return ScriptEvent{Kind::kKey, c}; }
ScriptEvent Ext(std::uint8_t scan) { return ScriptEvent{Kind::kExtended, scan}; }
ScriptEvent Mouse(Kind kind, std::uint16_t buttons, int column, int row) {
  // The 0 fills the key byte, which a mouse event does not use. Buttons are a mask: 1 left, 2
  // right, 3 both.
  return ScriptEvent{kind, 0, buttons, column, row};
}

struct ScriptCase {
  const char* script;
  std::vector<ScriptEvent> events;
};

TEST(ParseKeyScript, TokensAndCharacters) {
  // Token names match in either case, line ends are skipped, and < has to be written as <lt> while
  // > stands for itself. Columns and rows count from 1, so 80 is the last column.
  const ScriptCase cases[] = {
      {"ab1", {Key('a'), Key('b'), Key('1')}},
      {"<Enter><Esc><Tab><BS>", {Key(13), Key(27), Key(9), Key(8)}},
      {"<Up><Down><Left><Right>", {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {"<Home><End><PgUp><PgDn><Ins><Del>", {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)}},
      {"<F1><F9><F10>", {Ext(59), Ext(67), Ext(68)}},
      {"<enter><ESC>", {Key(13), Key(27)}},
      {"<lt>x>", {Key('<'), Key('x'), Key('>')}},
      {"<click:12,7>", {Mouse(Kind::kClick, 1, 12, 7)}},
      {"<rclick:1,25><bclick:80,1>",
       {Mouse(Kind::kClick, 2, 1, 25), Mouse(Kind::kClick, 3, 80, 1)}},
      {"<press:3,4><release:9,9>", {Mouse(Kind::kPress, 1, 3, 4), Mouse(Kind::kRelease, 0, 9, 9)}},
      {"a<snap>b", {Key('a'), ScriptEvent{Kind::kSnap}, Key('b')}},
      {"a\nb\r\n", {Key('a'), Key('b')}},
      {"\xC3\xA9\xE2\x96\xBA", {Key(0x82), Key(0x10)}},  // é and ► in the PC set
      {"", {}},
  };
  for (const ScriptCase& c : cases) {
    KeyScript script = ParseKeyScript(c.script);
    EXPECT_TRUE(script.ok()) << c.script << ": " << script.error;
    EXPECT_EQ(script.events, c.events) << c.script;
  }
}

TEST(ParseKeyScript, MalformedScriptsAreRefused) {
  const char* bad[] = {
      "<Enter",        // unterminated
      "<Bogus>",       // unknown token
      "<click:0,5>",   // column from 1
      "<click:81,5>",  // past the screen
      "<click:5,26>", "<click:5>", "<press:a,b>",
      "\xE4\xB8\xAD",  // a character with no PC key
      "\xC3",          // cut-off UTF-8
  };
  // A single bad token refuses the script: <click:81,5> fails for being one column past the
  // screen.
  for (const char* script : bad) {
    KeyScript parsed = ParseKeyScript(script);
    EXPECT_FALSE(parsed.ok()) << script;
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
}  // namespace orvelt
