#include "odbc-driver/CodePageGuess.h"

#include <cstdint>
#include <string>

#include "odbc-driver/CodePages.h"
#include "platform/Utf8Codec.h"

namespace tavrin {
namespace {

enum class LetterCase { None, Lower, Upper };

// The case of a letter of the Latin-1, Latin Extended-A and Greek blocks;
// None for everything else (punctuation, symbols, box drawing, undefined).
LetterCase CaseOf(std::uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return LetterCase::Lower;
  if (cp >= 'A' && cp <= 'Z') return LetterCase::Upper;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return LetterCase::Upper;
  if (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) return LetterCase::Lower;
  if (cp >= 0x100 && cp <= 0x17F) {
    // Pairs start on even code points, except in 0x139-0x148 and 0x179-0x17E.
    bool shifted = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (cp == 0x178) return LetterCase::Upper;
    return ((cp % 2 == 0) != shifted) ? LetterCase::Upper : LetterCase::Lower;
  }
  if (cp >= 0x391 && cp <= 0x3A9) return LetterCase::Upper;
  if (cp >= 0x3B1 && cp <= 0x3C9) return LetterCase::Lower;
  return LetterCase::None;
}

LetterCase AsciiCase(char c) {
  if (c >= 'a' && c <= 'z') return LetterCase::Lower;
  if (c >= 'A' && c <= 'Z') return LetterCase::Upper;
  return LetterCase::None;
}

// How plausible one reading of a byte is between its neighbours.
int Plausibility(std::uint32_t cp, LetterCase before, LetterCase after) {
  LetterCase c = CaseOf(cp);
  bool inWord = before != LetterCase::None && after != LetterCase::None;
  if (c == LetterCase::None) return inWord ? -2 : 0;
  if (before == LetterCase::Lower || after == LetterCase::Lower) return c == LetterCase::Lower ? 2 : -2;
  return 1;
}

}  // namespace

void CCodePageGuess::Add(std::string_view text) {
  bool high = false;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) high = true;
  if (!high) return;
  // `high` holds: valid text here has a sequence of several bytes.
  if (!utf8::IsValid(text)) utf8Valid_ = false;
  else utf8Seen_ = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    ++highBytes_;
    LetterCase before = i > 0 ? AsciiCase(text[i - 1]) : LetterCase::None;
    LetterCase after = i + 1 < text.size() ? AsciiCase(text[i + 1]) : LetterCase::None;
    for (int p = 0; p < 3; ++p) score_[p] += Plausibility(CodePointOfByte(byte, kPages[p]), before, after);
  }
}

int CCodePageGuess::Best() const {
  if (highBytes_ == 0 || (utf8Valid_ && utf8Seen_)) return 0;
  int best = 0;
  for (int p = 1; p < 3; ++p)
    if (score_[p] > score_[best]) best = p;
  return kPages[best];
}

}  // namespace tavrin
