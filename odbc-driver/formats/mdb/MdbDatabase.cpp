/*
 * Opens an Access file, lists its tables and turns their rows into typed cells. Open checks the
 * first page itself before libmdb gets the path; ReadCatalog then fills the table list and a
 * parallel list of libmdb entries that hold each table's definition page. A read looks the name
 * up, loads a fresh definition through that entry, and either converts its columns or hands it to
 * a cursor that decodes one row per Next call. The cursor works on the database's handle and
 * header, so the database has to outlive it.
 */
#include "odbc-driver/formats/mdb/MdbDatabase.h"

#include <mdbtools.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/formats/mdb/MdbValues.h"

namespace tavrin {
namespace {

constexpr const char* kDamaged = "The Access database is damaged or truncated.";

// Object types of the system table of objects for links to tables elsewhere.
constexpr long kLinkedOdbcTable = 4;
constexpr long kLinkedAccessTable = 6;

// The data source an ODBC link's connection text names ("ODBC;DSN=Sales;UID=..;PWD=.."):
// only its DSN, so that a stored password is never shown.
std::string DataSourceOf(std::string_view connect) {
  // Walks the parts between semicolons. In "ODBC;DSN=Sales;UID=x" the part "ODBC" is not longer
  // than 4 characters and is passed over, then "DSN=Sales" gives "Sales". An empty "DSN=" fails
  // the same length test and ends as "(unnamed)".
  for (std::size_t at = 0; at < connect.size();) {
    std::size_t end = connect.find(';', at);
    if (end == std::string_view::npos) end = connect.size();
    std::string_view pair = connect.substr(at, end - at);
    if (pair.size() > 4 && AsciiEqualsIgnoringCase(pair.substr(0, 4), "DSN=")) return std::string(pair.substr(4));
    at = end + 1;
  }
  return "(unnamed)";
}

// The Jet header past byte 0x18 is masked with RC4 under a fixed key.
void UnmaskHeader(unsigned char* data, std::size_t length) {
  const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  // The keystream starts with the first byte given, so data has to begin exactly where the masked
  // part of the header begins. The bytes are changed in place.
  for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

// Goes by col_type as libmdb read it, so it must see a column before a cursor replaces the memo
// type by the OLE type. The size stays 0 for types that declare no length.
FileColumn ColumnOf(const MdbColumn& col, int jetVersion) {
  FileColumn c;
  c.name = col.name;
  switch (col.col_type) {
    case MDB_BOOL: c.type = FileSqlType::Bit; break;
    case MDB_BYTE: c.type = FileSqlType::TinyInt; break;
    case MDB_INT: c.type = FileSqlType::SmallInt; break;
    case MDB_LONGINT: case MDB_COMPLEX: c.type = FileSqlType::Integer; break;
    case MDB_MONEY: c.type = FileSqlType::Numeric; c.size = 19; c.decimals = 4; break;
    case MDB_FLOAT: c.type = FileSqlType::Real; break;
    case MDB_DOUBLE: c.type = FileSqlType::Double; break;
    case MDB_DATETIME: c.type = FileSqlType::Timestamp; break;
    case MDB_TEXT:
      c.type = FileSqlType::Varchar;
      // A col_size of 100 gives 50 characters in Jet 4 and 100 in Jet 3. A size that comes out as
      // 0 is reported as 255.
      c.size = jetVersion == 3 ? col.col_size : col.col_size / 2;  // Jet 4 counts bytes of UTF-16
      if (c.size <= 0) c.size = 255;
      break;
    case MDB_MEMO: c.type = FileSqlType::LongVarchar; break;
    case MDB_REPID: c.type = FileSqlType::Guid; break;
    case MDB_NUMERIC:
      // libmdb reads the precision into col_scale and the scale into col_prec.
      c.type = FileSqlType::Numeric;
      c.size = col.col_scale;
      c.decimals = col.col_prec;
      // A precision outside 1 to 28 becomes 28, and a scale that does not fit the precision
      // becomes 0. DecodeRow places the decimal point by this scale, so a change here changes the
      // values too, not only the declared type.
      if (c.size < 1 || c.size > 28) c.size = 28;
      if (c.decimals < 0 || c.decimals > c.size) c.decimals = 0;
      break;
    default: c.type = FileSqlType::LongVarbinary; break;  // OLE objects and binary data
  }
  return c;
}

// The number of columns a row stores, from its first bytes; 0 when the row
// is too short for that count and its null mask (libmdb would read outside it).
unsigned StoredColumnCount(const unsigned char* page, std::size_t start, std::size_t length, int jetVersion) {
  const std::size_t countSize = jetVersion == 3 ? 1 : 2;
  if (length < countSize) return 0;
  // The count is one byte in Jet 3 and two bytes, low byte first, in Jet 4. The null mask takes
  // one bit per column: for 10 columns in Jet 4, 2 count bytes and (10 + 7) / 8 = 2 mask bytes
  // make 4 the shortest length accepted.
  unsigned count = jetVersion == 3 ? page[start] : static_cast<unsigned>(page[start] | (page[start + 1] << 8));
  if (count == 0 || countSize + (count + 7) / 8 > length) return 0;
  return count;
}

// Values can start at any byte of a page, so they are copied out instead of being read through a
// cast pointer, which might be misaligned. The caller has to make sure that sizeof(T) bytes are
// there.
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Returns an empty string on success. On an error info may already be partly filled, so it only
// counts after success.
std::string CheckAccessHeader(std::string_view page, std::size_t fileSize, MdbHeaderInfo& info) {
  static const unsigned char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
  if (page.size() < 0x80 || std::memcmp(page.data(), kMagic, 4) != 0 ||
      (page.substr(4, 16) != std::string_view("Standard Jet DB\0", 16) &&
       page.substr(4, 16) != std::string_view("Standard ACE DB\0", 16)))
    return "The file is not an Access database.";
  unsigned version = static_cast<unsigned char>(page[0x14]);
  if (version > 6) return "The Access database is of an unknown version.";
  info.jetVersion = version == 0 ? 3 : 4;
  info.pageSize = version == 0 ? 2048 : 4096;
  // The file has to be a whole number of pages and at least four of them, so a Jet 3 file needs
  // 8192 bytes or more. That makes pageCount exact, and ReadCatalog uses it as the limit for page
  // numbers.
  if (fileSize % info.pageSize != 0 || fileSize < 4 * info.pageSize) return kDamaged;
  info.pageCount = fileSize / info.pageSize;
  if (info.jetVersion == 3) {
    unsigned char header[126];
    // The header is unmasked in a copy that starts at page offset 0x18, so the code page at 0x3C
    // is found at index 0x24. Jet 4 skips this and keeps the default, because its texts are
    // decoded without a code page.
    std::memcpy(header, page.data() + 0x18, sizeof header);
    UnmaskHeader(header, sizeof header);
    unsigned codePage = header[0x3C - 0x18] | (header[0x3D - 0x18] << 8);
    info.codePage = codePage == 0 ? 1252 : codePage;
  }
  return {};
}

MdbOpenResult CMdbDatabase::Open(const std::string& path) {
  MdbOpenResult result;
  struct stat st;
  std::ifstream in(path, std::ios::binary);
  if (!in || stat(path.c_str(), &st) != 0) {
    result.error = "Cannot open the file '" + path + "'.";
    return result;
  }
  // 4096 bytes cover a first page of either size. For a shorter file the string shrinks to what
  // was read, so the header check sees the true length.
  std::string page(4096, '\0');
  in.read(page.data(), static_cast<std::streamsize>(page.size()));
  page.resize(static_cast<std::size_t>(in.gcount()));
  std::unique_ptr<CMdbDatabase> db(new CMdbDatabase());
  result.error = CheckAccessHeader(page, static_cast<std::size_t>(st.st_size), db->header_);
  if (!result.error.empty()) return result;

  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) {
    result.error = "Cannot open the Access database '" + path + "'.";
    return result;
  }
  // The handle is stored before the catalog is read, so that the destructor closes it when
  // ReadCatalog fails and db is dropped.
  db->handle_ = mdb;
  result.error = db->ReadCatalog();
  if (!result.error.empty()) return result;
  result.database = std::move(db);
  return result;
}

struct CMdbDatabase::CatalogEntry : MdbCatalogEntry {};

// The table list from the system table of objects, read directly: libmdb's own
// catalog reader also parses every object's property blob, and loops without
// end on a damaged one. Tables are read without those properties.
std::string CMdbDatabase::ReadCatalog() {
  auto* mdb = static_cast<MdbHandle*>(handle_);
  // An entry made by hand for the table of objects, whose definition is on page 2, lets libmdb
  // read that table before there is any catalog.
  auto objects = std::make_unique<MdbCatalogEntry>();
  objects->mdb = mdb;
  std::strcpy(objects->object_name, "MSysObjects");
  objects->object_type = MDB_TABLE;
  objects->table_pg = 2;
  MdbTableDef* table = mdb_read_table(objects.get());
  if (!table) return kDamaged;
  if (!mdb_read_columns(table)) {
    mdb_free_tabledef(table);
    return kDamaged;
  }
  // libmdb writes each bound value as text into these buffers on every fetch, which is why the
  // numbers are parsed with strtol and strtoul below. The buffers start zeroed, so a link column
  // that could not be bound reads as "".
  const std::size_t bufferSize = mdb->bind_size + 16;
  std::vector<char> name(bufferSize), id(bufferSize), type(bufferSize), flags(bufferSize), database(bufferSize),
      foreign(bufferSize), connect(bufferSize);
  int lengths[7] = {0, 0, 0, 0, 0, 0, 0};
  char columnName[7][12] = {"Name", "Id", "Type", "Flags", "Database", "ForeignName", "Connect"};
  char* buffers[7] = {name.data(), id.data(), type.data(), flags.data(), database.data(), foreign.data(), connect.data()};
  for (int i = 0; i < 7; ++i) {
    // The first four are needed; the link columns only name linked tables.
    if (mdb_bind_column_by_name(table, columnName[i], buffers[i], &lengths[i]) < 0 && i < 4) {
      mdb_free_tabledef(table);
      return kDamaged;
    }
  }
  mdb_rewind_table(table);
  std::size_t seen = 0;
  // The declared row count caps the loop, so a damaged page chain cannot keep it running. Rows
  // past that count are ignored here, while a table cursor reports them as damage.
  while (mdb_fetch_row(table) && ++seen <= table->num_rows) {
    long objectType = std::strtol(type.data(), nullptr, 10);
    unsigned long objectFlags = std::strtoul(flags.data(), nullptr, 10);
    // The low 24 bits of the Id are the page of the object's definition.
    unsigned long page = std::strtoul(id.data(), nullptr, 10) & 0x00FFFFFFul;
    // Links are picked out before the filter for local tables, which would drop them by their
    // type. They go to their own list and get no entry, so they cannot be read by name.
    if ((objectType == kLinkedAccessTable || objectType == kLinkedOdbcTable) && name[0] != '\0') {
      linked_.push_back({name.data(), foreign.data(),
                         objectType == kLinkedOdbcTable ? "ODBC data source " + DataSourceOf(connect.data()) : database.data()});
      continue;
    }
    // Local tables only (linked tables and queries have types of their own), no system tables.
    if (objectType != 1 || (objectFlags & 0x80000002ul) != 0) continue;
    if (std::strncmp(name.data(), "MSys", 4) == 0 || name[0] == '\0') continue;
    // Page 2 is the definition of the table of objects itself, and pages from pageCount on lie
    // outside the file. An object with such a page is left out of the list; the open goes on.
    if (page < 3 || page >= header_.pageCount) continue;
    auto entry = std::make_unique<CatalogEntry>();
    entry->mdb = mdb;
    std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name.data());
    entry->object_type = MDB_TABLE;
    entry->table_pg = page;
    entry->flags = static_cast<int>(objectFlags);
    // tables_ and entries_ grow together, and an index from FindTable is used in both. The listed
    // name is taken from the entry, so a name cut to fit object_name is the same in the two lists.
    tables_.push_back({entry->object_name, FileTableKind::Table});
    entries_.push_back(std::move(entry));
  }
  mdb_free_tabledef(table);
  return {};
}

CMdbDatabase::~CMdbDatabase() {
  // The entries point to the handle, so they go before it is closed. The handle is still null when
  // the header check or mdb_open failed.
  entries_.clear();
  if (handle_) mdb_close(static_cast<MdbHandle*>(handle_));
}

MdbTableResult CMdbDatabase::ReadColumns(std::string_view tableName) const { return Read(tableName, false); }
MdbTableResult CMdbDatabase::ReadTable(std::string_view tableName) const { return Read(tableName, true); }

// An exact match wins over one that differs in case. Neither loop stops at a hit, so the last
// match counts: with "Orders" and "ORDERS" in the file, "Orders" finds the first and "orders" the
// second.
std::size_t CMdbDatabase::FindTable(std::string_view tableName) const {
  std::size_t index = tables_.size();
  for (std::size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i].name == tableName) index = i;
  if (index == tables_.size())
    for (std::size_t i = 0; i < tables_.size(); ++i)
      if (AsciiEqualsIgnoringCase(tables_[i].name, tableName)) index = i;
  return index;
}

