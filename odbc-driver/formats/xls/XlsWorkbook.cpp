#include "odbc-driver/formats/xls/XlsWorkbook.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/MappedFile.h"
#include "odbc-driver/formats/xls/BiffRecords.h"
#include "odbc-driver/formats/xls/CompoundFile.h"
#include "odbc-driver/formats/xls/XlsSheetCells.h"
#include "odbc-driver/formats/xls/XlsTableBuilder.h"

namespace tavrin {
namespace {

constexpr const char* kTruncated = "The workbook is damaged or truncated.";

// A reference of a defined name's formula: sheet (as a reference index), rows and columns.
struct AreaRef {
  std::uint16_t refIndex = 0;  // BIFF8: EXTERNSHEET entry; BIFF5: sheet index
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint16_t firstCol = 0, lastCol = 0;
};

// Relative-row and relative-column bits of a reference: such a name moves with
// the cell that uses it, so it names no fixed block of cells.
constexpr std::uint16_t kRelative8 = 0xC000;

// Only a formula of one 3-D area or cell reference names a cell range we can offer as a table.
bool ParseNameFormula(CBiffCursor& c, std::size_t size, int biff, AreaRef& out) {
  std::uint8_t token = c.U8();
  if (biff == 8) {
    if ((token == 0x3B || token == 0x5B || token == 0x7B) && size == 11) {
      out.refIndex = c.U16();
      out.firstRow = c.U16();
      out.lastRow = c.U16();
      std::uint16_t firstCol = c.U16(), lastCol = c.U16();
      out.firstCol = firstCol & 0x00FF;
      out.lastCol = lastCol & 0x00FF;
      return c.Ok() && !((firstCol | lastCol) & kRelative8);
    }
    if ((token == 0x3A || token == 0x5A || token == 0x7A) && size == 7) {
      out.refIndex = c.U16();
      out.firstRow = out.lastRow = c.U16();
      std::uint16_t col = c.U16();
      out.firstCol = out.lastCol = col & 0x00FF;
      return c.Ok() && !(col & kRelative8);
    }
    return false;
  }
  // BIFF5: external index (negative for this workbook), 8 reserved bytes, sheets, rows (flags in the top bits), columns.
  if ((token == 0x3B || token == 0x5B || token == 0x7B) && size == 21) {
    auto ixals = static_cast<std::int16_t>(c.U16());
    c.Skip(8);
    std::uint16_t firstSheet = c.U16(), lastSheet = c.U16();
    std::uint16_t firstRow = c.U16(), lastRow = c.U16();
    out.firstRow = firstRow & 0x3FFF;
    out.lastRow = lastRow & 0x3FFF;
    out.firstCol = c.U8();
    out.lastCol = c.U8();
    out.refIndex = firstSheet;
    return c.Ok() && ixals < 0 && firstSheet == lastSheet && !((firstRow | lastRow) & kRelative8);
  }
  if ((token == 0x3A || token == 0x5A || token == 0x7A) && size == 18) {
    auto ixals = static_cast<std::int16_t>(c.U16());
    c.Skip(8);
    std::uint16_t firstSheet = c.U16(), lastSheet = c.U16();
    std::uint16_t row = c.U16();
    if (row & kRelative8) return false;
    out.firstRow = out.lastRow = row & 0x3FFF;
    out.firstCol = out.lastCol = c.U8();
    out.refIndex = firstSheet;
    return c.Ok() && ixals < 0 && firstSheet == lastSheet;
  }
  return false;
}

}  // namespace

XlsOpenResult CXlsWorkbook::Open(std::string_view file) { return Open(file, nullptr); }

XlsOpenResult CXlsWorkbook::Open(std::string_view file, std::shared_ptr<CMappedFile> mapping) {
  XlsOpenResult result;
  std::unique_ptr<CXlsWorkbook> book(new CXlsWorkbook());
  if (IsCompoundFile(file)) {
    CompoundStreamResult stream = ReadCompoundStream(file, {"Workbook", "Book"}, mapping != nullptr);
    if (!stream.error.empty()) {
      result.error = stream.error;
      return result;
    }
    if (stream.view.data()) {
      // Read where it lies in the mapped file: the mapping stays with the workbook.
      book->stream_ = stream.view;
      book->mapping_ = std::move(mapping);
    } else {
      book->ownedStream_ = std::move(stream.bytes);
      book->stream_ = book->ownedStream_;
    }
  } else if (file.size() >= 4 && static_cast<unsigned char>(file[0]) == 0x09 &&
             (file[1] == 0x08 || file[1] == 0x00 || file[1] == 0x02 || file[1] == 0x04)) {
    // A bare workbook stream without a container (some writers of BIFF5 and older).
    book->ownedStream_.assign(file.data(), file.size());
    book->stream_ = book->ownedStream_;
  } else {
    result.error = "The file is not an Excel 97-2003 workbook.";
    return result;
  }
  result.error = book->ParseGlobals();
  if (result.error.empty()) result.workbook = std::move(book);
  return result;
}

void CXlsWorkbook::ReleaseStreamPages() const {
  if (mapping_) mapping_->ReleaseBefore(mapping_->Data().size());
}

XlsOpenResult CXlsWorkbook::OpenFile(const std::string& path) {
  // Mapped, not read: a workbook stream in consecutive sectors (as writers
  // store it) is read in place; any other is copied out of the container.
  std::string ignored;
  std::shared_ptr<CMappedFile> file = CMappedFile::Open(path, ignored);
  if (!file) {
    XlsOpenResult result;
    result.error = "Cannot open the file '" + path + "'.";
    return result;
  }
  const std::string_view bytes = file->Data();
  return Open(bytes, std::move(file));
}

std::string CXlsWorkbook::ParseGlobals() {
  CBiffRecordReader reader(stream_, 0);
  BiffRecord record;
  if (!reader.Next(record)) return kTruncated;
  if (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409)
    return "The workbook is in an Excel format older than Excel 5, which is not supported.";
  biffVersion_ = BiffBofVersion(record);
  if (biffVersion_ == 0) return "The file is not an Excel 97-2003 workbook.";

  CBiffCodePage codePage;
  std::map<unsigned, XlsDateKind> formats;
  std::vector<unsigned> xfFormats;
  struct BoundSheet {
    XlsSheetInfo info;
    bool worksheet;
  };
  std::vector<BoundSheet> allSheets;
  struct ExternRef {
    std::uint16_t supBook, firstSheet, lastSheet;
  };
  std::vector<ExternRef> externRefs;
  std::vector<bool> supBookInternal;
  struct PendingName {
    std::string name;
    AreaRef area;
  };
  std::vector<PendingName> pendingNames;

  bool ended = false;
  while (reader.Next(record)) {
    CBiffCursor c(record);
    switch (record.type) {
      case biff::kEof:
        ended = true;
        break;
      case biff::kFilePass:
        return "The workbook is password-protected and cannot be read.";
      case biff::kCodePage:
        codePage_ = c.U16();
        codePage.Set(codePage_);
        break;
      case biff::kDateMode:
        dateSystem1904_ = c.U16() == 1;
        break;
      case biff::kFormat: {
        unsigned index = c.U16();
        std::string text = biffVersion_ == 8 ? c.Unicode(2) : c.Bytes(1, codePage);
        if (c.Ok()) formats[index] = DateKindOfFormatText(text);
        break;
      }
      case biff::kXf: {
        c.U16();  // font
        xfFormats.push_back(c.U16());
        break;
      }
      case biff::kBoundSheet: {
        BoundSheet sheet;
        sheet.info.offset = c.U32();
        std::uint8_t visibility = c.U8();
        std::uint8_t type = c.U8();
        sheet.info.hidden = (visibility & 0x03) != 0;
        sheet.worksheet = type == 0;
        sheet.info.name = biffVersion_ == 8 ? c.Unicode(1) : c.Bytes(1, codePage);
        if (!c.Ok()) return kTruncated;
        allSheets.push_back(std::move(sheet));
        break;
      }
      case biff::kSupBook: {
        // The workbook's own entry is 4 bytes: sheet count, then 0x0401.
        c.U16();
        supBookInternal.push_back(record.parts[0].size() == 4 && c.U16() == 0x0401);
        break;
      }
      case biff::kExternSheet: {
        if (biffVersion_ != 8) break;
        unsigned count = c.U16();
        for (unsigned i = 0; i < count && c.Ok(); ++i) {
          ExternRef ref{c.U16(), c.U16(), c.U16()};
          if (c.Ok()) externRefs.push_back(ref);
        }
        break;
      }
      case biff::kName: {
        std::uint16_t flags = c.U16();
        c.U8();  // keyboard shortcut
        std::size_t nameLength = c.U8();
        std::size_t formulaSize = c.U16();
        c.U16();
        std::uint16_t sheetScope = c.U16();
        c.Skip(4);
        // Hidden and built-in names (print areas, filters) and names local to one sheet are no tables.
        if ((flags & 0x0021) || sheetScope != 0) break;
        PendingName name;
        name.name = biffVersion_ == 8 ? c.UnicodeChars(nameLength) : [&] {
          std::string raw;
          for (std::size_t i = 0; i < nameLength; ++i) raw += static_cast<char>(c.U8());
          return codePage.ToUtf8(raw);
        }();
        if (c.Ok() && !name.name.empty() && ParseNameFormula(c, formulaSize, biffVersion_, name.area))
          pendingNames.push_back(std::move(name));
        break;
      }
      default:
        break;
    }
    if (ended) break;
  }
  if (!ended) return kTruncated;

  xfDateKinds_.reserve(xfFormats.size());
  for (unsigned format : xfFormats) {
    auto it = formats.find(format);
    xfDateKinds_.push_back(it != formats.end() ? it->second : DateKindOfBuiltinFormat(format));
  }

  // Sheet numbers in references count every sheet; tables are the worksheets only.
  std::vector<std::size_t> worksheetOf(allSheets.size(), SIZE_MAX);
  for (std::size_t i = 0; i < allSheets.size(); ++i) {
    if (!allSheets[i].worksheet) continue;
    if (allSheets[i].info.offset >= stream_.size()) return kTruncated;
    worksheetOf[i] = sheets_.size();
    sheets_.push_back(allSheets[i].info);
    tables_.push_back({sheets_.back().name + "$", FileTableKind::SystemTable});
  }
  for (auto& pending : pendingNames) {
    std::size_t sheetIndex = SIZE_MAX;
    if (biffVersion_ == 8) {
      if (pending.area.refIndex >= externRefs.size()) continue;
      const ExternRef& ref = externRefs[pending.area.refIndex];
      if (ref.supBook >= supBookInternal.size() || !supBookInternal[ref.supBook] || ref.firstSheet != ref.lastSheet)
        continue;
      sheetIndex = ref.firstSheet;
    } else {
      sheetIndex = pending.area.refIndex;
    }
    if (sheetIndex >= worksheetOf.size() || worksheetOf[sheetIndex] == SIZE_MAX) continue;
    bool taken = false;
    for (const auto& t : tables_) taken = taken || AsciiEqualsIgnoringCase(t.name, pending.name);
    if (taken) continue;
    XlsNamedRange range;
    range.name = pending.name;
    range.sheet = worksheetOf[sheetIndex];
    range.firstRow = std::min(pending.area.firstRow, pending.area.lastRow);
    range.lastRow = std::max(pending.area.firstRow, pending.area.lastRow);
    range.firstCol = std::min(pending.area.firstCol, pending.area.lastCol);
    range.lastCol = std::max(pending.area.firstCol, pending.area.lastCol);
    names_.push_back(range);
    tables_.push_back({range.name, FileTableKind::Table});
  }
  return {};
}

XlsDateKind CXlsWorkbook::DateKindOfXf(unsigned xf) const {
  return xf < xfDateKinds_.size() ? xfDateKinds_[xf] : XlsDateKind::None;
}

namespace {

// What a sheet's cell records refer to, kept alive by every cursor over it.
struct SheetGlobals {
  CBiffCodePage codePage;
  std::vector<std::string> sharedStrings;
  std::vector<XlsDateKind> xfDateKinds;
  XlsSheetContext Context(int biffVersion) const { return {biffVersion, &codePage, &sharedStrings, &xfDateKinds}; }
};

}  // namespace

XlsCellsResult CXlsWorkbook::ReadSheetCells(std::size_t sheet) const {
  XlsCellsResult result;
  if (sheet >= sheets_.size()) {
    result.error = "No such sheet.";
    return result;
  }
  SheetGlobals globals;
  globals.codePage.Set(codePage_);
  // The shared strings live in the globals; read here so that opening stays cheap.
  globals.sharedStrings = ReadSharedStrings(stream_);
  globals.xfDateKinds = xfDateKinds_;
  CXlsSheetParser parser(stream_, sheets_[sheet].offset, globals.Context(biffVersion_));
  auto& cells = result.cells;
  XlsCell cell;
  bool ordered = true;
  while (parser.Next(cell)) {
    ordered = ordered && (cells.empty() || cells.back().row < cell.row ||
                          (cells.back().row == cell.row && cells.back().col < cell.col));
    cells.push_back(std::move(cell));
  }
  if (!parser.Error().empty()) {
    result.cells.clear();
    result.error = parser.Error();
    return result;
  }
  if (ordered) return result;  // one cell per position already, as files are usually written
  // One cell per position, the last record winning.
  std::stable_sort(cells.begin(), cells.end(), [](const XlsCell& a, const XlsCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  std::vector<XlsCell> unique;
  unique.reserve(cells.size());
  for (auto& c : cells) {
    if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col) unique.back() = std::move(c);
    else unique.push_back(std::move(c));
  }
  cells.swap(unique);
  return result;
}

std::unique_ptr<CXlsTableRows> CXlsWorkbook::OpenTableRows(std::string_view tableName, std::string& error) const {
  const FileTableEntry* entry = nullptr;
  for (const auto& t : tables_)
    if (t.name == tableName) entry = &t;
  if (!entry)
    for (const auto& t : tables_)
      if (AsciiEqualsIgnoringCase(t.name, tableName)) entry = &t;
  if (!entry) {
    error = "The workbook has no sheet or named range '" + std::string(tableName) + "'.";
    return nullptr;
  }
  std::size_t sheet = 0;
  std::optional<CXlsTableRows::Block> block;
  if (entry->kind == FileTableKind::SystemTable) {
    sheet = static_cast<std::size_t>(entry - tables_.data());
  } else {
    for (const auto& n : names_) {
      if (n.name != entry->name) continue;
      sheet = n.sheet;
      XlsCellRange named;
      named.empty = false;
      named.firstRow = n.firstRow;
      named.lastRow = n.lastRow;
      named.firstCol = n.firstCol;
      named.lastCol = n.lastCol;
      block = CXlsTableRows::Block{named, true};
    }
  }
  auto globals = std::make_shared<SheetGlobals>();
  globals->codePage.Set(codePage_);
  globals->sharedStrings = ReadSharedStrings(stream_);
  globals->xfDateKinds = xfDateKinds_;
  const std::string_view stream = stream_;
  const std::uint32_t offset = sheets_[sheet].offset;
  const int biff = biffVersion_;
  // The cells straight from the records: files hold them in row order.
  bool unordered = false;
  auto rows = CXlsTableRows::Open(
      [globals, stream, offset, biff] { return std::make_unique<CXlsSheetParser>(stream, offset, globals->Context(biff)); },
      block, dateSystem1904_, error, &unordered);
  // The pages of a mapped file come back when read again: given back after
  // typing the columns and after the last row, they are not held beside the
  // rows the engine keeps.
  ReleaseStreamPages();
  if (rows) rows->SetFinishedHook([this] { ReleaseStreamPages(); });
  if (rows || !unordered) return rows;
  // Records out of order (or one position written twice): sorted cells.
  error.clear();
  XlsCellsResult cells = ReadSheetCells(sheet);
  if (!cells.error.empty()) {
    error = cells.error;
    return nullptr;
  }
  auto sorted = std::make_shared<const std::vector<XlsCell>>(std::move(cells.cells));
  return CXlsTableRows::Open([sorted] { return std::make_unique<CXlsVectorCursor>(sorted); }, block, dateSystem1904_,
                             error);
}

XlsTableResult CXlsWorkbook::ReadTable(std::string_view tableName) const {
  XlsTableResult result;
  std::unique_ptr<CXlsTableRows> rows = OpenTableRows(tableName, result.error);
  if (!rows) return result;
  result.table.columns = rows->Columns();
  std::vector<FileCell> row;
  while (rows->Next(row)) result.table.rows.push_back(std::move(row));
  if (!rows->Error().empty()) {
    result.table = FileTable();
    result.error = rows->Error();
  }
  return result;
}

}  // namespace tavrin
