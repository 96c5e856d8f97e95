#pragma once
// Workbook columns are named by letters: 0 A, 25 Z, 26 AA, 701 ZZ.
#include <string>

namespace tavrin {

// The letters of a column counted from 0: a first letter for index / 26
// when that is above 0 (1 = A ... 26 = Z), then the letter of index % 26.
// Beyond ZZ (index 702 on) and below 0 the rule gives no name: empty text.
std::string ColumnLetters(int index);

}  // namespace tavrin
