#pragma once
// Edits a copy of an Access database for tests: overwrites a stored fixed
// value, and makes tables whose columns changed after rows were stored, as
// Access leaves them: a deleted column disappears from the table definition while
// the stored rows (and the column numbers of the others) keep its place; a
// column added later has the next column number, which the older rows do not
// hold. Works on a copy of a database whose table definition fits one page.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// After the C++ headers: mdbtools.h includes glib inside its C linkage block.
#include <mdbtools.h>

#include "tests/formats/MdbGrowTable.h"

namespace tavrin::test {

struct AccessTableDefinition {
  std::string file;          // the whole database
  std::size_t page = 0;      // byte offset of the definition page
  std::size_t pageSize = 0;
  bool jet4 = false;
  MdbFormatConstants fmt{};
  unsigned columnCount = 0;
  std::size_t descriptors = 0;  // offset of the first column descriptor within the page
  std::size_t names = 0;        // offset of the first column name within the page
};

inline unsigned TdefU16(const std::string& s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline void TdefPut16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline std::uint32_t TdefU32(const std::string& s, std::size_t at) {
  return TdefU16(s, at) | (static_cast<std::uint32_t>(TdefU16(s, at + 2)) << 16);
}
inline void TdefPut32(std::string& s, std::size_t at, std::uint32_t v) {
  TdefPut16(s, at, v & 0xFFFF);
  TdefPut16(s, at + 2, v >> 16);
}

inline bool LoadTableDefinition(const std::string& source, const std::string& tableName, AccessTableDefinition& def,
                                std::string& error) {
  def.file = ReadWholeFile(source);
  MdbHandle* mdb = mdb_open(source.c_str(), MDB_NOFLAGS);
  if (!mdb) return error = "cannot open " + source, false;
  mdb_read_catalog(mdb, MDB_TABLE);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, tableName.c_str());
  if (!entry) {
    mdb_close(mdb);
    return error = "no table " + tableName, false;
  }
  def.fmt = *mdb->fmt;
  def.jet4 = IS_JET4(mdb);
  def.pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
  def.page = entry->table_pg * def.pageSize;
  mdb_close(mdb);
  const std::string& f = def.file;
  if (TdefU32(f, def.page + 4) != 0) return error = "the table definition spans pages", false;
  def.columnCount = TdefU16(f, def.page + def.fmt.tab_num_cols_offset);
  const std::uint32_t realIndexes = TdefU32(f, def.page + def.fmt.tab_num_ridxs_offset);
  def.descriptors = def.fmt.tab_cols_start_offset + realIndexes * def.fmt.tab_ridx_entry_size;
  def.names = def.descriptors + def.columnCount * def.fmt.tab_col_entry_size;
  return true;
}

// Offset (within the page) and length of the stored name of column `index`.
inline void ColumnNameAt(const AccessTableDefinition& def, unsigned index, std::size_t& at, std::size_t& length) {
  at = def.names;
  const std::size_t lengthSize = def.jet4 ? 2 : 1;
  for (unsigned i = 0;; ++i) {
    std::size_t n = def.jet4 ? TdefU16(def.file, def.page + at) : static_cast<unsigned char>(def.file[def.page + at]);
    if (i == index) {
      length = lengthSize + n;
      return;
    }
    at += lengthSize + n;
  }
}

inline std::string StoredColumnName(const AccessTableDefinition& def, const std::string& name) {
  if (!def.jet4) return std::string(1, static_cast<char>(name.size())) + name;
  std::string out(2, '\0');
  TdefPut16(out, 0, static_cast<unsigned>(name.size() * 2));
  for (char c : name) out += c, out += '\0';  // ASCII names only
  return out;
}

// Replaces `length` bytes at `at` (within the definition page) by `bytes`,
// moving the rest of the definition and keeping its length fields right.
inline bool SpliceDefinition(AccessTableDefinition& def, std::size_t at, std::size_t length, const std::string& bytes,
                             std::string& error) {
  std::string page = def.file.substr(def.page, def.pageSize);
  const std::size_t used = TdefU32(page, 8) + 8;  // the length counts from byte 8
  if (used > def.pageSize || at + length > used) return error = "the table definition is not as expected", false;
  if (used - length + bytes.size() > def.pageSize) return error = "no room in the table definition page", false;
  page.replace(at, length, bytes);
  page.resize(def.pageSize, '\0');
  const std::size_t newUsed = used - length + bytes.size();
  TdefPut32(page, 8, static_cast<std::uint32_t>(newUsed - 8));
  if (def.jet4) TdefPut16(page, 2, static_cast<unsigned>(def.pageSize - newUsed));
  def.file.replace(def.page, def.pageSize, page);
  return true;
}

// Removes column `columnName` from the definition only; rows keep its value.
inline bool DropAccessColumn(const std::string& source, const std::string& target, const std::string& tableName,
                             const std::string& columnName, std::string& error) {
  AccessTableDefinition def;
  if (!LoadTableDefinition(source, tableName, def, error)) return false;
  for (unsigned i = 0; i < def.columnCount; ++i) {
    std::size_t at = 0, length = 0;
    ColumnNameAt(def, i, at, length);
    if (def.file.compare(def.page + at, length, StoredColumnName(def, columnName)) != 0) continue;
    // The name first: it lies behind the descriptor.
    if (!SpliceDefinition(def, at, length, "", error)) return false;
    const std::size_t entry = def.fmt.tab_col_entry_size;
    if (!SpliceDefinition(def, def.descriptors + i * entry, entry, "", error)) return false;
    TdefPut16(def.file, def.page + def.fmt.tab_num_cols_offset, def.columnCount - 1);
    std::ofstream(target, std::ios::binary) << def.file;
    return true;
  }
  return error = "no column " + columnName, false;
}

// Adds a Long Integer column (fixed, at `fixedOffset` of the fixed part) or a
// Text column (variable, in the next variable slot) with the next column number.
inline bool AddAccessColumn(const std::string& source, const std::string& target, const std::string& tableName,
                            const std::string& columnName, bool text, unsigned fixedOffset, std::string& error) {
  AccessTableDefinition def;
  if (!LoadTableDefinition(source, tableName, def, error)) return false;
  const std::size_t countsAt = def.page + def.fmt.tab_num_cols_offset;
  const unsigned maxColumns = TdefU16(def.file, countsAt - 4);
  const unsigned variableSlots = TdefU16(def.file, countsAt - 2);
  std::string descriptor(def.fmt.tab_col_entry_size, '\0');
  descriptor[0] = static_cast<char>(text ? MDB_TEXT : MDB_LONGINT);
  if (def.jet4) TdefPut32(descriptor, 1, TdefU32(def.file, def.page + 12));  // the definition's structure tag
  descriptor[def.fmt.col_num_offset] = static_cast<char>(maxColumns);
  TdefPut16(descriptor, def.fmt.tab_col_offset_var, text ? variableSlots : 0);
  TdefPut16(descriptor, def.fmt.tab_row_col_num_offset, maxColumns);
  descriptor[def.fmt.col_flags_offset] = static_cast<char>(text ? 0x02 : 0x03);  // nullable, fixed or not
  TdefPut16(descriptor, def.fmt.tab_col_offset_fixed, text ? 0 : fixedOffset);
  TdefPut16(descriptor, def.fmt.col_size_offset, text ? (def.jet4 ? 100 : 50) : 4);
  std::size_t at = 0, length = 0;
  ColumnNameAt(def, def.columnCount - 1, at, length);
  if (!SpliceDefinition(def, at + length, 0, StoredColumnName(def, columnName), error)) return false;
  if (!SpliceDefinition(def, def.names, 0, descriptor, error)) return false;
  TdefPut16(def.file, countsAt - 4, maxColumns + 1);
  if (text) TdefPut16(def.file, countsAt - 2, variableSlots + 1);
  TdefPut16(def.file, countsAt, def.columnCount + 1);
  std::ofstream(target, std::ios::binary) << def.file;
  return true;
}

// Overwrites the stored bytes of fixed column `columnName` in row `rowIndex`
// (in the order libmdb reads the rows).
inline bool SetAccessFixedValue(const std::string& source, const std::string& target, const std::string& tableName,
                                unsigned rowIndex, const std::string& columnName, const std::string& bytes,
                                std::string& error) {
  std::string file = ReadWholeFile(source);
  MdbHandle* mdb = mdb_open(source.c_str(), MDB_NOFLAGS);
  if (!mdb) return error = "cannot open " + source, false;
  mdb_read_catalog(mdb, MDB_TABLE);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, tableName.c_str());
  MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
  if (!table || !mdb_read_columns(table)) {
    mdb_close(mdb);
    return error = "no table " + tableName, false;
  }
  int fixedOffset = -1;
  for (unsigned i = 0; i < table->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (columnName == col->name && col->is_fixed) fixedOffset = col->fixed_offset;
  }
  std::size_t at = 0;
  mdb_rewind_table(table);
  for (unsigned r = 0; fixedOffset >= 0 && mdb_fetch_row(table); ++r) {
    if (r != rowIndex) continue;
    int start = 0;
    size_t length = 0;
    mdb_find_row(mdb, static_cast<int>(table->cur_row - 1), &start, &length);
    at = table->cur_phys_pg * static_cast<std::size_t>(mdb->fmt->pg_size) + (start & 0x1FFF) + (IS_JET4(mdb) ? 2 : 1) +
         static_cast<std::size_t>(fixedOffset);
    break;
  }
  mdb_free_tabledef(table);
  mdb_close(mdb);
  if (at == 0 || at + bytes.size() > file.size()) return error = "no fixed column " + columnName + " in that row", false;
  file.replace(at, bytes.size(), bytes);
  std::ofstream(target, std::ios::binary) << file;
  return true;
}

}  // namespace tavrin::test
