// Texts by kind and number: string tables (with nibble packing), compressed
// texts built from the dictionary, the word list of the comment file, and
// the built-in heading words. Nothing is cached: every call decodes afresh,
// because any allocation may purge the text hunks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/counted_string.h"
#include "core/fatal.h"
#include "dbengine/hunks.h"
#include "dbengine/text_source.h"

namespace orvelt {

inline constexpr int kStringNumberTooLarge = 393;
inline constexpr int kCompressedNumberTooLarge = 704;
inline constexpr int kWordNumberTooLarge = 710;
inline constexpr int kDictionaryKind = 13;
inline constexpr int kHeadingKind = 14;

class Texts : public TextSource {
 public:
  // Kind 11: the one-line built-in heading word of a heading type.
  using HeadingWordHook = std::function<CountedString(int headingType)>;

  Texts(Fatal& fatal, HunkStore& hunks) : fatal_(fatal), hunks_(hunks) {}

  void Start();
  CountedString GetText(int kind, int number) override;
  // Texts registered under the kind (kind 10 counts its headings table,
  // kind 16 the word list); 0 when none.
  std::uint16_t TextCount(int kind) const;
  CountedString StringText(int internalKind, int number);
  CountedString DecompressText(int kind, int number);
  CountedString WordListWord(int number);

  // The word list: the member bytes are kept for the run.
  void LoadWordList(std::vector<std::uint8_t> bytes);
  void BuildWordIndex();

  // The table layer installs its own heading words here; until then the
  // built-in one-line headings of columns 2 to 9 are answered.
  void SetHeadingWordHook(HeadingWordHook hook) { headingWords_ = std::move(hook); }
  static CountedString BuiltInHeadingWord(int headingType);

  static CountedString NibbleDecode(const CountedString& text);
  static CountedString ExpandRuns(const CountedString& text);

 private:
  Fatal& fatal_;
  HunkStore& hunks_;
  HeadingWordHook headingWords_;
  std::vector<std::uint8_t> wordList_;
  std::vector<std::uint16_t> wordIndex_;
};

}  // namespace orvelt
