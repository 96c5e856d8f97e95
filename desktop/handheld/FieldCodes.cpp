/*
 * Plain lookups from a reader's value class to the field code written in the file, and from a
 * field code to the bytes its value takes in a record; what lies outside a table gives 0.
 */
#include "desktop/handheld/FieldCodes.h"

namespace tavrin {

uint16_t FieldCodeForValueClass(int16_t valueClass, uint8_t edition) {
  switch (valueClass) {
    case 1: return kFieldText;
    case 8: return kFieldDouble;
    case 7: return kFieldSingle;
    case 4: return kFieldInt32;
    case 5: return kFieldInt16;
    case 93: return edition <= 1 ? kFieldTimestampLegacy : kFieldTimestamp;
    case 10: return kFieldTime;
    case 9: return kFieldDate;
    case -26: return kFieldInt8;
    case -7: return kFieldBit;
    case 2: return kFieldNumericText;
    case -18: return kFieldUInt32;
    case -17: return kFieldUInt16;
    case -6: return kFieldTinyInt;
    default: return 0;
  }
}

uint32_t FixedValueWidth(uint16_t code) {
  switch (code) {
    case kFieldDouble: return 8;
    case kFieldSingle:
    case kFieldInt32:
    case kFieldUInt32: return 4;
    case kFieldInt16:
    case kFieldUInt16:
    case kFieldTime:
    case kFieldDate: return 2;
    case kFieldTimestamp:
    case kFieldTimestampLegacy: return 16;
    case kFieldInt8:
    case kFieldBit:
    case kFieldTinyInt: return 1;
    // Text codes and unknown codes both end here, so a 0 alone does not tell them apart;
    // IsTextFieldCode does.
    default: return 0;
  }
}

}  // namespace tavrin
