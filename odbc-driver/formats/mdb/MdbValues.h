#pragma once
// Decoding of the stored values of Access (Jet) columns into exact texts and
// dates, independent of the library that finds the rows.
#include <cstdint>
#include <string>
#include <string_view>

#include "odbc-driver/formats/TableModel.h"

namespace tavrin {

// Currency: a 64-bit count of ten-thousandths, as exact text with four decimals ("-12.3400").
std::string AccessCurrencyText(std::int64_t tenThousandths);

// Numeric (Jet 4): a sign byte (0x80 negative) and a 128-bit magnitude stored
// as four little-endian 32-bit words, the most significant first; `scale`
// decimals. The text has exactly `scale` decimals.
std::string AccessNumericText(const unsigned char bytes[17], int scale);

// Date/Time: days since 1899-12-30, the fraction the time of day (also for
// days before 1899-12-30: -1.25 is 1899-12-29 06:00). False outside years 1-9999.
bool AccessDateTime(double stored, FileDateTime& out);

// Replication ID: 16 bytes as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string AccessGuidText(const unsigned char bytes[16]);

// Jet 4 text: UTF-16LE, or its compressed form (0xFF 0xFE, then runs of one-byte
// characters and two-byte characters switched by a 0 byte). To UTF-8.
std::string Jet4TextToUtf8(std::string_view stored);

// Jet 3 text in the database's code page, to UTF-8.
std::string Jet3TextToUtf8(std::string_view stored, unsigned codePage);

}  // namespace tavrin
