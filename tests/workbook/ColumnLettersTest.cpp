/*
 * Checks the turning points of the zero-based column index conversion: 25 to 26 adds a second
 * letter, while 702 and -1 give an empty text.
 */
#include "desktop/db/workbook/ColumnLetters.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(ColumnLetters, NamesColumnsUpToZZAndNothingBeyond) {
  const struct {
    int index;
    const char* letters;
  } cases[] = {
      {0, "A"},   {1, "B"},    {25, "Z"},   {26, "AA"}, {27, "AB"}, {51, "AZ"},
      {52, "BA"}, {255, "IV"}, {701, "ZZ"}, {702, ""},  {703, ""},  {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ColumnLetters(c.index), c.letters) << "index " << c.index;
}

}  // namespace
}  // namespace tavrin
