#include "odbc-driver/formats/xls/XlsWorkbook.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "odbc-driver/AsciiCase.h"
#include "odbc-driver/formats/xls/BiffRecords.h"
#include "odbc-driver/formats/xls/CompoundFile.h"
#include "odbc-driver/formats/xls/XlsTableBuilder.h"

namespace tavrin {
namespace {

constexpr const char* kTruncated = "The workbook is damaged or truncated.";

double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01) ? value / 100.0 : value;
}

// Reads the BOF record at `offset`; returns the BIFF version (5 or 8) or 0.
int BofVersion(const BiffRecord& record) {
  if (record.type != biff::kBof || record.parts.empty() || record.parts[0].size() < 4) return 0;
  CBiffCursor c(record);
  unsigned version = c.U16();
  if (version == 0x0600) return 8;
  if (version == 0x0500) return 5;
  return 0;
}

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

XlsOpenResult CXlsWorkbook::Open(std::string_view file) {
  XlsOpenResult result;
  std::unique_ptr<CXlsWorkbook> book(new CXlsWorkbook());
  if (IsCompoundFile(file)) {
    CompoundStreamResult stream = ReadCompoundStream(file, {"Workbook", "Book"});
    if (!stream.error.empty()) {
      result.error = stream.error;
      return result;
    }
    book->stream_ = std::move(stream.bytes);
  } else if (file.size() >= 4 && static_cast<unsigned char>(file[0]) == 0x09 &&
             (file[1] == 0x08 || file[1] == 0x00 || file[1] == 0x02 || file[1] == 0x04)) {
    // A bare workbook stream without a container (some writers of BIFF5 and older).
    book->stream_.assign(file.data(), file.size());
  } else {
    result.error = "The file is not an Excel 97-2003 workbook.";
    return result;
  }
  result.error = book->ParseGlobals();
  if (result.error.empty()) result.workbook = std::move(book);
  return result;
}

XlsOpenResult CXlsWorkbook::OpenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    XlsOpenResult result;
    result.error = "Cannot open the file '" + path + "'.";
    return result;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Open(bytes.str());
}

