/*
 * Turns the rows of an ODBC result set into handheld database records, one row at a time.
 * BeginRecords lays out one shared buffer and binds the supported columns to it, so it must run
 * after Open and before BuildRecord. BuildRecord fetches into those bindings, falls back to
 * reading pieces or single values when the bound data is not enough, then has AppendValue encode
 * each supported column. AppendValue also gathers the range of each integer column, which
 * WidenColumnsToFit checks later. A widened type reaches the records only after BeginRecords has
 * run again.
 */
#include "desktop/db/OdbcTableReader.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "container/ByteOrder.h"
#include "desktop/db/AppContext.h"
#include "desktop/db/ColumnTypes.h"
#include "desktop/db/OdbcDiagnostics.h"
#include "desktop/db/ValueText.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

constexpr size_t kFixedBufferSize = 24;
// Text buffers: the described size in UTF-8 bytes (up to four a character,
// and room for a sign and a point of a number as text), but no more than
// this; a longer value is fetched in pieces. Some drivers fill the whole
// bound buffer on every fetch, so a buffer of the longest record text would
// cost more than the rare long value.
constexpr size_t kLongestBoundText = 2048;
constexpr size_t kReliableTextSize = kLongestBoundText / 4 - 2;
constexpr size_t kTextPiece = 16384;

// A described size of 10 gives (10 + 2) * 4 + 1 = 49 bytes, the last one for the terminating zero.
// The largest size calculated this way is 510, which gives 2049 bytes, the same as the cap; a size
// of 0 or above 510 gets the cap directly.
size_t TextBufferBytes(SQLULEN describedSize) {
  if (describedSize == 0 || describedSize > kReliableTextSize) return kLongestBoundText + 1;
  return (static_cast<size_t>(describedSize) + 2) * 4 + 1;
}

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

// The integer types from narrowest to widest, each with the values its
// field holds.
struct IntegerField {
  int16_t type;
  int64_t low;
  int64_t high;
};
// WidenColumnsToFit looks only at the entries after the current type, so the order decides which
// type is picked. Every type that IsIntegerCType accepts needs an entry.
constexpr IntegerField kIntegerFields[] = {
    {kCTypeSTinyInt, -128, 127},
    {kCTypeTinyInt, 0, 255},
    {kCTypeShort, -32768, 32767},
    {kCTypeUShort, 0, 65535},
    {kCTypeLong, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    {kCTypeULong, 0, std::numeric_limits<uint32_t>::max()},
};
constexpr int64_t kLargestExactDouble = int64_t{1} << 53;

// The characters a stretch of UTF-8 text takes in a record: carriage
// returns none, tabs five, every other character one.
size_t RecordCharacters(const char* text, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) are skipped, so only the first byte of a character counts. A
    // two-byte character split between two pieces therefore still counts once in ReadWholeText.
    if ((c & 0xC0) == 0x80 || c == '\r') continue;
    count += c == '\t' ? 5 : 1;
  }
  return count;
}

// Has to run straight after the failed call, because the next ODBC call on the statement replaces
// its diagnostic records.
std::string Reason(SQLHSTMT statement) {
  const OdbcDiagRecord record = ReadFirstDiagRecord(SQL_HANDLE_STMT, statement);
  if (record.state.empty()) return "The driver gave no reason.";
  return "[" + record.state + "] " + record.message;
}

// A fetch that succeeded with a note other than a cut text (01004) or
// another warning of class 01: a value of the row was not delivered.
bool FetchLeftAValueOut(SQLHSTMT statement) {
  // Walks the diagnostic records from 1 until the driver has no more. A message too long for the 8
  // bytes gives SQL_SUCCESS_WITH_INFO, so that code also counts as a record found; only the first
  // two characters of the state decide.
  for (SQLSMALLINT number = 1;; ++number) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[8] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLGetDiagRec(SQL_HANDLE_STMT, statement, number, state, &native, message,
                                           sizeof message, &length);
    if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) return false;
    if (state[0] != '0' || state[1] != '1') return true;
  }
}

}  // namespace

