/*
 * Packs the rows of a stepped SQLite statement, or rows handed in by the driver, into byte strings
 * and decodes them on demand. Run and AddRow encode one row into scratch_, StoreRow copies that
 * image into a chunk and notes where it starts, and GetRow walks the cells from that start. A row
 * image does not say how many cells it has, so columns_ must be set before rows are added and keep
 * its size while they are read. Numbers are stored in the machine's own byte order.
 */
#include "odbc-driver/ResultSet.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tavrin {
namespace {

void PutRaw(std::string& buffer, const void* p, std::size_t n) { buffer.append(static_cast<const char*>(p), n); }

// Cell encoding: a tag byte, then the value in as few bytes as it needs.
enum Tag : char { kNull, kInt8, kInt16, kInt32, kInt64, kReal, kShortText, kLongText, kShortBlob, kLongBlob };

// Takes the narrowest width that holds the value: -128 needs the tag and one byte, 200 is beyond
// INT8_MAX and takes the tag and two bytes. GetRow widens it back to 64 bits with its sign.
void PutInteger(std::string& out, std::int64_t v) {
  if (v >= INT8_MIN && v <= INT8_MAX) {
    out += kInt8;
    auto b = static_cast<std::int8_t>(v);
    PutRaw(out, &b, 1);
  } else if (v >= INT16_MIN && v <= INT16_MAX) {
    out += kInt16;
    auto b = static_cast<std::int16_t>(v);
    PutRaw(out, &b, 2);
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    out += kInt32;
    auto b = static_cast<std::int32_t>(v);
    PutRaw(out, &b, 4);
  } else {
    out += kInt64;
    PutRaw(out, &v, 8);
  }
}

// A length up to 255 fits in one byte; from 256 on it takes four, so a text of 300 bytes occupies
// 305. The tag tells GetRow which length form follows.
void PutBytes(std::string& out, bool text, const void* p, std::size_t n) {
  if (n < 256) {
    out += text ? kShortText : kShortBlob;
    out += static_cast<char>(n);
  } else {
    out += text ? kLongText : kLongBlob;
    auto len = static_cast<std::uint32_t>(n);
    PutRaw(out, &len, 4);
  }
  // SQLite returns a null pointer for an empty blob, so p must not be used when n is 0.
  if (n) PutRaw(out, p, n);
}

}  // namespace

// Table and origin names are null for expressions, which leaves those strings empty. The flags in
// `declared` tell a column with a real declared type from one whose type is only a placeholder;
// Run passes them to InferTypes.
std::vector<ResultColumn> DescribeStatement(sqlite3_stmt* stmt, std::vector<bool>* declared) {
  std::vector<ResultColumn> columns;
  int n = sqlite3_column_count(stmt);
  if (declared) declared->assign(static_cast<std::size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    ResultColumn c;
    const char* name = sqlite3_column_name(stmt, i);
    c.name = name ? name : "";
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    if (table) c.tableName = table;
    if (origin) c.baseName = origin;
    const char* decl = sqlite3_column_decltype(stmt, i);
    c.type = ParseDeclaredType(decl ? decl : "");
    if (declared && decl && *decl) (*declared)[static_cast<std::size_t>(i)] = true;
    columns.push_back(std::move(c));
  }
  return columns;
}

bool CResultSet::Run(sqlite3_stmt* stmt, std::string& error) {
  Clear();
  std::vector<bool> declared;
  columns_ = DescribeStatement(stmt, &declared);
  const int n = static_cast<int>(columns_.size());
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      // The rows kept before the failing step stay stored, without inferred types, until the next
      // Run or Clear.
      error = sqlite3_errmsg(sqlite3_db_handle(stmt));
      sqlite3_reset(stmt);
      return false;
    }
    if (n == 0) continue;
    scratch_.clear();
    std::string& out = scratch_;
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          PutInteger(out, sqlite3_column_int64(stmt, i));
          break;
        case SQLITE_FLOAT: {
          double v = sqlite3_column_double(stmt, i);
          out += kReal;
          PutRaw(out, &v, 8);
          break;
        }
        case SQLITE_TEXT: {
          // The pointer has to be fetched before the byte count: sqlite3_column_text may convert
          // the value to UTF-8, and sqlite3_column_bytes then counts that form.
          const unsigned char* p = sqlite3_column_text(stmt, i);
          PutBytes(out, true, p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
          break;
        }
        case SQLITE_BLOB: {
          const void* p = sqlite3_column_blob(stmt, i);
          PutBytes(out, false, p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
          break;
        }
        default:
          out += kNull;
          break;
      }
    }
    StoreRow();
  }
  sqlite3_reset(stmt);
  // Gives back the unused part of the last chunk, so a small result does not hold a megabyte.
  // Moving the bytes does no harm here, as rows are found by chunk number and offset.
  if (!chunks_.empty()) chunks_.back().shrink_to_fit();
  InferTypes(declared);
  return true;
}

// A chunk gets its full capacity when it is opened and takes a row only if the row fits in what is
// left, so appending does not reallocate it and each row lies whole in one chunk. With 576 bytes
// left, a row of 600 opens a new chunk; a row above 1 << 20 bytes gets a chunk reserved to its own
// size.
void CResultSet::StoreRow() {
  constexpr std::size_t kChunk = 1 << 20;
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < scratch_.size()) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, scratch_.size()));
  }
  std::string& chunk = chunks_.back();
  rowStarts_.push_back({static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.size())});
  chunk.append(scratch_);
}