std::string CXlsWorkbook::ParseGlobals() {
  CBiffRecordReader reader(stream_, 0);
  BiffRecord record;
  if (!reader.Next(record)) return kTruncated;
  if (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409)
    return "The workbook is in an Excel format older than Excel 5, which is not supported.";
  biffVersion_ = BofVersion(record);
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

XlsCellsResult CXlsWorkbook::ReadSheetCells(std::size_t sheet) const {
  XlsCellsResult result;
  if (sheet >= sheets_.size()) {
    result.error = "No such sheet.";
    return result;
  }
  // The shared strings live in the globals; read them here so that opening stays cheap.
  std::vector<std::string> sst;
  CBiffCodePage codePage;
  codePage.Set(codePage_);
  {
    CBiffRecordReader reader(stream_, 0);
    BiffRecord record;
    while (reader.Next(record) && record.type != biff::kEof) {
      if (record.type != biff::kSst) continue;
      CBiffCursor c(record);
      c.U32();
      std::uint32_t unique = c.U32();
      sst.reserve(std::min<std::size_t>(unique, stream_.size() / 3));
      for (std::uint32_t i = 0; i < unique && c.Ok(); ++i) {
        std::string text = c.Unicode(2, true);
        if (c.Ok()) sst.push_back(std::move(text));
      }
      break;
    }
  }

  const unsigned maxRow = biffVersion_ == 8 ? 65535 : 16383;
  auto& cells = result.cells;
  auto add = [&](unsigned row, unsigned col, XlsCell::Kind kind) -> XlsCell* {
    if (row > maxRow || col > 255) return nullptr;  // beyond any sheet: damaged record
    cells.emplace_back();
    XlsCell& cell = cells.back();
    cell.row = row;
    cell.col = static_cast<std::uint16_t>(col);
    cell.kind = kind;
    return &cell;
  };

  CBiffRecordReader reader(stream_, sheets_[sheet].offset);
  BiffRecord record;
  if (!reader.Next(record) || BofVersion(record) == 0) {
    result.error = kTruncated;
    return result;
  }
  std::size_t pendingString = SIZE_MAX;  // a formula cell whose text result follows in a STRING record
  bool ended = false;
  while (!ended && reader.Next(record)) {
    CBiffCursor c(record);
    switch (record.type) {
      case biff::kEof:
        ended = true;
        break;
      case biff::kBof: {
        // An embedded substream (a chart in the sheet): skip to its end.
        int depth = 1;
        while (depth > 0 && reader.Next(record)) {
          if (record.type == biff::kBof) ++depth;
          if (record.type == biff::kEof) --depth;
        }
        break;
      }
      case biff::kNumber: {
        unsigned row = c.U16(), col = c.U16(), xf = c.U16();
        double value = c.F64();
        if (!c.Ok()) break;
        if (XlsCell* cell = add(row, col, XlsCell::Kind::Number)) {
          cell->number = value;
          cell->dateKind = DateKindOfXf(xf);
        }
        break;
      }
      case biff::kRk: {
        unsigned row = c.U16(), col = c.U16(), xf = c.U16();
        std::uint32_t rk = c.U32();
        if (!c.Ok()) break;
        if (XlsCell* cell = add(row, col, XlsCell::Kind::Number)) {
          cell->number = RkValue(rk);
          cell->dateKind = DateKindOfXf(xf);
        }
        break;
      }
      case biff::kMulRk: {
        unsigned row = c.U16(), col = c.U16();
        if (record.parts[0].size() < 6) break;
        std::size_t count = (record.parts[0].size() - 6) / 6;
        for (std::size_t i = 0; i < count && c.Ok(); ++i) {
          unsigned xf = c.U16();
          std::uint32_t rk = c.U32();
          if (!c.Ok()) break;
          if (XlsCell* cell = add(row, static_cast<unsigned>(col + i), XlsCell::Kind::Number)) {
            cell->number = RkValue(rk);
            cell->dateKind = DateKindOfXf(xf);
          }
        }
        break;
      }
      case biff::kLabelSst: {
        unsigned row = c.U16(), col = c.U16();
        c.U16();
        std::uint32_t index = c.U32();
        if (!c.Ok()) break;
        if (XlsCell* cell = add(row, col, XlsCell::Kind::Text)) {
          if (index < sst.size()) cell->text = sst[index];
          else cells.pop_back();  // a string the table does not hold
        }
        break;
      }
      case biff::kLabel:
      case biff::kRString: {
        unsigned row = c.U16(), col = c.U16();
        c.U16();
        std::string text = biffVersion_ == 8 ? c.Unicode(2) : c.Bytes(2, codePage);
        if (!c.Ok()) break;
        if (XlsCell* cell = add(row, col, XlsCell::Kind::Text)) cell->text = std::move(text);
        break;
      }
      case biff::kBoolErr: {
        unsigned row = c.U16(), col = c.U16();
        c.U16();
        std::uint8_t value = c.U8(), isError = c.U8();
        if (!c.Ok()) break;
        if (XlsCell* cell = add(row, col, isError ? XlsCell::Kind::Error : XlsCell::Kind::Bool))
          cell->number = isError ? value : (value ? 1 : 0);
        break;
      }
      case biff::kFormula: {
        pendingString = SIZE_MAX;
        unsigned row = c.U16(), col = c.U16(), xf = c.U16();
        unsigned char result8[8];
        for (auto& b : result8) b = c.U8();
        if (!c.Ok()) break;
        if (result8[6] == 0xFF && result8[7] == 0xFF) {
          switch (result8[0]) {
            case 0:  // text, in the STRING record that follows
              if (add(row, col, XlsCell::Kind::Text)) pendingString = cells.size() - 1;
              break;
            case 1:
              if (XlsCell* cell = add(row, col, XlsCell::Kind::Bool)) cell->number = result8[2] ? 1 : 0;
              break;
            case 2:
              if (XlsCell* cell = add(row, col, XlsCell::Kind::Error)) cell->number = result8[2];
              break;
            case 3:  // empty text
              add(row, col, XlsCell::Kind::Text);
              break;
            default:
              break;
          }
        } else if (XlsCell* cell = add(row, col, XlsCell::Kind::Number)) {
          std::memcpy(&cell->number, result8, 8);
          cell->dateKind = DateKindOfXf(xf);
        }
        continue;  // keep pendingString for the next record
      }
      case biff::kString: {
        std::string text = biffVersion_ == 8 ? c.Unicode(2) : c.Bytes(2, codePage);
        if (pendingString != SIZE_MAX && c.Ok()) cells[pendingString].text = std::move(text);
        pendingString = SIZE_MAX;
        continue;
      }
      case 0x04BC:  // shared formula
      case 0x0221:  // array formula
      case 0x0236:  // data table
        continue;   // these come between a formula and its STRING record
      default:
        break;
    }
    pendingString = SIZE_MAX;
  }
  if (!ended) {
    result.cells.clear();
    result.error = kTruncated;
    return result;
  }
  // One cell per position, the last record winning.
  std::stable_sort(cells.begin(), cells.end(), [](const XlsCell& a, const XlsCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  std::vector<XlsCell> unique;
  unique.reserve(cells.size());
  for (auto& cell : cells) {
    if (!unique.empty() && unique.back().row == cell.row && unique.back().col == cell.col) unique.back() = std::move(cell);
    else unique.push_back(std::move(cell));
  }
  cells.swap(unique);
  return result;
}

XlsTableResult CXlsWorkbook::ReadTable(std::string_view tableName) const {
  XlsTableResult result;
  const FileTableEntry* entry = nullptr;
  for (const auto& t : tables_)
    if (t.name == tableName) entry = &t;
  if (!entry)
    for (const auto& t : tables_)
      if (AsciiEqualsIgnoringCase(t.name, tableName)) entry = &t;
  if (!entry) {
    result.error = "The workbook has no sheet or named range '" + std::string(tableName) + "'.";
    return result;
  }
  std::size_t sheet = 0;
  const XlsNamedRange* named = nullptr;
  if (entry->kind == FileTableKind::SystemTable) {
    sheet = static_cast<std::size_t>(entry - tables_.data());
  } else {
    for (const auto& n : names_)
      if (n.name == entry->name) named = &n;
    sheet = named->sheet;
  }
  XlsCellsResult cells = ReadSheetCells(sheet);
  if (!cells.error.empty()) {
    result.error = cells.error;
    return result;
  }
  XlsCellRange range = UsedRange(cells.cells);
  if (named) {
    // The named block, cut down to the part of the sheet that is in use (a name
    // may cover whole columns).
    XlsCellRange block;
    block.empty = false;
    block.firstRow = named->firstRow;
    block.firstCol = named->firstCol;
    block.lastRow = range.empty ? named->firstRow : std::max(named->firstRow, std::min(named->lastRow, range.lastRow));
    block.lastCol = range.empty ? named->firstCol : std::max(named->firstCol, std::min(named->lastCol, range.lastCol));
    range = block;
  }
  result.table = BuildXlsTable(cells.cells, range, dateSystem1904_);
  return result;
}

}  // namespace tavrin
