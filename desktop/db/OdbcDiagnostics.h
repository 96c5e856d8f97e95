#pragma once
// The first diagnostic record of an ODBC handle, as the reports show it.
#include <cstdint>
#include <string>

namespace tavrin {

struct OdbcDiagRecord {
  std::string state;    // five characters, empty when there is no record
  int32_t nativeError = 0;
  std::string message;  // at most 299 characters
};

// Reads record 1 of the handle (handleType: 1 environment, 2 connection,
// 3 statement). A null handle or a handle without a record gives an empty
// state and message and a native code of 0.
OdbcDiagRecord ReadFirstDiagRecord(int16_t handleType, void* handle);

}  // namespace tavrin
