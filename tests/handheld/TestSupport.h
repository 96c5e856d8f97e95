#pragma once
// Shared pieces of the handheld tests: an in-memory table reader that builds
// its records exactly as the desktop readers do, file helpers, and the check
// of a written file against an independent Palm database reader.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/db/TableReader.h"

namespace tavrin::test {

struct DateValue {
  int year, month, day;
};
struct TimeValue {
  int hour, minute, second;
};
struct TimestampValue {
  int year, month, day, hour, minute, second;
  uint32_t fraction;
};
// One cell: NULL, a text (UTF-8), a number or a date/time value.
using Value = std::variant<std::monostate, std::string, int64_t, double, DateValue, TimeValue, TimestampValue>;

struct Column {
  std::string name;
  int16_t valueClass;  // bound C type code; 0 = unsupported
  int16_t size = 10;
  int16_t decimals = 0;
};

// Rows in memory, records built by the value rules of the desktop readers:
// texts lose CR, tabs become five spaces, at most 32765 characters, then a
// zero byte; numbers big-endian; NULL as the zero value of the type.
class CMemoryTableReader : public CTableReader {
 public:
  CMemoryTableReader(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  int16_t GetColumnCount() override { return static_cast<int16_t>(columns_.size()); }
  int32_t GetRowCount() override { return rowCountOverride_ ? *rowCountOverride_ : static_cast<int32_t>(rows_.size()); }
  std::string GetColumnName(int16_t column) override { return columns_[column].name; }
  int16_t GetColumnType(int16_t column) override { return columns_[column].valueClass; }
  int16_t GetColumnSize(int16_t column) override { return columns_[column].size; }
  int16_t GetColumnDecimals(int16_t column) override { return columns_[column].decimals; }
  std::string GetValueText(int32_t, int16_t) override { return {}; }
  uint32_t BuildRecord(int32_t row, std::vector<uint8_t>& record) override;
  void BeginRecords() override { ++beginCalls; }
  void EndRecords() override { ++endCalls; }

  // Reports this many rows; rows past the stored ones repeat the last one
  // (so large results cost no memory), or fail when failFromRow is reached.
  void SetRowCount(int32_t count) { rowCountOverride_ = count; }
  std::optional<int32_t> failFromRow;
  // Texts are taken whole (no 32765 cut), as a reader with its own rule may.
  bool keepLongTexts = false;
  int beginCalls = 0;
  int endCalls = 0;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<Value>> rows_;
  std::optional<int32_t> rowCountOverride_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(std::initializer_list<int> values);
// The bytes of a text, without a zero byte.
std::vector<uint8_t> TextBytes(const std::string& text);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
std::string Hex(const std::vector<uint8_t>& bytes);

// A fresh folder below the test's working folder.
std::string FreshFolder(const std::string& name);

// Reads the file with Palm::PDB and expects it to agree with our container
// reader on name, type, creator, record count and record offsets (the
// independent reader gives each record's bytes; the offsets follow from
// them and the app info block).
void ExpectIndependentReaderAgrees(const std::string& path);

}  // namespace tavrin::test