bool AppendRecordText(std::vector<uint8_t>& record, const char* text, size_t length) {
  length = CompleteUtf8Length(text, length);
  // Plain ASCII is the same in Windows-1252: only text with a byte above it
  // goes through the conversion (and its copy).
  unsigned char high = 0;
  for (size_t i = 0; i < length; ++i) high |= static_cast<unsigned char>(text[i]);
  // Lives outside the branch because text may point into it until the loop below is done.
  std::string converted;
  if (high & 0x80) {
    converted = Utf8ToCp1252(std::string_view(text, length));
    text = converted.data();
    length = converted.size();
  }
  // From here one byte is one character, so the limit can be compared with byte counts. The
  // closing zero is not part of it: the longest text takes 32766 bytes.
  constexpr auto kLimit = static_cast<size_t>(kRecordTextLimit);
  record.reserve(record.size() + std::min(length, kLimit) + 1);
  size_t written = 0;
  bool cut = false;
  size_t i = 0;
  while (i < length) {
    // A run of characters kept as they are, up to the next carriage return
    // or tab.
    size_t end = i;
    while (end < length && text[end] != '\r' && text[end] != '\t') ++end;
    if (end > i) {
      const size_t take = std::min(end - i, kLimit - written);
      const auto* p = reinterpret_cast<const uint8_t*>(text + i);
      record.insert(record.end(), p, p + take);
      written += take;
      if (take < end - i) {
        cut = true;
        break;
      }
      i = end;
      continue;
    }
    // A carriage return is dropped before the limit is tested, so a text of exactly 32765
    // characters followed by one is not reported as cut.
    if (text[i++] == '\r') continue;
    if (written >= kLimit) {
      cut = true;
      break;
    }
    const size_t spaces = std::min<size_t>(5, kLimit - written);
    record.insert(record.end(), spaces, ' ');
    written += spaces;
  }
  record.push_back(0);
  return cut;
}

COdbcTableReader::COdbcTableReader(CAppContext& context) : COdbcResultSet(context) {}

COdbcTableReader::~COdbcTableReader() { EndRecords(); }

int COdbcTableReader::Open(SQLHDBC connection, const std::string& query) {
  const int result = COdbcResultSet::Open(connection, query);
  supportedCount = 0;
  boundColumnCount = GetColumnCount();
  ranges_.assign(static_cast<size_t>(std::max<int16_t>(boundColumnCount, 0)), ValueRange());
  // Clearing widened_ before the loop below makes GetColumnType give the described types of the
  // new query, not types widened for the last one.
  widened_.assign(ranges_.size(), 0);
  getDataOnBound_ = false;
  if (result) {
    for (int16_t column = 0; column < boundColumnCount; ++column) {
      if (GetColumnType(column) != kCTypeUnsupported) ++supportedCount;
    }
    // When the driver does not answer, getDataOnBound_ stays false and BuildRecord reads a row
    // with a long text again, unbound, instead of asking for the bound column.
    SQLUINTEGER extensions = 0;
    if (Succeeded(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))) {
      getDataOnBound_ = (extensions & SQL_GD_BOUND) != 0;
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
  const auto count = static_cast<size_t>(boundColumnCount);
  columns_.assign(count, BoundColumn());
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    BoundColumn& column = columns_[i];
    column.type = GetColumnType(static_cast<int16_t>(i));
    if (column.type == kCTypeUnsupported) continue;
    if (column.type == kCTypeChar || column.type == kCTypeNumeric) {
      column.cType = SQL_C_CHAR;
      column.size = TextBufferBytes(describedSizes[i]);
    } else if (IsIntegerCType(column.type)) {
      column.cType = SQL_C_SBIGINT;
      column.size = sizeof(int64_t);
    } else {
      column.cType = FetchCType(column.type);
      column.size = kFixedBufferSize;
    }
    column.offset = total;
    // Rounds each size up to a multiple of 8, so every buffer starts at an aligned offset: 49
    // bytes take 56.
    total += (column.size + 7) / 8 * 8;
  }
  buffers_.assign(total, 0);
  BindColumns();
  bound_ = true;
}

// The driver keeps the address of each buffer and indicator and writes there on every fetch, so
// columns_ and buffers_ must not be resized while bound. ODBC numbers columns from 1, hence i + 1.
void COdbcTableReader::BindColumns() {
  for (size_t i = 0; i < columns_.size(); ++i) {
    BoundColumn& column = columns_[i];
    if (column.type == kCTypeUnsupported) continue;
    SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), column.cType, buffers_.data() + column.offset,
               static_cast<SQLLEN>(column.size), &column.indicator);
  }
}

void COdbcTableReader::EndRecords() {
  if (!bound_) return;
  // Unbinding comes before the vectors are cleared, otherwise the driver would keep pointers to
  // indicators that no longer exist.
  if (statement != SQL_NULL_HSTMT) SQLFreeStmt(statement, SQL_UNBIND);
  columns_.clear();
  buffers_.clear();
  bound_ = false;
}

void COdbcTableReader::NoteUnreadable(size_t column, const std::string& reason) {
  columns_[column].failed = true;
  notes_.unreadable.push_back({static_cast<int16_t>(column), reason});
}

