/*
 * Feeds terminal input to KeyDecoder and checks the PC key bytes and mouse events it makes of it.
 * The decoder carries state from one Feed to the next: an unfinished sequence or character, and
 * the mouse buttons that are down. Pending tells whether input is being held back, and TimeOut
 * gives it up as plain keys when nothing more follows.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace orvelt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the bytes of the key events in order and passes over mouse events, so a test can compare
// keys however they are split into events.
Bytes KeysOf(const std::vector<TerminalEvent>& events) {
  Bytes bytes;
  for (const TerminalEvent& e : events) {
    if (e.kind == TerminalEvent::Kind::kKey)
      bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
  }
  return bytes;
}

TEST(KeyDecoder, SequencesBecomePcKeys) {
  struct Case {
    std::string in;
    Bytes keys;
  };
  // Keys without a character come as 0 and a scan code, so Up is 0, 72. Some literals are split
  // because a following hex digit, such as b, would be read as part of the \x escape.
  const Case cases[] = {
      {"a", {'a'}},
      {"\r", {13}},
      {"\n", {13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\t", {9}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"\x1bOA\x1bOD", {0, 72, 0, 75}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"\x1b[11~\x1b[12~", {0, 59, 0, 60}},
      {"\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"\x1b[1;5C", {0, 77}},  // modifiers are ignored
      {"\x1b"
       "x",
       {27, 'x'}},
      {"\xC3\xA9", {0x82}},  // é
      {"\xE2\x96\x88", {0xDB}},
      {"\xE4\xB8\xAD"
       "b",
       {'b'}},               // no PC character: dropped
      {"\x1b[99~z", {'z'}},  // unknown sequence: dropped
      // The mouse wheel: up and down as the arrow keys, with or without
      // shift, meta or control; sideways scrolling says nothing.
      {"\x1b[<64;6;5M\x1b[<65;6;5M", {0, 72, 0, 80}},
      {"\x1b[<68;6;5M\x1b[<89;6;5M", {0, 72, 0, 80}},
      {"\x1b[<66;6;5M\x1b[<67;6;5M", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(KeysOf(decoder.Feed(c.in)), c.keys) << c.in;
    // Nothing may be left over, even after dropped input, or it would spoil the next key.
    EXPECT_FALSE(decoder.Pending()) << c.in;
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeOut) {
  KeyDecoder decoder;
  // An escape byte may be the Esc key or the start of a sequence, so it is held until more input
  // or the time-out decides.
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(KeysOf(decoder.TimeOut()), (Bytes{27}));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[").empty());
  EXPECT_TRUE(decoder.Feed("1").empty());
  // Completes the held part to ESC [17~, which is F6 (0, 64); the q after it is a key of its own.
  EXPECT_EQ(KeysOf(decoder.Feed("7~q")), (Bytes{0, 64, 'q'}));
  // The first byte of a two-byte UTF-8 character is held in the same way.
  EXPECT_TRUE(decoder.Feed("\xC3").empty());
  EXPECT_EQ(KeysOf(decoder.Feed("\xBC")), (Bytes{0x81}));  // ü
}

TEST(KeyDecoder, SgrMousePressAndRelease) {
  KeyDecoder decoder;
  std::vector<TerminalEvent> events =
      decoder.Feed("\x1b[<0;12;7M\x1b[<0;14;8m\x1b[<2;3;4M\x1b[<2;3;4m");
  ASSERT_EQ(events.size(), 4u);
  // A final M is a press and m a release. The event carries the buttons down after the report, so
  // button 0 gives mask 1 and its release gives 0.
  EXPECT_EQ(events[0], (TerminalEvent{TerminalEvent::Kind::kMouse, {}, 1, 12, 7}));
  EXPECT_EQ(events[1], (TerminalEvent{TerminalEvent::Kind::kMouse, {}, 0, 14, 8}));
  EXPECT_EQ(events[2].buttons, 2);
  EXPECT_EQ(events[3].buttons, 0);
}

TEST(KeyDecoder, BothButtonsAndIgnoredMouseReports) {
  KeyDecoder decoder;
  auto events = decoder.Feed("\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<32;6;5M\x1b[<66;6;5M\x1b[<0;5;5m");
  ASSERT_EQ(events.size(), 3u);  // motion and sideways scrolling say nothing
  EXPECT_EQ(events[1].buttons, 3);
  // Left (1) and right (2) together made 3; releasing the left one leaves 2, so the mask must
  // outlast single events.
  EXPECT_EQ(events[2].buttons, 2);
}

}  // namespace
}  // namespace orvelt
