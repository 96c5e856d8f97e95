/*
 * Runs the export query again over ODBC and compares its rows with those in the table file.
 * CheckAgainstSource pairs each file field with a result column, then walks both sides row by row;
 * FetchCell reads a source cell in the type the field code calls for, and CompareCell reads the
 * stored value and gives a Verdict. Rows are paired by position alone, so the query has to deliver
 * them in the order in which the file was written. Unequal cells gather in the FidelityReport,
 * which FormatFidelityReport turns into text.
 */
#include "desktop/handheld/FidelityCheck.h"

#include <sqlext.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "desktop/db/OdbcDiagnostics.h"
#include "desktop/handheld/FieldCodes.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

// The years CompareCell accepts for a date field; a source date in 1903 or 2032 is reported as out
// of range, not as a changed value.
constexpr int kFirstPackedYear = 1904;
constexpr int kLastPackedYear = 2031;
// Buffer size for one piece of text, terminating NUL included, so a piece carries at most 4095
// bytes.
constexpr size_t kTextPiece = 4096;

bool Ok(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// The result is cut at 127 characters, enough for the numbers, dates and escapes formatted here.
// The attribute lets the compiler check the arguments against the format.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char text[128];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string DateText(int year, int month, int day) { return Printf("%04d-%02d-%02d", year, month, day); }
std::string TimeText(int hour, int minute, int second) { return Printf("%02d:%02d:%02d", hour, minute, second); }

// One cell of the source as fetched for the field's code.
struct SourceCell {
  // Set only after a successful read; an unreadable cell leaves it false, so unreadable has to be
  // tested first.
  bool null = false;
  bool unreadable = false;
  std::string readError;
  std::string text;  // texts: the whole value (UTF-8)
  // The field code decides which of the value members is filled: integer for bits and whole
  // numbers, number for both floating types, stamp for dates and times.
  int64_t integer = 0;
  double number = 0;
  // For a time field only hour, minute and second are set; the date part stays zero.
  SQL_TIMESTAMP_STRUCT stamp{};
};

// Statement handle that is freed when it goes.
class CStatement {
 public:
  // A failed allocation leaves the null handle, which the destructor skips and the user of the
  // class has to test for.
  explicit CStatement(SQLHDBC connection) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) handle_ = SQL_NULL_HSTMT;
  }
  ~CStatement() {
    if (handle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  // A copy would free the same handle a second time.
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;
  SQLHSTMT Handle() const { return handle_; }
  // Has to be called before the next ODBC call on this statement, because that call replaces the
  // diagnostics.
  std::string Error() const {
    const OdbcDiagRecord record = ReadFirstDiagRecord(SQL_HANDLE_STMT, handle_);
    return record.message.empty() ? std::string("the driver gave no reason") : record.state + " " + record.message;
  }

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The statement must stand on a fetched row. Many drivers hand out columns only in ascending order
// and each one once; the caller keeps to that because its column numbers rise from field to field.
SourceCell FetchCell(const CStatement& statement, SQLUSMALLINT column, uint16_t code) {
  SourceCell cell;
  SQLLEN indicator = 0;
  SQLRETURN result = SQL_ERROR;
  switch (code) {
    case kFieldText:
    case kFieldNumericText: {
      // Whole texts, however long: the driver hands them over in pieces.
      char piece[kTextPiece];
      // Each call continues where the last one stopped. A text of 10000 bytes comes as 4095, 4095
      // and 1810 bytes: the first two calls return SQL_SUCCESS_WITH_INFO for the truncation, the
      // third SQL_SUCCESS, which ends the loop.
      for (;;) {
        result = SQLGetData(statement.Handle(), column, SQL_C_CHAR, piece, sizeof piece, &indicator);
        if (result == SQL_NO_DATA) break;
        if (!Ok(result) || indicator == SQL_NULL_DATA) break;
        // The indicator gives the length left before this call, not the bytes delivered. If that
        // is unknown or does not fit with its NUL, the buffer is full and holds one byte less than
        // its size.
        const size_t got = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece)
                               ? sizeof piece - 1
                               : static_cast<size_t>(indicator);
        cell.text.append(piece, got);
        if (result == SQL_SUCCESS) break;
      }
      // No data after the pieces only means that the text has ended, so it must not count as a
      // failed read.
      if (result == SQL_NO_DATA) result = SQL_SUCCESS;
      break;
    }
    case kFieldDouble:
    case kFieldSingle:
      result = SQLGetData(statement.Handle(), column, SQL_C_DOUBLE, &cell.number, 0, &indicator);
      break;
    case kFieldTimestamp:
    case kFieldTimestampLegacy:
    case kFieldDate:
      result = SQLGetData(statement.Handle(), column, SQL_C_TYPE_TIMESTAMP, &cell.stamp, 0, &indicator);
      break;
    case kFieldTime: {
      SQL_TIME_STRUCT time{};
      result = SQLGetData(statement.Handle(), column, SQL_C_TYPE_TIME, &time, 0, &indicator);
      cell.stamp.hour = time.hour;
      cell.stamp.minute = time.minute;
      cell.stamp.second = time.second;
      break;
    }
    default:
      result = SQLGetData(statement.Handle(), column, SQL_C_SBIGINT, &cell.integer, 0, &indicator);
      break;
  }
  // A value the driver could only hand over changed (a text that is no
  // date, a number out of range) comes with a data exception (22xxx).
  const bool dataException = result == SQL_SUCCESS_WITH_INFO && !IsTextFieldCode(code) &&
                             ReadFirstDiagRecord(SQL_HANDLE_STMT, statement.Handle()).state.rfind("22", 0) == 0;
  // The reason is read at once, while the diagnostics still belong to the failed SQLGetData.
  if (!Ok(result) || dataException) {
    cell.unreadable = true;
    cell.readError = statement.Error();
  } else {
    cell.null = indicator == SQL_NULL_DATA;
  }
  return cell;
}

// A text as the handheld holds it: carriage returns dropped, tabs as five
// spaces, in Windows-1252 (UTF-8 here).
std::string HandheldText(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    // A CR LF pair is expected as LF alone; without this each text with such line ends would be
    // reported as changed.
    if (c == '\r') continue;
    if (c == '\t') result += "     ";
    else result += c;
  }
  return result;
}