// Calls SQLGetData until the value ends; each call continues where the last one stopped. A null
// clears whole and sets the column's indicator, so AppendValue sees it as missing. On false, text
// may hold part of the value, and the caller has to mark the column as failed.
bool COdbcTableReader::ReadWholeText(size_t number, BoundColumn& column, std::string& reason) {
  column.text.clear();
  column.whole = true;
  char piece[kTextPiece];
  size_t characters = 0;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(number), SQL_C_CHAR, piece,
                                        sizeof piece, &indicator);
    if (result == SQL_NO_DATA) return true;
    if (!Succeeded(result)) {
      reason = Reason(statement);
      return false;
    }
    if (indicator == SQL_NULL_DATA) {
      column.whole = false;
      column.indicator = SQL_NULL_DATA;
      return true;
    }
    // The indicator gives the bytes left before this call, and a full piece holds 16383 bytes and
    // a zero. A value of 20000 bytes arrives as 16383 and then, with an indicator of 3617, the
    // rest.
    const bool more = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece);
    const size_t bytes = more ? sizeof piece - 1 : static_cast<size_t>(indicator);
    column.text.append(piece, bytes);
    characters += RecordCharacters(piece, bytes);
    // Past the longest record text the rest would be cut anyway.
    if (!more || characters > static_cast<size_t>(kRecordTextLimit)) return true;
  }
}

bool COdbcTableReader::ReadRowValueByValue(int32_t row) {
  SQLFreeStmt(statement, SQL_UNBIND);
  currentRow = kUnknownRow;
  const bool fetched = FetchRow(row);
  // Goes through the columns in ascending order, which drivers may require of SQLGetData. One
  // unreadable value is noted and the others are still read.
  for (size_t i = 0; fetched && i < columns_.size(); ++i) {
    BoundColumn& column = columns_[i];
    if (column.type == kCTypeUnsupported) continue;
    column.whole = false;
    std::string reason;
    if (column.cType == SQL_C_CHAR) {
      if (!ReadWholeText(i + 1, column, reason)) NoteUnreadable(i, reason);
      continue;
    }
    const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(i + 1), column.cType,
                                        buffers_.data() + column.offset, static_cast<SQLLEN>(column.size),
                                        &column.indicator);
    if (!Succeeded(result)) NoteUnreadable(i, Reason(statement));
  }
  // Runs after a failed fetch too: the next BuildRecord expects the columns bound.
  BindColumns();
  return fetched;
}

uint32_t COdbcTableReader::BuildRecord(int32_t row, std::vector<uint8_t>& record) {
  record.clear();
  notes_.Clear();
  if (!bound_ || !isOpen || row < 0 || row >= rowCount) return 0;
  for (BoundColumn& column : columns_) {
    column.whole = false;
    column.failed = false;
  }
  bool fetched = FetchRow(row);
  bool valueByValue = false;
  if (!fetched) {
    // A value the driver could not convert fails the whole fetch; anything
    // else (no such row, a lost connection) fails the record.
    if (lastResult != SQL_ERROR) return 0;
    valueByValue = true;
  } else if (lastResult == SQL_SUCCESS_WITH_INFO && FetchLeftAValueOut(statement)) {
    valueByValue = true;
  }
  if (!valueByValue) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      BoundColumn& column = columns_[i];
      if (column.cType != SQL_C_CHAR || column.indicator == SQL_NULL_DATA) continue;
      // SQL_NO_TOTAL is negative and would pass for a short value, so it is tested on its own. The
      // closing zero needs a byte too: in a 49-byte buffer a 48-byte text is whole and a 49-byte
      // one is cut.
      if (column.indicator != SQL_NO_TOTAL && column.indicator < static_cast<SQLLEN>(column.size)) continue;
      // Longer than its buffer: the whole value, in pieces.
      if (!getDataOnBound_) {
        valueByValue = true;
        break;
      }
      std::string reason;
      if (!ReadWholeText(i + 1, column, reason)) NoteUnreadable(i, reason);
    }
  }
  if (valueByValue) {
    notes_.Clear();
    for (BoundColumn& column : columns_) {
      column.whole = false;
      column.failed = false;
    }
    if (!ReadRowValueByValue(row)) return 0;
  }

  const auto supported = static_cast<size_t>(supportedCount);
  record.resize(2 * supported);
  size_t slot = 0;
  for (size_t column = 0; column < columns_.size() && slot < supported; ++column) {
    if (columns_[column].type == kCTypeUnsupported) continue;
    // The offset is the record size before the value is added. An 8-bit column holding 7 and a
    // text "Hi" give a table of 4 bytes with the offsets 4 and 5, and 8 bytes in all.
    // record.data() is taken anew each time, since AppendValue may move the vector's memory.
    PutUInt16BE(record.data() + 2 * slot, static_cast<uint16_t>(record.size()));
    AppendValue(record, column);
    ++slot;
  }
  return static_cast<uint32_t>(record.size());
}

