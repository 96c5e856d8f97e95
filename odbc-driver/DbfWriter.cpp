/*
 * Rebuilds a dBase table in memory from its old header and a stream of rows, then hands the result
 * over as replacement files. PrepareDbfWrite maps and parses the existing table, settles the memo
 * file's path and kind, and has BuildDbfImage encode the rows into two strings. Those strings
 * reach the disk only after the whole build has succeeded, so a value that cannot be encoded
 * leaves the files untouched. The row source is read once, from its current position to its end.
 */
#include "odbc-driver/DbfWriter.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "odbc-driver/DbfFieldEncode.h"
#include "odbc-driver/MappedFile.h"
#include "odbc-driver/ReplacementFile.h"

namespace tavrin {
namespace {

// Overwrites four bytes in place, low byte first: 1000 (0x3E8) becomes E8 03 00 00. The string
// must already reach past at + 3.
void PutU32LE(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// After a false return dbfOut may hold a partial image, so callers must discard it.
bool BuildDbfImage(const DbfHeader& h, MemoKind memoKind, std::string_view memoTemplate, CTableSource& rows,
                   std::string& dbfOut, std::string& memoOut, std::string& error) {
  std::unique_ptr<CMemoWriter> memo;
  if (h.hasMemoFields && memoKind != MemoKind::None) memo = std::make_unique<CMemoWriter>(memoKind, memoTemplate);
  std::vector<int> visible;
  for (std::size_t i = 0; i < h.fields.size(); ++i)
    if (!h.fields[i].hidden) visible.push_back(static_cast<int>(i));
  if (rows.GetColumns().size() != visible.size()) {
    error = "the table's columns no longer match the fields of its file";
    return false;
  }
  dbfOut = h.rawHeader;
  std::string record(h.recordLength, ' ');
  std::vector<CellValue> row;
  std::uint32_t count = 0;
  while (rows.NextRow(row)) {
    std::fill(record.begin(), record.end(), ' ');
    // The blank fill leaves 0x20 in the flag bytes, which would read as bit 5 set, so they are
    // zeroed before any field is encoded.
    if (h.nullFlagsField >= 0) {
      const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
      std::memset(&record[nf.offset], 0, nf.length);
    }
    for (std::size_t c = 0; c < visible.size(); ++c) {
      const DbfField& f = h.fields[static_cast<std::size_t>(visible[c])];
      if (!EncodeDbfField(f, h, row[c], memo.get(), &record[f.offset], error)) return false;
      if (row[c].kind == CellValue::Null && f.nullBit >= 0) {
        const DbfField& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
        // Bit 10, for example, lands in the second flag byte (10 / 8 = 1) with mask 0x04 (10 % 8 =
        // 2).
        record[nf.offset + static_cast<std::uint32_t>(f.nullBit / 8)] |= static_cast<char>(1u << (f.nullBit % 8));
      }
    }
    dbfOut += record;
    ++count;
  }
  // NextRow also returns false on failure; without this check a read error would pass for the end
  // and cut the table short.
  if (!rows.GetError().empty()) {
    error = rows.GetError();
    return false;
  }
  dbfOut += '\x1A';
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2025 is stored as 125; tm_mon starts at 0, hence the + 1 below.
  dbfOut[1] = static_cast<char>(tm.tm_year % 256);
  dbfOut[2] = static_cast<char>(tm.tm_mon + 1);
  dbfOut[3] = static_cast<char>(tm.tm_mday);
  // The record count is known only once the rows have run out, so it is patched over the old
  // header's value.
  PutU32LE(dbfOut, 4, count);
  if (memo) memoOut = memo->Finish();
  else memoOut.clear();
  return true;
}

std::unique_ptr<CPendingWrite> PrepareDbfWrite(const std::string& dbfPath, const std::string& memoPath, CTableSource& rows,
                                               std::string& error, const DbfCodePageHints& hints) {
  if (!CheckReplaceable(dbfPath, error) || (!memoPath.empty() && !CheckReplaceable(memoPath, error))) return nullptr;
  std::string memoFile = memoPath;
  std::string dbfImage, memoImage;
  mode_t mode = 0644;
  {
    auto file = CMappedFile::Open(dbfPath, error);
    if (!file) return nullptr;
    struct stat st {};
    if (stat(dbfPath.c_str(), &st) == 0) mode = st.st_mode & 0777;
    DbfHeader header;
    if (!ParseDbfHeader(file->Data(), header, error, hints)) {
      error = "the dBase file '" + dbfPath + "' cannot be read: " + error;
      return nullptr;
    }
    std::shared_ptr<CMappedFile> memoMap;
    if (!memoFile.empty()) memoMap = CMappedFile::Open(memoFile, error);
    if (memoFile.empty() && header.hasMemoFields) {
      bool fox = header.visualFoxPro || header.version == 0xF5 || header.version == 0xFB;
      // Swaps the four-character extension: "orders.dbf" gives "orders.fpt" or "orders.dbt".
      memoFile = dbfPath.substr(0, dbfPath.size() - 4) + (fox ? ".fpt" : ".dbt");
    }
    // With memo fields present memoFile cannot be empty here, so taking its last three characters
    // is valid.
    MemoKind kind = header.hasMemoFields ? MemoKindFor(header.version, memoFile.substr(memoFile.size() - 3)) : MemoKind::None;
    std::string_view memoTemplate = memoMap ? memoMap->Data().substr(0, 512) : std::string_view();
    if (!BuildDbfImage(header, kind, memoTemplate, rows, dbfImage, memoImage, error)) return nullptr;
  }
  // The memo file goes in place first, so that the new table file never
  // points into the old memo file; should the table file then fail, the old
  // memo file is put back.
  std::vector<std::unique_ptr<CReplacementFile>> files;
  // Without memo fields the memo image is empty, and only the table file is replaced.
  if (!memoFile.empty() && !memoImage.empty()) files.push_back(CReplacementFile::Write(memoFile, memoImage, mode, error));
  if (!files.empty() && !files.back()) return nullptr;
  files.push_back(CReplacementFile::Write(dbfPath, dbfImage, mode, error));
  if (!files.back()) return nullptr;
  return std::make_unique<CReplacementSet>(std::move(files));
}

}  // namespace tavrin