// What one comparison found. The reason means something only when equal is false; it starts as
// ValueChanged and is replaced where a closer cause is known.
struct Verdict {
  bool equal = true;
  DifferenceReason reason = DifferenceReason::ValueChanged;
  std::string sourceText;
  std::string fileText;
};

// Compares in UTF-8 with the source text brought into the handheld's form. A NULL expects the
// empty text, so NULL and an empty source text both match an empty field.
Verdict CompareText(const SourceCell& cell, const std::string& stored) {
  Verdict verdict;
  const std::string expected = cell.null ? std::string() : HandheldText(cell.text);
  verdict.fileText = stored;
  verdict.sourceText = cell.null ? "NULL" : cell.text;
  // A text that does not survive the trip through Windows-1252 holds a character the code page
  // lacks.
  const std::string inCodePage = Cp1252ToUtf8(Utf8ToCp1252(expected));
  if (stored == expected) return verdict;
  verdict.equal = false;
  // The code page is tested before the cut: a text that has such a character and was also
  // shortened is reported under the code page.
  if (inCodePage != expected) {
    verdict.reason = DifferenceReason::NotInCodePage;
  } else if (stored.size() < expected.size() && expected.compare(0, stored.size(), stored) == 0) {
    verdict.reason = DifferenceReason::TextCut;
  }
  // Shows lengths in place of the texts, whose beginnings are the same. They are counted in
  // Windows-1252, one byte to a character: 300 source characters stored as 255 give "300
  // characters" and "255 characters".
  if (verdict.reason == DifferenceReason::TextCut) {
    verdict.sourceText = std::to_string(Utf8ToCp1252(expected).size()) + " characters";
    verdict.fileText = std::to_string(Utf8ToCp1252(stored).size()) + " characters";
  }
  return verdict;
}

