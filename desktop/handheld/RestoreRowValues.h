#pragma once
// The buffers a restore binds for the fields of a backup copy: one per
// field, of the C type its field code calls for, filled from a record.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

class CPdbTableFile;

struct BoundField {
  uint16_t code = 0;
  SQLSMALLINT cType = 0;  // 0: not bound, the column receives no value
  std::vector<char> buffer;
  SQLLEN indicator = SQL_NULL_DATA;
};

// The buffer for a field of that code and size (its column size, for a
// numeric text).
BoundField BindingFor(uint16_t code, int16_t size);

// Reads the value at the file's current position into the field's buffer:
// an empty text, a time of 0:00, a zero date and an empty timestamp become
// NULL.
void FillValue(CPdbTableFile& file, BoundField& field);

}  // namespace tavrin
