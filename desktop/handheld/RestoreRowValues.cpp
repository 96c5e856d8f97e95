/*
 * Turns the fields of a backup record into typed buffers for ODBC. BindingFor sets a field's C
 * type and buffer size once; FillValue then reads one value at a time from the file into that
 * buffer. Both switch on the same field codes, so a code added to one needs its case in the other.
 * The indicator holds the byte length or SQL_NULL_DATA. Filling writes in place and does not
 * resize, so the buffer's address stays the same from row to row.
 */
#include "desktop/handheld/RestoreRowValues.h"

#include <algorithm>
#include <cstring>

#include "desktop/handheld/FieldCodes.h"
#include "desktop/handheld/PdbTableFile.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr size_t kTextBuffer = 65535;

// The text cut to fit the buffer with its zero byte, never inside a
// character.
void PutText(BoundField& field, const std::string& text) {
  // An empty text is marked NULL by the indicator alone; the buffer keeps its old bytes.
  if (text.empty()) {
    field.indicator = SQL_NULL_DATA;
    return;
  }
  size_t length = std::min(text.size(), field.buffer.size() - 1);
  // text[length] is the first byte left out. If it is a UTF-8 continuation byte, the cut falls
  // inside a character, so it moves back to that character's lead byte. With a 50-byte buffer and
  // a 3-byte character at 48 to 50, length goes from 49 to 48 and the whole character is dropped.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(field.buffer.data(), text.data(), length);
  field.buffer[length] = '\0';
  field.indicator = static_cast<SQLLEN>(length);
}

// The type of value decides how many bytes are copied, with no check against the buffer. The casts
// in FillValue therefore have to match the sizes in BindingFor: a double put into the 4-byte
// buffer of kFieldSingle would run past its end.
template <typename T>
void PutValue(BoundField& field, const T& value) {
  std::memcpy(field.buffer.data(), &value, sizeof value);
  field.indicator = sizeof value;
}

}  // namespace

BoundField BindingFor(uint16_t code, int16_t size) {
  BoundField field;
  field.code = code;
  switch (code) {
    case kFieldText: field.cType = SQL_C_CHAR; field.buffer.resize(kTextBuffer); break;
    case kFieldNumericText:
      field.cType = SQL_C_CHAR;
      // A negative size counts as 0. Size 10 gives 60 bytes, which is room for 59 bytes of text
      // and the zero byte.
      field.buffer.resize(static_cast<size_t>(std::max<int16_t>(size, 0)) + 50);
      break;
    case kFieldDouble: field.cType = SQL_C_DOUBLE; field.buffer.resize(8); break;
    case kFieldSingle: field.cType = SQL_C_FLOAT; field.buffer.resize(4); break;
    case kFieldInt32: field.cType = SQL_C_SLONG; field.buffer.resize(4); break;
    case kFieldUInt32: field.cType = SQL_C_ULONG; field.buffer.resize(4); break;
    case kFieldInt16: field.cType = SQL_C_SSHORT; field.buffer.resize(2); break;
    case kFieldUInt16: field.cType = SQL_C_USHORT; field.buffer.resize(2); break;
    case kFieldTimestamp: field.cType = SQL_C_TYPE_TIMESTAMP; field.buffer.resize(sizeof(SQL_TIMESTAMP_STRUCT)); break;
    case kFieldTime: field.cType = SQL_C_TYPE_TIME; field.buffer.resize(sizeof(SQL_TIME_STRUCT)); break;
    case kFieldDate: field.cType = SQL_C_TYPE_DATE; field.buffer.resize(sizeof(SQL_DATE_STRUCT)); break;
    case kFieldInt8: field.cType = SQL_C_STINYINT; field.buffer.resize(2); break;
    case kFieldBit: field.cType = SQL_C_BIT; field.buffer.resize(2); break;
    case kFieldTinyInt: field.cType = SQL_C_TINYINT; field.buffer.resize(2); break;
    // An unknown code keeps cType 0 and an empty buffer, so the field stays unbound.
    default: break;
  }
  return field;
}

void FillValue(CPdbTableFile& file, BoundField& field) {
  switch (field.code) {
    case kFieldText:
    // The conversion can lengthen a text, as one Windows-1252 byte may take up to three in UTF-8,
    // so PutText measures the converted text.
    case kFieldNumericText: PutText(field, Cp1252ToUtf8(file.ReadString())); break;
    case kFieldDouble: PutValue(field, file.ReadDoubleBE()); break;
    case kFieldSingle: PutValue(field, static_cast<float>(file.ReadFloatBE())); break;
    case kFieldInt32: PutValue(field, static_cast<SQLINTEGER>(file.ReadUInt32BE())); break;
    case kFieldUInt32: PutValue(field, static_cast<SQLUINTEGER>(file.ReadUInt32BE())); break;
    // The bits are read unsigned and the cast gives them their sign: 0xFFFE becomes -2.
    case kFieldInt16: PutValue(field, static_cast<SQLSMALLINT>(file.ReadUInt16BE())); break;
    case kFieldUInt16: PutValue(field, static_cast<SQLUSMALLINT>(file.ReadUInt16BE())); break;
    case kFieldTimestamp: {
      const PdbTimestamp stored = file.ReadTimestamp();
      // Seconds and fraction do not count here: a value with only those set also becomes NULL.
      if (stored.year == 0 && stored.month == 0 && stored.day == 0 && stored.hour == 0 && stored.minute == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      SQL_TIMESTAMP_STRUCT value{};
      value.year = static_cast<SQLSMALLINT>(stored.year);
      value.month = stored.month;
      value.day = stored.day;
      value.hour = stored.hour;
      value.minute = stored.minute;
      // The seconds are stored little-endian, as this host keeps them.
      value.second = stored.second;
      value.fraction = stored.fraction;
      PutValue(field, value);
      break;
    }
    case kFieldTime: {
      uint8_t hour = 0;
      uint8_t minute = 0;
      file.ReadTimeBytes(hour, minute);
      if (hour == 0 && minute == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      // The file gives only hour and minute; the zeroed struct supplies second 0.
      SQL_TIME_STRUCT value{};
      value.hour = hour;
      value.minute = minute;
      PutValue(field, value);
      break;
    }
    case kFieldDate: {
      uint16_t stored = 0;
      file.Read(&stored, 2);
      if (stored == 0) {
        field.indicator = SQL_NULL_DATA;
        break;
      }
      int year = 0;
      int month = 0;
      int day = 0;
      UnpackDate(stored, year, month, day);
      SQL_DATE_STRUCT value{};
      value.year = static_cast<SQLSMALLINT>(year);
      value.month = static_cast<SQLUSMALLINT>(month);
      value.day = static_cast<SQLUSMALLINT>(day);
      PutValue(field, value);
      break;
    }
    case kFieldInt8:
    case kFieldBit:
    case kFieldTinyInt: {
      field.buffer[0] = static_cast<char>(file.ReadByte());
      field.indicator = 1;
      break;
    }
    default: break;
  }
}

}  // namespace tavrin
