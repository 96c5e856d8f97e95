/*
 * Turns a column index into its letters: 27 gives 27 / 26 = 1 (A), then 27 % 26 = 1 (B), so AB.
 */
#include "desktop/db/workbook/ColumnLetters.h"

namespace tavrin {

std::string ColumnLetters(int index) {
  if (index < 0 || index >= 27 * 26) return {};
  std::string letters;
  if (index / 26 > 0) letters += static_cast<char>('A' + index / 26 - 1);
  letters += static_cast<char>('A' + index % 26);
  return letters;
}

}  // namespace tavrin
