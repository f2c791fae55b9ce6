// Colour tables of the interface: what the colour codes inside texts select
// per colour scheme, and the six colours of each window colour kind.
#pragma once

#include <array>
#include <cstdint>

#include "text/text_rules.h"

namespace orvelt {

// Foreground selected by colour codes 2, 3, 5, 6 and 8, per scheme 1..4.
// Code 4 is the item text colour of the current text colour kind.
inline constexpr int InlineColour(std::uint8_t code, int scheme) {
  constexpr std::array<std::array<std::uint8_t, 4>, 5> kTable{{
      {15, 15, 15, 15},  // 2
      {4, 15, 12, 15},   // 3
      {12, 12, 4, 15},   // 5
      {11, 14, 11, 15},  // 6
      {14, 12, 0, 15},   // 8
  }};
  int index = code == 2 ? 0 : code == 3 ? 1 : code == 5 ? 2 : code == 6 ? 3 : 4;
  if (scheme < 1 || scheme > 4) scheme = 1;
  return kTable[index][scheme - 1];
}

struct WindowColours {
  std::uint8_t frame;
  std::uint8_t title;
  std::uint8_t background;
  std::uint8_t itemText;
  std::uint8_t selectedText;
  std::uint8_t selectedBackground;
};

inline constexpr int kColourKinds = 20;

inline constexpr std::array<WindowColours, kColourKinds> kWindowColourTable{{
    {7, 0, 9, 0, 0, 7},      {1, 1, 7, 0, 15, 1},    {15, 15, 3, 0, 15, 0},  {13, 13, 1, 14, 14, 5},
    {7, 7, 5, 0, 0, 7},      {11, 11, 1, 11, 11, 0}, {0, 0, 7, 7, 7, 7},     {14, 15, 4, 14, 14, 0},
    {15, 15, 9, 14, 14, 4},  {9, 12, 0, 15, 15, 4},  {12, 12, 0, 15, 15, 4}, {15, 15, 0, 15, 15, 4},
    {15, 15, 0, 15, 0, 7},   {0, 0, 7, 0, 15, 0},    {15, 15, 0, 0, 15, 7},  {7, 7, 0, 0, 0, 0},
    {12, 12, 1, 11, 11, 12}, {4, 4, 7, 1, 12, 1},    {9, 12, 0, 15, 15, 4},  {12, 12, 0, 7, 7, 4},
}};

// Colour kinds are 1-based. A kind outside 1..20 (a base kind that was not
// set again before an opening) is held at the nearest end of the table
// instead of reading past it.
inline constexpr const WindowColours& WindowColourTable(int kind) {
  if (kind < 1) kind = 1;
  if (kind > kColourKinds) kind = kColourKinds;
  return kWindowColourTable[kind - 1];
}

}  // namespace orvelt