// One table's rows read from its data pages one at a time. libmdb reads the
// pages through the handle's one page buffer: one cursor at a time per database.
class CMdbTableRows::Impl {
 public:
  // Takes over the table definition and frees it in the destructor, but only points to the header.
  // The columns must come from the same table in the same order, because one index serves
  // columns_, cols_ and types_.
  Impl(MdbHandle* mdb, MdbTableDef* table, std::vector<FileColumn> columns, const MdbHeaderInfo& header)
      : mdb_(mdb), table_(table), columns_(std::move(columns)), header_(&header) {
    const unsigned columnCount = table_->num_cols;
    cols_.resize(columnCount);
    types_.resize(columnCount);
    // Sized once before any binding, since libmdb keeps the addresses of the inner buffers.
    buffers_.resize(columnCount);
    lengths_.assign(columnCount, 0);
    // Memo and OLE values are fetched raw (as OLE data) and decoded here, so
    // that texts get the database's code page and NULL stays apart from "".
    for (unsigned j = 0; j < columnCount; ++j) {
      cols_[j] = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, j));
      types_[j] = cols_[j]->col_type;
      if (types_[j] == MDB_MEMO || types_[j] == MDB_OLE) {
        // types_ has kept the real type, and DecodeRow goes by that one to tell a memo text from
        // binary data.
        cols_[j]->col_type = MDB_OLE;
        buffers_[j].assign(mdb_->bind_size + 16, '\0');
        mdb_bind_column(table_, static_cast<int>(j + 1), buffers_[j].data(), &lengths_[j]);
      }
    }
    pageSize_ = static_cast<std::size_t>(mdb_->fmt->pg_size);
    // The definition counts the rows; a damaged page chain could make libmdb
    // return rows without end, so no more than that count are taken.
    declaredRows_ = table_->num_rows;
    mdb_rewind_table(table_);
  }
  ~Impl() {
    // The real column types are put back before libmdb frees the definition.
    for (std::size_t j = 0; j < cols_.size(); ++j) cols_[j]->col_type = types_[j];
    mdb_free_tabledef(table_);
  }
  const std::vector<FileColumn>& Columns() const { return columns_; }
  const std::string& Error() const { return error_; }

  bool Next(std::vector<FileCell>& row) {
    // An error ends the rows for good. False with an empty Error() is the normal end, so a caller
    // has to look at Error() after the last row.
    if (!error_.empty() || !mdb_fetch_row(table_)) return false;
    if (delivered_ >= declaredRows_) {
      error_ = kDamaged;
      return false;
    }
    ++delivered_;
    return DecodeRow(row);
  }

 private:
  bool DecodeRow(std::vector<FileCell>& row) {
    const unsigned columnCount = static_cast<unsigned>(cols_.size());
    const std::size_t pageSize = pageSize_;
    int start = 0;
    size_t length = 0;
    // The fetch has already moved cur_row past the row it found, so the current row is cur_row -
    // 1. Its bounds are checked against the page before any of its bytes are read.
    if (table_->cur_row == 0 || mdb_find_row(mdb_, static_cast<int>(table_->cur_row - 1), &start, &length) != 0 ||
        start < 0 || static_cast<std::size_t>(start) + length > pageSize) {
      error_ = kDamaged;
      return false;
    }
    const unsigned rowColumns = StoredColumnCount(mdb_->pg_buf, static_cast<std::size_t>(start), length, header_->jetVersion);
    if (rowColumns == 0) {
      error_ = kDamaged;
      return false;
    }
    // A row stores the columns the table had when it was written: more than
    // the definition lists after a column was deleted, fewer before one was
    // added. libmdb fills one field per column of the definition.
    if (mdb_crack_row(table_, start, length, fields_) < 0) {
      error_ = kDamaged;
      return false;
    }
    // Each cell starts as NULL, whatever the caller's vector held before. The branches below that
    // cannot use a value simply leave it so.
    row.assign(columnCount, FileCell());
    present_.assign(columnCount, false);
    const unsigned char* const rowBegin = mdb_->pg_buf + start;
    const unsigned char* const rowEnd = rowBegin + length;
    for (unsigned i = 0; i < columnCount; ++i) {
      const MdbField& field = fields_[i];
      if (field.colnum < 0 || static_cast<unsigned>(field.colnum) >= columnCount) continue;
      const unsigned j = static_cast<unsigned>(field.colnum);
      FileCell& cell = row[j];
      // A column added after the row was stored has no place in it: NULL (no, for yes/no).
      const bool stored = cols_[j]->col_num >= 0 && static_cast<unsigned>(cols_[j]->col_num) < rowColumns;
      if (types_[j] == MDB_BOOL) {
        // A yes/no value lives in the null mask: set means yes.
        cell.kind = FileCell::Kind::Bool;
        cell.integer = field.is_null || !stored ? 0 : 1;
        continue;
      }
      // In a row with 5 stored columns, a column with col_num 5 or more was added later and stays
      // NULL.
      if (field.is_null || !stored) continue;
      present_[j] = true;
      const auto* value = static_cast<const unsigned char*>(field.value);
      const std::size_t size = field.siz < 0 ? 0 : static_cast<std::size_t>(field.siz);
      // The value has to lie wholly inside this row, not just inside the page. An empty value
      // right at the row's end passes and gives an empty text instead of NULL.
      if (!value || value < rowBegin || value > rowEnd || size > static_cast<std::size_t>(rowEnd - value)) {
        present_[j] = false;
        continue;  // a value outside the page: leave it null
      }
      // A value too short for its type leaves its cell NULL and does not fail the row.
      auto fits = [&](std::size_t need) { return size >= need; };
      switch (types_[j]) {
        case MDB_BYTE:
          if (fits(1)) cell.kind = FileCell::Kind::Integer, cell.integer = value[0];
          break;
        case MDB_INT:
          if (fits(2)) cell.kind = FileCell::Kind::Integer, cell.integer = Load<std::int16_t>(value);
          break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
          if (fits(4)) cell.kind = FileCell::Kind::Integer, cell.integer = Load<std::int32_t>(value);
          break;
        case MDB_FLOAT:
          if (fits(4)) cell.kind = FileCell::Kind::Number, cell.number = Load<float>(value);
          break;
        case MDB_DOUBLE:
          if (fits(8)) cell.kind = FileCell::Kind::Number, cell.number = Load<double>(value);
          break;
        case MDB_MONEY:
          if (fits(8)) cell.kind = FileCell::Kind::Decimal, cell.text = AccessCurrencyText(Load<std::int64_t>(value));
          break;
        case MDB_NUMERIC:
          if (fits(17)) {
            cell.kind = FileCell::Kind::Decimal;
            // The scale comes from the column; the 17 bytes are used only for the sign and the
            // digits.
            cell.text = AccessNumericText(value, columns_[j].decimals);
          }
          break;
        case MDB_DATETIME:
          // A stored number that cannot be turned into a date leaves the cell NULL.
          if (fits(8) && AccessDateTime(Load<double>(value), cell.dateTime)) cell.kind = FileCell::Kind::DateTime;
          break;
        case MDB_REPID:
          if (fits(16)) cell.kind = FileCell::Kind::Text, cell.text = AccessGuidText(value);
          break;
        case MDB_TEXT: {
          std::string_view raw(reinterpret_cast<const char*>(value), size);
          cell.kind = FileCell::Kind::Text;
          cell.text = header_->jetVersion == 3 ? Jet3TextToUtf8(raw, header_->codePage) : Jet4TextToUtf8(raw);
          break;
        }
        case MDB_BINARY:
          cell.kind = FileCell::Kind::Binary;
          cell.text.assign(reinterpret_cast<const char*>(value), size);
          break;
        default:
          break;  // memo and OLE values below
      }
    }
    // Memo and OLE values live on pages of their own.
    for (unsigned j = 0; j < columnCount; ++j) {
      // This loop runs after the fields are decoded, so no pointer into the page buffer is still
      // in use while other pages are read. present_ keeps out the values found NULL or outside the
      // row above.
      if (!present_[j] || (types_[j] != MDB_MEMO && types_[j] != MDB_OLE)) continue;
      size_t size = 0;
      // The buffer returned is ours to free. When there is none, the view is empty and the cell
      // becomes an empty value.
      void* data = mdb_ole_read_full(mdb_, cols_[j], &size);
      std::string_view raw(static_cast<const char*>(data), data ? size : 0);
      FileCell& cell = row[j];
      if (types_[j] == MDB_OLE) {
        cell.kind = FileCell::Kind::Binary;
        cell.text.assign(raw);
      } else {
        cell.kind = FileCell::Kind::Text;
        cell.text = header_->jetVersion == 3 ? Jet3TextToUtf8(raw, header_->codePage) : Jet4TextToUtf8(raw);
      }
      std::free(data);
    }
    return true;
  }

  MdbHandle* mdb_;
  MdbTableDef* table_;
  std::vector<FileColumn> columns_;
  const MdbHeaderInfo* header_;
  std::vector<MdbColumn*> cols_;
  std::vector<int> types_;
  std::vector<std::vector<char>> buffers_;
  std::vector<int> lengths_;
  std::vector<bool> present_;
  // The fixed size is the reason why OpenTableRows refuses a table with more than MDB_MAX_COLS
  // columns.
  MdbField fields_[MDB_MAX_COLS];
  std::size_t pageSize_ = 0, declaredRows_ = 0, delivered_ = 0;
  std::string error_;
};

