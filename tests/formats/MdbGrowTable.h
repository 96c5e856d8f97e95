#pragma once
// Makes a large Access table out of a small one, for a benchmark and a test:
// copies a database and gives one of its tables new data pages that repeat
// its rows, with a new page map and row count. libmdb finds the pages and
// rows; the bytes of each row are the database's own.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// After the C++ headers: mdbtools.h includes glib inside its C linkage block.
#include <mdbtools.h>

namespace tavrin::test {

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool GrowAccessTable(const std::string& source, const std::string& target, const std::string& tableName,
                            std::size_t wantedRows, std::string& error) {
  std::string file = ReadWholeFile(source);
  MdbHandle* mdb = mdb_open(source.c_str(), MDB_NOFLAGS);
  if (!mdb) return error = "cannot open " + source, false;
  mdb_read_catalog(mdb, MDB_TABLE);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, tableName.c_str());
  MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
  if (!table) {
    mdb_close(mdb);
    return error = "no table " + tableName, false;
  }
  const std::size_t pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
  const std::size_t countAt = mdb->fmt->row_count_offset;
  const std::size_t tdefPage = entry->table_pg;
  const std::size_t rowsAt = mdb->fmt->tab_num_rows_offset, mapAt = mdb->fmt->tab_usage_map_offset;
  gint32 dataPage = mdb_map_find_next(mdb, table->usage_map, static_cast<unsigned>(table->map_sz), 0);
  mdb_free_tabledef(table);
  mdb_close(mdb);
  if (dataPage <= 0 || (static_cast<std::size_t>(dataPage) + 1) * pageSize > file.size())
    return error = "the table has no data page", false;

  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8));
  };
  auto put16 = [](std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
  };
  // The live rows of the first data page.
  const std::size_t base = static_cast<std::size_t>(dataPage) * pageSize;
  std::vector<std::string> rows;
  unsigned count = u16(base + countAt);
  for (unsigned i = 0; i < count; ++i) {
    unsigned offset = u16(base + countAt + 2 + 2 * i);
    unsigned end = i == 0 ? static_cast<unsigned>(pageSize) : (u16(base + countAt + 2 * i) & 0x1FFF);
    if (offset & 0xC000) continue;  // deleted or moved rows
    rows.push_back(file.substr(base + offset, end - offset));
  }
  if (rows.empty()) return error = "the table has no rows to repeat", false;

  const std::string header = file.substr(base, countAt);  // page type, free space, owner
  const std::size_t firstNew = file.size() / pageSize;
  std::size_t made = 0, pages = 0;
  while (made < wantedRows) {
    std::string page(pageSize, '\0');
    page.replace(0, header.size(), header);
    std::size_t end = pageSize, n = 0;
    while (made < wantedRows) {
      const std::string& row = rows[made % rows.size()];
      if (end < row.size() || end - row.size() < countAt + 2 + 2 * (n + 1)) break;
      end -= row.size();
      page.replace(end, row.size(), row);
      put16(page, countAt + 2 + 2 * n, static_cast<unsigned>(end));
      ++n, ++made;
    }
    put16(page, countAt, static_cast<unsigned>(n));
    put16(page, 2, static_cast<unsigned>(end - (countAt + 2 + 2 * n)));
    file += page;
    ++pages;
  }
  // The page map, as the one row of a page of its own: type 0, first page, one bit a page.
  std::string map(5 + (pages + 7) / 8, '\0');
  put32(map, 1, static_cast<std::uint32_t>(firstNew));
  for (std::size_t p = 0; p < pages; ++p) map[5 + p / 8] = static_cast<char>(map[5 + p / 8] | (1 << (p % 8)));
  if (map.size() + countAt + 4 > pageSize) return error = "too many pages for one map", false;
  std::string mapPage(pageSize, '\0');
  mapPage.replace(0, header.size(), header);
  mapPage.replace(pageSize - map.size(), map.size(), map);
  put16(mapPage, countAt, 1);
  put16(mapPage, countAt + 2, static_cast<unsigned>(pageSize - map.size()));
  file += mapPage;
  put32(file, tdefPage * pageSize + rowsAt, static_cast<std::uint32_t>(made));
  put32(file, tdefPage * pageSize + mapAt, static_cast<std::uint32_t>((firstNew + pages) << 8));
  std::ofstream(target, std::ios::binary) << file;
  return true;
}

}  // namespace tavrin::test
