#pragma once
// The ODBC result set with bound column buffers, building the record image
// of a row in the handheld table-database layout: an offset table (one
// big-endian 16-bit offset per supported column) followed by the values in
// column order. Texts are Windows-1252 in the record.
#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/db/OdbcResultSet.h"

namespace tavrin {

// Longest text a record takes, in characters.
inline constexpr int32_t kRecordTextLimit = 32765;

// Appends a text value of a record: carriage returns removed, each tab made
// five spaces, converted from UTF-8 to Windows-1252, cut to
// kRecordTextLimit characters, then a zero byte.
void AppendRecordText(std::vector<uint8_t>& record, const char* text, size_t length);

class COdbcTableReader : public COdbcResultSet {
 public:
  explicit COdbcTableReader(CAppContext& context);
  ~COdbcTableReader() override;

  int Open(SQLHDBC connection, const std::string& query) override;
  void Close() override;

  // Binds a buffer to every supported column.
  void BeginRecords() override;
  // Fetches row (from 0) and builds its record into record. Returns the
  // record length; 0 (and an empty record) when the row is not below the row
  // count, cannot be fetched, or BeginRecords has not bound the columns.
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;
  // Unbinds the columns and frees the buffers.
  void EndRecords() override;

  int16_t GetSupportedCount() const { return supportedCount; }

 private:
  void AppendValue(std::vector<uint8_t>& record, size_t column) const;

  std::vector<SQLLEN> indicators;
  std::vector<std::unique_ptr<char[]>> columnBuffers;
  int16_t supportedCount = 0;
  int16_t boundColumnCount = 0;
  int32_t textLimit = kRecordTextLimit;
  bool bound_ = false;
};

}  // namespace tavrin