CMdbTableRows::CMdbTableRows(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CMdbTableRows::~CMdbTableRows() = default;
const std::vector<FileColumn>& CMdbTableRows::Columns() const { return impl_->Columns(); }
bool CMdbTableRows::Next(std::vector<FileCell>& row) { return impl_->Next(row); }
const std::string& CMdbTableRows::Error() const { return impl_->Error(); }

std::unique_ptr<CMdbTableRows> CMdbDatabase::OpenTableRows(std::string_view tableName, std::string& error) const {
  // The columns are converted from a definition of their own, which is freed again. The cursor
  // gets a second one below, because it changes the type of memo columns in it. Read with false
  // opens no cursor, so the two methods do not call each other without end.
  MdbTableResult columns = Read(tableName, false);
  if (!columns.error.empty()) {
    error = columns.error;
    return nullptr;
  }
  const std::size_t index = FindTable(tableName);
  if (index == tables_.size()) {
    error = "The Access database has no table '" + std::string(tableName) + "'.";
    return nullptr;
  }
  MdbTableDef* table = mdb_read_table(entries_[index].get());
  if (!table || !mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS) {
    if (table) mdb_free_tabledef(table);
    error = kDamaged;
    return nullptr;
  }
  // From here on the cursor owns the definition; the failure paths above free it themselves.
  return std::unique_ptr<CMdbTableRows>(new CMdbTableRows(std::make_unique<CMdbTableRows::Impl>(
      static_cast<MdbHandle*>(handle_), table, std::move(columns.table.columns), header_)));
}

MdbTableResult CMdbDatabase::Read(std::string_view tableName, bool rows) const {
  MdbTableResult result;
  if (rows) {
    std::unique_ptr<CMdbTableRows> cursor = OpenTableRows(tableName, result.error);
    if (!cursor) return result;
    result.table.columns = cursor->Columns();
    // Each row is moved into the result and the vector used again, which works because DecodeRow
    // assigns all its cells anew.
    std::vector<FileCell> row;
    while (cursor->Next(row)) result.table.rows.push_back(std::move(row));
    result.error = cursor->Error();
    // A read that fails midway gives no partial rows, only the columns and the message.
    if (!result.error.empty()) result.table.rows.clear();
    return result;
  }
  const std::size_t index = FindTable(tableName);
  if (index == tables_.size()) {
    result.error = "The Access database has no table '" + std::string(tableName) + "'.";
    return result;
  }
  MdbTableDef* table = mdb_read_table(entries_[index].get());
  if (!table || !mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS) {
    if (table) mdb_free_tabledef(table);
    result.error = kDamaged;
    return result;
  }
  // The order of the definition is kept, since cells are matched to columns by position.
  for (unsigned j = 0; j < table->num_cols; ++j)
    result.table.columns.push_back(
        ColumnOf(*static_cast<MdbColumn*>(g_ptr_array_index(table->columns, j)), header_.jetVersion));
  mdb_free_tabledef(table);
  return result;
}

}  // namespace tavrin