void COdbcTableReader::AppendValue(std::vector<uint8_t>& record, size_t index) {
  BoundColumn& column = columns_[index];
  const char* buffer = buffers_.data() + column.offset;
  // A whole text ignores the indicator, which may still belong to the bound fetch made before the
  // pieces were read. failed counts on its own because a failed read can leave whole set with only
  // part of the text.
  const bool missing = column.failed || (!column.whole && column.indicator == SQL_NULL_DATA);
  switch (column.type) {
    case kCTypeChar:
    case kCTypeNumeric: {
      if (missing) {
        record.push_back(0);
        return;
      }
      bool cut;
      if (column.whole) {
        cut = AppendRecordText(record, column.text.data(), column.text.size());
      } else {
        // The text ends at its first zero, or earlier when the indicator gives a smaller length. A
        // negative indicator gives no length and is passed over.
        size_t length = strnlen(buffer, column.size);
        if (column.indicator >= 0 && static_cast<size_t>(column.indicator) < length) {
          length = static_cast<size_t>(column.indicator);
        }
        cut = AppendRecordText(record, buffer, length);
      }
      if (cut) notes_.cutTexts.push_back(static_cast<int16_t>(index));
      return;
    }
    case kCTypeSTinyInt:
    case kCTypeTinyInt:
    case kCTypeShort:
    case kCTypeUShort:
    case kCTypeLong:
    case kCTypeULong: {
      const int64_t value = missing ? 0 : Read<int64_t>(buffer);
      if (!missing) {
        ValueRange& range = ranges_[index];
        range.low = range.seen ? std::min(range.low, value) : value;
        range.high = range.seen ? std::max(range.high, value) : value;
        range.seen = true;
      }
      // Only the low bytes are kept: 300 in an 8-bit field is written as 44. The range noted above
      // is what lets WidenColumnsToFit find such a column afterwards.
      if (column.type == kCTypeSTinyInt || column.type == kCTypeTinyInt) {
        record.push_back(static_cast<uint8_t>(value));
      } else if (column.type == kCTypeShort || column.type == kCTypeUShort) {
        AppendUInt16BE(record, static_cast<uint16_t>(value));
      } else {
        AppendUInt32BE(record, static_cast<uint32_t>(value));
      }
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
    case kCTypeBit:
      record.push_back(missing ? 0 : (Read<uint8_t>(buffer) != 0 ? 1 : 0));
      return;
    case kCTypeDate: {
      if (missing) {
        AppendUInt16BE(record, 0);
        return;
      }
      const auto date = Read<SQL_DATE_STRUCT>(buffer);
      // The packed date keeps the year in seven bits from 1904: any other
      // year would come back as another date.
      if (date.year < kFirstPackedYear || date.year > kLastPackedYear) {
        notes_.datesOutOfRange.push_back(static_cast<int16_t>(index));
        AppendUInt16BE(record, 0);
        return;
      }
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

int16_t COdbcTableReader::GetColumnType(int16_t column) {
  if (column >= 0 && static_cast<size_t>(column) < widened_.size() && widened_[static_cast<size_t>(column)] != 0) {
    return widened_[static_cast<size_t>(column)];
  }
  return COdbcResultSet::GetColumnType(column);
}

bool COdbcTableReader::WidenColumnsToFit() {
  bool changed = false;
  for (size_t i = 0; i < ranges_.size(); ++i) {
    const int16_t type = GetColumnType(static_cast<int16_t>(i));
    const ValueRange& range = ranges_[i];
    if (!IsIntegerCType(type) || !range.seen) continue;
    const IntegerField* field = std::find_if(std::begin(kIntegerFields), std::end(kIntegerFields),
                                             [type](const IntegerField& f) { return f.type == type; });
    if (range.low >= field->low && range.high <= field->high) continue;
    int16_t wider = 0;
    // A kCTypeSTinyInt column with values from 0 to 200 becomes kCTypeTinyInt; with -5 to 200 it
    // becomes kCTypeShort, as the unsigned range starts at 0.
    for (const IntegerField* next = field + 1; next != std::end(kIntegerFields) && wider == 0; ++next) {
      if (range.low >= next->low && range.high <= next->high) wider = next->type;
    }
    if (wider == 0) {
      // No integer type fits. 5000000000 goes to a double; 2^53 + 1, which a double cannot hold,
      // goes to text, as does any such column in edition 2.
      const bool exact = range.low >= -kLargestExactDouble && range.high <= kLargestExactDouble;
      wider = exact && context_.edition != 2 ? kCTypeDouble : kCTypeNumeric;
    }
    // BoundColumn keeps the type it got in BeginRecords, so records go on in the old type until
    // that is called again. Records built earlier keep the old field too and have to be built anew
    // to match.
    widened_[i] = wider;
    changed = true;
  }
  return changed;
}

}  // namespace tavrin