// Writes exactly one cell per column, as GetRow expects: missing values at the end of `row` become
// NULL and surplus ones are ignored.
void CResultSet::AddRow(const std::vector<CellValue>& row) {
  scratch_.clear();
  std::string& out = scratch_;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const CellValue& v = i < row.size() ? row[i] : CellValue();
    switch (v.kind) {
      case CellValue::Integer: PutInteger(out, v.integer); break;
      case CellValue::Real:
        out += kReal;
        PutRaw(out, &v.real, 8);
        break;
      case CellValue::Text:
      case CellValue::Blob: PutBytes(out, v.kind == CellValue::Text, v.bytes.data(), v.bytes.size()); break;
      default: out += kNull; break;
    }
  }
  StoreRow();
}

// `row` must be below RowCount(); it is not checked. Only the field that matches a cell's kind is
// set, so the others may hold values from an earlier row when `cells` is reused. The text and blob
// views end with the next Run or Clear.
void CResultSet::GetRow(std::size_t row, std::vector<CellView>& cells) const {
  cells.resize(columns_.size());
  const char* p = chunks_[rowStarts_[row].chunk].data() + rowStarts_[row].offset;
  for (auto& c : cells) {
    const char tag = *p++;
    switch (tag) {
      // The values follow each other without padding, so they are copied out with memcpy instead
      // of being read through a possibly misaligned pointer.
      case kInt8: { std::int8_t v; std::memcpy(&v, p, 1); p += 1; c.kind = CellValue::Integer; c.integer = v; break; }
      case kInt16: { std::int16_t v; std::memcpy(&v, p, 2); p += 2; c.kind = CellValue::Integer; c.integer = v; break; }
      case kInt32: { std::int32_t v; std::memcpy(&v, p, 4); p += 4; c.kind = CellValue::Integer; c.integer = v; break; }
      case kInt64: std::memcpy(&c.integer, p, 8); p += 8; c.kind = CellValue::Integer; break;
      case kReal: std::memcpy(&c.real, p, 8); p += 8; c.kind = CellValue::Real; break;
      case kShortText:
      case kShortBlob: {
        // Without the unsigned cast a length of 200 would turn negative where char is signed, and
        // then into a huge size.
        std::size_t len = static_cast<unsigned char>(*p++);
        c.kind = tag == kShortText ? CellValue::Text : CellValue::Blob;
        c.bytes = std::string_view(p, len);
        p += len;
        break;
      }
      case kLongText:
      case kLongBlob: {
        std::uint32_t len;
        std::memcpy(&len, p, 4);
        p += 4;
        c.kind = tag == kLongText ? CellValue::Text : CellValue::Blob;
        c.bytes = std::string_view(p, len);
        p += len;
        break;
      }
      default: c.kind = CellValue::Null; break;
    }
  }
}

// The columns go too, so a result built by the driver needs SetColumns again before AddRow.
void CResultSet::Clear() {
  columns_.clear();
  chunks_.clear();
  rowStarts_.clear();
  scratch_.clear();
}

// Decodes the whole result once for each undeclared column. Integers mixed with reals give DOUBLE,
// a blob among the values gives LONGVARBINARY, and the texts 'de' and 'abc' give VARCHAR(3),
// counted in bytes.
void CResultSet::InferTypes(const std::vector<bool>& declared) {
  // Expressions have no declared type: take it from the values.
  std::vector<CellView> cells;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (declared[c]) continue;
    // The all... flags start true and are only ever cleared, so they mean nothing until `any`
    // shows that there was a value.
    bool any = false, allInt = true, allNumber = true, anyBlob = false, int32 = true;
    std::size_t longest = 0;
    for (std::size_t r = 0; r < rowStarts_.size(); ++r) {
      GetRow(r, cells);
      const CellView& v = cells[c];
      if (v.kind == CellValue::Null) continue;
      any = true;
      if (v.kind == CellValue::Integer) {
        // A single value such as 2147483648 is enough to make the column BIGINT.
        if (v.integer < std::numeric_limits<std::int32_t>::min() || v.integer > std::numeric_limits<std::int32_t>::max()) int32 = false;
      } else if (v.kind == CellValue::Real) {
        allInt = false;
      } else {
        allInt = allNumber = false;
        if (v.kind == CellValue::Blob) anyBlob = true;
        longest = std::max(longest, v.bytes.size());
      }
    }
    ResultColumn& col = columns_[c];
    // No rows, or only NULLs, give nothing to infer from.
    if (!any) col.type = ParseDeclaredType("VARCHAR(255)");
    else if (allInt) col.type = ParseDeclaredType(int32 ? "INTEGER" : "BIGINT");
    else if (allNumber) col.type = ParseDeclaredType("DOUBLE");
    else if (anyBlob) col.type = ParseDeclaredType("LONGVARBINARY");
    else col.type = ParseDeclaredType("VARCHAR(" + std::to_string(std::max<std::size_t>(longest, 1)) + ")");
  }
}

}  // namespace tavrin