// Seeks to the field and reads it in the form its code names, so each case must read exactly that
// form. The file side has no NULL of its own here: a NULL source cell equals a stored zero, FALSE,
// empty text or empty date.
Verdict CompareCell(CPdbTableFile& file, uint32_t record, int16_t field, uint16_t code, const SourceCell& cell) {
  if (IsTextFieldCode(code)) {
    file.Seek(file.FieldPosition(record, field));
    return CompareText(cell, Cp1252ToUtf8(file.ReadString()));
  }
  Verdict verdict;
  file.Seek(file.FieldPosition(record, field));
  switch (code) {
    case kFieldDouble:
    case kFieldSingle: {
      const double stored = code == kFieldDouble ? file.ReadDoubleBE() : file.ReadFloatBE();
      const double expected = cell.null ? 0.0 : cell.number;
      // For a single the source value is narrowed first; 0.1 as a double differs from 0.1 as a
      // float and would otherwise never match.
      verdict.equal = code == kFieldDouble ? stored == expected
                                           : static_cast<float>(stored) == static_cast<float>(expected);
      // 17 digits for a double and 9 for a float tell any two different values apart, so an
      // unequal pair does not print alike.
      const char* format = code == kFieldDouble ? "%.17g" : "%.9g";
      verdict.sourceText = cell.null ? "NULL" : Printf(format, expected);
      verdict.fileText = Printf(format, stored);
      break;
    }
    case kFieldDate: {
      int year = 0, month = 0, day = 0;
      file.ReadDate(year, month, day);
      // A month or day of zero marks a date field without a date.
      const bool storedEmpty = month == 0 || day == 0;
      verdict.fileText = storedEmpty ? std::string() : DateText(year, month, day);
      verdict.sourceText = cell.null ? "NULL" : DateText(cell.stamp.year, cell.stamp.month, cell.stamp.day);
      if (cell.null) {
        verdict.equal = storedEmpty;
      } else if (cell.stamp.year < kFirstPackedYear || cell.stamp.year > kLastPackedYear) {
        verdict.equal = false;
        verdict.reason = DifferenceReason::DateOutOfRange;
      } else {
        verdict.equal = !storedEmpty && year == cell.stamp.year && month == cell.stamp.month && day == cell.stamp.day;
      }
      break;
    }
    case kFieldTimestamp:
    case kFieldTimestampLegacy: {
      const PdbTimestamp value = file.ReadTimestamp();
      // The seconds are stored little-endian (see the reader).
      unsigned char secondBytes[2];
      // Taking the bytes in memory order, low one first, gives the same result on any host: 0x2D
      // 0x00 is 45 seconds.
      std::memcpy(secondBytes, &value.second, 2);
      const int seconds = secondBytes[0] | (secondBytes[1] << 8);
      verdict.fileText = DateText(value.year, value.month, value.day) + " " + TimeText(value.hour, value.minute, seconds);
      const SQL_TIMESTAMP_STRUCT& s = cell.stamp;
      verdict.sourceText = cell.null ? "NULL" : DateText(s.year, s.month, s.day) + " " + TimeText(s.hour, s.minute, s.second);
      // For a NULL only the stored date has to be zero. Otherwise the parts down to the second
      // must agree; the source's fraction is not looked at.
      verdict.equal = cell.null ? value.year == 0 && value.month == 0 && value.day == 0
                                : value.year == static_cast<uint16_t>(s.year) && value.month == s.month &&
                                      value.day == s.day && value.hour == s.hour && value.minute == s.minute &&
                                      seconds == s.second;
      break;
    }
    case kFieldTime: {
      uint8_t hour = 0, minute = 0;
      file.ReadTimeBytes(hour, minute);
      verdict.fileText = Printf("%02d:%02d", hour, minute);
      verdict.sourceText = cell.null ? "NULL" : TimeText(cell.stamp.hour, cell.stamp.minute, cell.stamp.second);
      // The handheld's time holds hours and minutes.
      verdict.equal = cell.null ? hour == 0 && minute == 0 : hour == cell.stamp.hour && minute == cell.stamp.minute;
      break;
    }
    case kFieldBit: {
      const bool stored = file.ReadByte() != 0;
      verdict.fileText = stored ? "TRUE" : "FALSE";
      verdict.sourceText = cell.null ? "NULL" : std::to_string(cell.integer);
      // Any source number but zero stands for TRUE, so 1 and -1 both match a stored TRUE.
      verdict.equal = stored == (!cell.null && cell.integer != 0);
      break;
    }
    default: {
      int64_t stored = 0;
      // The casts give the raw bits their sign: 0xFFFF is -1 in a kFieldInt16 field and 65535 in a
      // kFieldUInt16 field.
      switch (code) {
        case kFieldInt32: stored = static_cast<int32_t>(file.ReadUInt32BE()); break;
        case kFieldInt16: stored = static_cast<int16_t>(file.ReadUInt16BE()); break;
        case kFieldInt8: stored = static_cast<int8_t>(file.ReadByte()); break;
        case kFieldUInt32: stored = file.ReadUInt32BE(); break;
        case kFieldUInt16: stored = file.ReadUInt16BE(); break;
        case kFieldTinyInt: stored = file.ReadByte(); break;
        default: break;
      }
      verdict.fileText = std::to_string(stored);
      verdict.sourceText = cell.null ? "NULL" : std::to_string(cell.integer);
      // Compared in 64 bits, so a source value too large for the field shows up: 70000 stored in
      // 16 bits reads as 4464 and does not match.
      verdict.equal = stored == (cell.null ? 0 : cell.integer);
      break;
    }
  }
  return verdict;
}

