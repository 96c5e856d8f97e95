#pragma once
// A row record must stay below 65,536 bytes: every offset inside it is
// 16-bit. A row whose texts together are longer is made to fit by cutting
// its longest text values to a common length, the shortest cut that fits.
#include <cstdint>
#include <vector>

namespace tavrin {

enum class RecordFitResult {
  Fits,      // the record was small enough as it was
  Cut,       // text values were cut; record now fits
  Malformed, // the record's offset table does not describe its values
  TooLarge,  // even without any text the record would not fit
};

// codes: the field code of each value of the record, in order.
RecordFitResult FitRecord(std::vector<uint8_t>& record, const std::vector<uint16_t>& codes);

}  // namespace tavrin
