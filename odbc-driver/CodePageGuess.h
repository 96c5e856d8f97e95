#pragma once
// Guesses the code page of texts that carry no mark: Windows-1252 or one of
// the DOS pages 850 and 437 (see DbfFormat.h for the rule).
#include <string_view>

namespace tavrin {

// Collects texts and weighs, for every candidate page, how well its reading
// of the bytes 0x80-0xFF fits the letters around them.
class CCodePageGuess {
 public:
  void Add(std::string_view text);
  // 0 when no byte needs a code page or the texts are valid UTF-8 (read as
  // UTF-8 where valid, else Windows-1252); otherwise 1252, 850 or 437.
  int Best() const;
  // Enough evidence: adding more texts would not change the result.
  bool Enough() const { return highBytes_ >= 4096; }

 private:
  static constexpr int kPages[3] = {1252, 850, 437};
  long score_[3] = {0, 0, 0};
  long highBytes_ = 0;
  bool utf8Valid_ = true;
  bool utf8Seen_ = false;
};

}  // namespace tavrin