// A value on one line of the summary: control characters as escapes, long
// values shortened.
std::string Shown(const std::string& value) {
  // Counts bytes of the value, not characters or the escapes written for them.
  constexpr size_t kShownBytes = 60;
  std::string text;
  for (const char c : value.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') text += "\\n";
    else if (c == '\t') text += "\\t";
    else if (byte < 0x20 || byte == 0x7F) text += Printf("\\x%02X", byte);
    else text += c;
  }
  // The cut can fall inside a UTF-8 character. Trailing continuation bytes go first, then their
  // lead byte, so no partial character is left; one that ends right at the cut goes as well.
  // Escapes are plain ASCII and stay.
  if (value.size() > kShownBytes) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    text += "...";
  }
  return "\"" + text + "\"";
}

// Relies on the field codes between these two being consecutive. A field outside the range is
// passed over and not counted as compared.
bool Comparable(uint16_t code) { return code >= kFieldText && code <= kFieldTimestampLegacy; }

}  // namespace

std::string DifferenceReasonText(DifferenceReason reason) {
  switch (reason) {
    case DifferenceReason::ValueChanged: return "another value";
    case DifferenceReason::TextCut: return "text cut";
    case DifferenceReason::DateOutOfRange: return "date out of range";
    case DifferenceReason::NotInCodePage: return "not representable in the handheld code page";
    case DifferenceReason::Unreadable: return "cell that could not be read";
    case DifferenceReason::MissingRow: return "row not in the file";
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

// True means the comparison ran to its end, not that the data agree: the caller has to look at
// report.differences too. False comes with errorText, and the report may then already hold counts
// and differences.
bool CheckAgainstSource(SQLHDBC connection, const std::string& query, CPdbTableFile& file, FidelityReport& report,
                        const FidelityOptions& options) {
  report = FidelityReport();
  const int16_t fields = file.GetColumnCount();
  report.fields = fields;
  report.fileRows = file.GetRowCount();
  // Without fields there is nothing to pair with the query's columns, so this ends before the
  // query runs.
  if (fields == 0) {
    report.errorText = "the file has no field table this reader understands (editions 0 and 1 write the text form)";
    return false;
  }
  CStatement statement(connection);
  if (statement.Handle() == SQL_NULL_HSTMT) {
    report.errorText = "no statement could be made on the connection";
    return false;
  }
  if (!Ok(SQLExecDirect(statement.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS))) {
    report.errorText = "the query could not be run again: " + statement.Error();
    return false;
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement.Handle(), &columns);
  // The file's fields are the source's columns in order, less those the
  // generation left out: each field takes the next column of its name.
  std::vector<SQLUSMALLINT> columnOfField;
  // ODBC numbers columns from 1. next is kept from field to field: for file fields A and C and
  // source columns A, B, C, field A takes 1, B is passed over and C takes 3. Two columns of the
  // same name are therefore taken in turn.
  SQLUSMALLINT next = 1;
  for (int16_t field = 0; field < fields; ++field) {
    const std::string name = file.GetColumnName(field);
    bool found = false;
    for (; next <= columns && !found; ++next) {
      SQLCHAR columnName[512] = {};
      SQLSMALLINT length = 0, type = 0, decimals = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(statement.Handle(), next, columnName, sizeof columnName, &length, &type, &size, &decimals,
                     &nullable);
      // The source's name goes through Windows-1252 and back, so one with a character outside the
      // code page can still match a field name that lost it.
      if (Cp1252ToUtf8(Utf8ToCp1252(reinterpret_cast<char*>(columnName))) == name) {
        columnOfField.push_back(next);
        found = true;
      }
    }
    // The search does not go back, so another order fails too: with source columns B, A and file
    // fields A, B, field A takes column 2 and nothing is left for B.
    if (!found) {
      report.errorText = "the file's field " + name + " is not a column of the source's rows";
      return false;
    }
  }
  // Zero-based while the loop runs, and the number of source rows once it ends.
  int32_t row = 0;
  for (;; ++row) {
    const SQLRETURN fetched = SQLFetch(statement.Handle());
    if (fetched == SQL_NO_DATA) break;
    // Rows beyond the file's are counted, not compared.
    if (row >= report.fileRows) continue;
    if (!Ok(fetched)) {
      const std::string reason = statement.Error();
      for (int16_t field = 0; field < fields; ++field) {
        ++report.cellsCompared;
        report.differences.push_back({row + 1, file.GetColumnName(field), DifferenceReason::Unreadable, reason, ""});
      }
      continue;
    }
    // The row has to be selected before its record offset is asked for; the offset then serves all
    // fields of the row.
    file.SelectRow(row);
    const uint32_t record = file.GetCurrentRecordOffset();
    for (int16_t field = 0; field < fields; ++field) {
      const uint16_t code = static_cast<uint16_t>(file.GetColumnType(field));
      if (!Comparable(code)) continue;
      ++report.cellsCompared;
      const SourceCell cell = FetchCell(statement, columnOfField[static_cast<size_t>(field)], code);
      // An unreadable cell has no source value to compare, so it is recorded with the driver's
      // reason and its stored value is not read.
      if (cell.unreadable) {
        report.differences.push_back(
            {row + 1, file.GetColumnName(field), DifferenceReason::Unreadable, cell.readError, ""});
        continue;
      }
      Verdict verdict = CompareCell(file, record, field, code, cell);
      if (verdict.equal) {
        ++report.cellsEqual;
        continue;
      }
      // Only a plain changed value is reclassified; a cut text, a date out of range or a code page
      // loss already names its cause. The callback receives the zero-based row.
      if (verdict.reason == DifferenceReason::ValueChanged && options.rowUnreadable && options.rowUnreadable(row)) {
        verdict.reason = DifferenceReason::Unreadable;
      }
      // Rows are reported from 1, so index 0 is row 1.
      report.differences.push_back({row + 1, file.GetColumnName(field), verdict.reason, verdict.sourceText,
                                    verdict.fileText});
    }
  }
  report.sourceRows = row;
  // These rows do not make the check fail: with 100 rows in the file and 130 in the source, a
  // single difference at row 101 says "rows 101 to 130" and the result stays true.
  if (report.fileRows < report.sourceRows) {
    // One line for all the rows the file could not take.
    report.differences.push_back({report.fileRows + 1, "", DifferenceReason::MissingRow,
                                  "rows " + std::to_string(report.fileRows + 1) + " to " + std::to_string(row), ""});
  }
  // File rows without a source row leave nothing to compare them with, so this case ends in an
  // error and not in a list of differences.
  if (report.sourceRows < report.fileRows) {
    report.errorText = "the source delivered " + std::to_string(report.sourceRows) + " rows, the file holds " +
                       std::to_string(report.fileRows);
    return false;
  }
  return true;
}

// Writes one summary line, then one line for each difference, such as: row 3, field Price: another
// value (source "12.5", file "12").
std::string FormatFidelityReport(const FidelityReport& report) {
  std::string text = "checked: " + std::to_string(report.sourceRows) + " rows, " + std::to_string(report.fields) +
                     " fields, " + std::to_string(report.cellsEqual) + " of " + std::to_string(report.cellsCompared) +
                     " cells equal, " + std::to_string(report.differences.size()) + " differences\n";
  for (const CellDifference& difference : report.differences) {
    text += "row " + std::to_string(difference.row);
    // The entry for missing rows stands for whole rows and has no field name.
    if (!difference.field.empty()) text += ", field " + difference.field;
    text += ": " + DifferenceReasonText(difference.reason);
    // These two reasons carry no file value; their sourceText holds an explanation, shown alone
    // and left out when empty.
    if (difference.reason == DifferenceReason::Unreadable || difference.reason == DifferenceReason::MissingRow) {
      if (!difference.sourceText.empty()) text += " (" + Shown(difference.sourceText) + ")";
    } else {
      text += " (source " + Shown(difference.sourceText) + ", file " + Shown(difference.fileText) + ")";
    }
    text += "\n";
  }
  return text;
}

}  // namespace tavrin
