#include "desktop/db/OdbcTableReader.h"

#include <sqlext.h>

#include <cstring>

#include "container/ByteOrder.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/ValueText.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr size_t kFixedBufferSize = 20;

template <typename T>
T Read(const char* buffer) {
  T value;
  std::memcpy(&value, buffer, sizeof(T));
  return value;
}

void AppendBytes(std::vector<uint8_t>& record, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  record.insert(record.end(), p, p + count);
}

}  // namespace

void AppendRecordText(std::vector<uint8_t>& record, const char* text, size_t length) {
  const std::string singleByte = Utf8ToCp1252(std::string_view(text, CompleteUtf8Length(text, length)));
  size_t written = 0;
  for (char c : singleByte) {
    if (written >= static_cast<size_t>(kRecordTextLimit)) break;
    if (c == '\r') continue;
    if (c == '\t') {
      for (int i = 0; i < 5 && written < static_cast<size_t>(kRecordTextLimit); ++i, ++written) record.push_back(' ');
      continue;
    }
    record.push_back(static_cast<uint8_t>(c));
    ++written;
  }
  record.push_back(0);
}

COdbcTableReader::COdbcTableReader(CAppContext& context) : COdbcResultSet(context) {}

COdbcTableReader::~COdbcTableReader() { EndRecords(); }

int COdbcTableReader::Open(SQLHDBC connection, const std::string& query) {
  const int result = COdbcResultSet::Open(connection, query);
  supportedCount = 0;
  boundColumnCount = GetColumnCount();
  if (result) {
    for (int16_t column = 0; column < boundColumnCount; ++column) {
      if (GetColumnType(column) != kCTypeUnsupported) ++supportedCount;
    }
  }
  return result;
}

void COdbcTableReader::Close() {
  EndRecords();
  COdbcResultSet::Close();
}

void COdbcTableReader::BeginRecords() {
  EndRecords();
  if (!isOpen) return;
  const auto columns = static_cast<size_t>(boundColumnCount);
  indicators.assign(columns, 0);
  columnBuffers.clear();
  columnBuffers.resize(columns);
  for (size_t i = 0; i < columns; ++i) {
    const int16_t type = GetColumnType(static_cast<int16_t>(i));
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (type == kCTypeChar || type == kCTypeNumeric) {
      // One byte beyond the longest text for the driver's terminating zero.
      const auto size = static_cast<size_t>(textLimit) + 1;
      columnBuffers[i] = std::make_unique<char[]>(size);
      SQLBindCol(statement, number, SQL_C_CHAR, columnBuffers[i].get(), static_cast<SQLLEN>(size), &indicators[i]);
    } else if (type != kCTypeUnsupported) {
      columnBuffers[i] = std::make_unique<char[]>(kFixedBufferSize);
      SQLBindCol(statement, number, type, columnBuffers[i].get(), kFixedBufferSize, &indicators[i]);
    }
  }
  bound_ = true;
}

void COdbcTableReader::EndRecords() {
  if (!bound_) return;
  if (statement != SQL_NULL_HSTMT) SQLFreeStmt(statement, SQL_UNBIND);
  columnBuffers.clear();
  indicators.clear();
  bound_ = false;
}

uint32_t COdbcTableReader::BuildRecord(int32_t row, std::vector<uint8_t>& record) {
  record.clear();
  if (!bound_ || !isOpen || row < 0 || row >= rowCount) return 0;
  if (!FetchRow(row)) return 0;
  const auto supported = static_cast<size_t>(supportedCount);
  record.resize(2 * supported);
  size_t slot = 0;
  for (size_t column = 0; column < columnBuffers.size() && slot < supported; ++column) {
    if (!columnBuffers[column]) continue;
    PutUInt16BE(record.data() + 2 * slot, static_cast<uint16_t>(record.size()));
    AppendValue(record, column);
    ++slot;
  }
  return static_cast<uint32_t>(record.size());
}

void COdbcTableReader::AppendValue(std::vector<uint8_t>& record, size_t column) const {
  const int16_t type = static_cast<int16_t>(columnTypes[column]);
  const char* buffer = columnBuffers[column].get();
  const SQLLEN indicator = indicators[column];
  const bool missing = indicator == SQL_NULL_DATA;
  switch (type) {
    case kCTypeChar:
    case kCTypeNumeric: {
      if (missing) {
        record.push_back(0);
        return;
      }
      size_t length = strnlen(buffer, static_cast<size_t>(textLimit) + 1);
      if (indicator >= 0 && static_cast<size_t>(indicator) < length) length = static_cast<size_t>(indicator);
      AppendRecordText(record, buffer, length);
      return;
    }
    case kCTypeDouble: {
      uint8_t bytes[8];
      SwapDoubleBE(bytes, missing ? 0.0 : Read<double>(buffer));
      AppendBytes(record, bytes, 8);
      return;
    }
    case kCTypeFloat: {
      uint8_t bytes[4];
      const float value = missing ? 0.0f : Read<float>(buffer);
      uint32_t bits;
      std::memcpy(&bits, &value, 4);
      SwapFloatBE(bytes, bits);
      AppendBytes(record, bytes, 4);
      return;
    }
    case kCTypeLong:
    case kCTypeULong:
      AppendUInt32BE(record, missing ? 0 : Read<uint32_t>(buffer));
      return;
    case kCTypeShort:
    case kCTypeUShort:
      AppendUInt16BE(record, missing ? 0 : Read<uint16_t>(buffer));
      return;
    case kCTypeBit:
      record.push_back(missing ? 0 : (Read<uint8_t>(buffer) != 0 ? 1 : 0));
      return;
    case kCTypeSTinyInt:
    case kCTypeTinyInt:
      record.push_back(missing ? 0 : Read<uint8_t>(buffer));
      return;
    case kCTypeDate: {
      if (missing) {
        AppendUInt16BE(record, 0);
        return;
      }
      const auto date = Read<SQL_DATE_STRUCT>(buffer);
      const uint16_t packed = PackDate(date.year, date.month, date.day);  // already in stored order
      AppendBytes(record, &packed, 2);
      return;
    }
    case kCTypeTime: {
      if (missing) {
        record.insert(record.end(), 2, 0);
        return;
      }
      const auto time = Read<SQL_TIME_STRUCT>(buffer);
      record.push_back(static_cast<uint8_t>(time.hour));
      record.push_back(static_cast<uint8_t>(time.minute));
      return;
    }
    case kCTypeTimestamp: {
      if (missing) {
        record.insert(record.end(), 16, 0);
        return;
      }
      const auto stamp = Read<SQL_TIMESTAMP_STRUCT>(buffer);
      PdbTimestamp value;
      value.year = static_cast<uint16_t>(stamp.year);
      value.month = stamp.month;
      value.day = stamp.day;
      value.hour = stamp.hour;
      value.minute = stamp.minute;
      value.second = stamp.second;
      value.fraction = stamp.fraction;
      SwapTimestamp(&value);  // every field big-endian except the seconds
      AppendBytes(record, &value, sizeof value);
      return;
    }
    default:
      return;
  }
}

}  // namespace tavrin
