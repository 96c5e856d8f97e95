/*
 * Turns the records of one worksheet into cells. Next() hands out cells from a small queue and
 * calls Step() to refill it, and Step() reads one record and runs the handler listed for its type.
 * A formula with a text result is held back from the queue until its STRING record, or a record
 * that rules one out, arrives. The context's pointers are only borrowed, so the tables behind them
 * must outlive the parser.
 */
#include "odbc-driver/formats/xls/XlsSheetCells.h"

#include <algorithm>
#include <cstring>

namespace tavrin {
namespace {

constexpr const char* kTruncated = "The workbook is damaged or truncated.";

}  // namespace

// Bit 1 marks a 30-bit signed integer, otherwise the upper 30 bits are the top of a double; bit 0
// asks for a division by 100. 0xC0E7 is 12345 * 4 + 3 and gives 123.45, while 0x3FF00000 gives
// 1.0.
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

std::vector<std::string> ReadSharedStrings(std::string_view stream) {
  std::vector<std::string> sst;
  CBiffRecordReader reader(stream, 0);
  BiffRecord record;
  while (reader.Next(record) && record.type != biff::kEof) {
    if (record.type != biff::kSst) continue;
    CBiffCursor c(record);
    c.U32();
    std::uint32_t unique = c.U32();
    // The count comes from the file, so the reservation is capped: a string takes at least 3
    // bytes, two for its length and one for its options.
    sst.reserve(std::min<std::size_t>(unique, stream.size() / 3));
    for (std::uint32_t i = 0; i < unique && c.Ok(); ++i) {
      std::string text = c.Unicode(2, true);
      // A string cut off by the end of the record is dropped. Those before it keep their
      // positions, which the cells use as indexes.
      if (c.Ok()) sst.push_back(std::move(text));
    }
    break;
  }
  return sst;
}

// Records of a type not listed here produce no cell.
const CXlsSheetParser::RecordHandler CXlsSheetParser::kHandlers[] = {
    {biff::kEof, &CXlsSheetParser::OnEof},
    {biff::kBof, &CXlsSheetParser::OnEmbeddedSubstream},
    {biff::kNumber, &CXlsSheetParser::OnNumber},
    {biff::kRk, &CXlsSheetParser::OnRk},
    {biff::kMulRk, &CXlsSheetParser::OnMulRk},
    {biff::kLabelSst, &CXlsSheetParser::OnLabelSst},
    {biff::kLabel, &CXlsSheetParser::OnLabel},
    {biff::kRString, &CXlsSheetParser::OnLabel},
    {biff::kBoolErr, &CXlsSheetParser::OnBoolErr},
    {biff::kFormula, &CXlsSheetParser::OnFormula},
    {biff::kString, &CXlsSheetParser::OnString},
    {0x04BC, &CXlsSheetParser::OnBetweenFormulaAndString},  // shared formula
    {0x0221, &CXlsSheetParser::OnBetweenFormulaAndString},  // array formula
    {0x0236, &CXlsSheetParser::OnBetweenFormulaAndString},  // data table
};

CXlsSheetParser::CXlsSheetParser(std::string_view stream, std::uint32_t offset, const XlsSheetContext& context)
    : reader_(stream, offset), context_(context), maxRow_(context.biffVersion == 8 ? 65535 : 16383) {}

bool CXlsSheetParser::Next(XlsCell& cell) {
  // A loop, because a record may yield no cell at all, one cell or a whole row of them.
  while (nextReady_ >= ready_.size()) {
    ready_.clear();
    nextReady_ = 0;
    if (!Step()) return false;
  }
  cell = std::move(ready_[nextReady_++]);
  return true;
}

bool CXlsSheetParser::Step() {
  if (ended_ || !error_.empty()) return false;
  if (!started_) {
    started_ = true;
    // The offset must lead to a BOF record of a known version, or the sheet counts as damaged.
    if (!reader_.Next(record_) || BiffBofVersion(record_) == 0) {
      error_ = kTruncated;
      return false;
    }
  }
  if (!reader_.Next(record_)) {
    error_ = kTruncated;  // the substream ends without its EOF
    ready_.clear();
    return false;
  }
  keepPendingFormula_ = false;
  const Handler* handle = nullptr;
  for (const RecordHandler& h : kHandlers)
    if (h.type == record_.type) handle = &h.handle;
  CBiffCursor c(record_);
  // These two run without the flush below: OnString has to fill in the waiting cell first and then
  // flushes it itself, and the others leave it waiting.
  if (handle && (*handle == &CXlsSheetParser::OnString || *handle == &CXlsSheetParser::OnBetweenFormulaAndString)) {
    (this->**handle)(c);
    return true;
  }
  // Any other record ends the wait for a formula's text.
  FlushPendingFormula();
  // The flush has already queued the formula cell, so it stays ahead of this record's cells. An
  // EOF record also returns true, which lets Next() hand out a cell flushed by it before the
  // following Step() ends the sheet.
  if (handle) (this->**handle)(c);
  return true;
}

void CXlsSheetParser::FlushPendingFormula() {
  if (!hasPendingFormula_) return;
  hasPendingFormula_ = false;
  ready_.push_back(std::move(pendingFormula_));
}

// The pointer is valid only until ready_ changes again. Rows and columns count from 0, and callers
// must expect null.
XlsCell* CXlsSheetParser::Add(unsigned row, unsigned col, XlsCell::Kind kind) {
  if (row > maxRow_ || col > 255) return nullptr;  // beyond any sheet: damaged record
  XlsCell& cell = ready_.emplace_back();
  cell.row = row;
  cell.col = static_cast<std::uint16_t>(col);
  cell.kind = kind;
  return &cell;
}

XlsDateKind CXlsSheetParser::DateKindOfXf(unsigned xf) const {
  const auto& kinds = *context_.xfDateKinds;
  return xf < kinds.size() ? kinds[xf] : XlsDateKind::None;
}

std::string CXlsSheetParser::Text(CBiffCursor& c, unsigned countBytes) const {
  return context_.biffVersion == 8 ? c.Unicode(countBytes) : c.Bytes(countBytes, *context_.codePage);
}

void CXlsSheetParser::OnEof(CBiffCursor&) { ended_ = true; }

// An embedded substream (a chart in the sheet): skipped to its end.
void CXlsSheetParser::OnEmbeddedSubstream(CBiffCursor&) {
  // Starts at 1 for the BOF just read, and nested pairs raise and lower it. If the stream ends
  // first, the loop stops and the next Step() reports the truncation.
  int depth = 1;
  while (depth > 0 && reader_.Next(record_)) {
    if (record_.type == biff::kBof) ++depth;
    if (record_.type == biff::kEof) --depth;
  }
}

void CXlsSheetParser::OnNumber(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16(), xf = c.U16();
  double value = c.F64();
  // One test covers all the reads above, since a failed read makes every later one fail too.
  if (!c.Ok()) return;
  if (XlsCell* cell = Add(row, col, XlsCell::Kind::Number)) {
    cell->number = value;
    cell->dateKind = DateKindOfXf(xf);
  }
}

void CXlsSheetParser::OnRk(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16(), xf = c.U16();
  std::uint32_t rk = c.U32();
  if (!c.Ok()) return;
  if (XlsCell* cell = Add(row, col, XlsCell::Kind::Number)) {
    cell->number = RkValue(rk);
    cell->dateKind = DateKindOfXf(xf);
  }
}

void CXlsSheetParser::OnMulRk(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16();
  if (record_.parts[0].size() < 6) return;
  // The body is row, first column, 6 bytes per cell and a closing 2-byte column: 24 bytes give (24
  // - 6) / 6 = 3 cells.
  std::size_t count = (record_.parts[0].size() - 6) / 6;
  for (std::size_t i = 0; i < count && c.Ok(); ++i) {
    unsigned xf = c.U16();
    std::uint32_t rk = c.U32();
    if (!c.Ok()) break;
    if (XlsCell* cell = Add(row, static_cast<unsigned>(col + i), XlsCell::Kind::Number)) {
      cell->number = RkValue(rk);
      cell->dateKind = DateKindOfXf(xf);
    }
  }
}

void CXlsSheetParser::OnLabelSst(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16();
  // The format index is read only to move past it; a text cell has no use for a date kind.
  c.U16();
  std::uint32_t index = c.U32();
  if (!c.Ok()) return;
  const auto& sst = *context_.sharedStrings;
  if (index >= sst.size()) return;  // a string the table does not hold
  if (XlsCell* cell = Add(row, col, XlsCell::Kind::Text)) cell->text = sst[index];
}

void CXlsSheetParser::OnLabel(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16();
  c.U16();
  std::string text = Text(c, 2);
  if (!c.Ok()) return;
  if (XlsCell* cell = Add(row, col, XlsCell::Kind::Text)) cell->text = std::move(text);
}

void CXlsSheetParser::OnBoolErr(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16();
  c.U16();
  std::uint8_t value = c.U8(), isError = c.U8();
  if (!c.Ok()) return;
  // The second byte tells how to read the first: as an error code, or as true or false.
  if (XlsCell* cell = Add(row, col, isError ? XlsCell::Kind::Error : XlsCell::Kind::Bool))
    cell->number = isError ? value : (value ? 1 : 0);
}

void CXlsSheetParser::OnFormula(CBiffCursor& c) {
  unsigned row = c.U16(), col = c.U16(), xf = c.U16();
  unsigned char result8[8];
  for (auto& b : result8) b = c.U8();
  if (!c.Ok()) return;
  // A numeric result fills all 8 bytes as a double. With 0xFFFF at the top those bytes would be a
  // NaN, so this pattern is free to mark the other kinds of result.
  if (result8[6] != 0xFF || result8[7] != 0xFF) {
    if (XlsCell* cell = Add(row, col, XlsCell::Kind::Number)) {
      std::memcpy(&cell->number, result8, 8);
      cell->dateKind = DateKindOfXf(xf);
    }
    return;
  }
  switch (result8[0]) {
    case 0:  // text, in the STRING record that follows
      // Add() checks the position and fills in the cell, which is then taken off the queue again
      // to wait for its text.
      if (Add(row, col, XlsCell::Kind::Text)) {
        pendingFormula_ = std::move(ready_.back());
        ready_.pop_back();
        hasPendingFormula_ = true;
      }
      break;
    case 1:
      if (XlsCell* cell = Add(row, col, XlsCell::Kind::Bool)) cell->number = result8[2] ? 1 : 0;
      break;
    case 2:
      if (XlsCell* cell = Add(row, col, XlsCell::Kind::Error)) cell->number = result8[2];
      break;
    case 3:  // empty text
      Add(row, col, XlsCell::Kind::Text);
      break;
    default:
      break;
  }
}

void CXlsSheetParser::OnString(CBiffCursor& c) {
  std::string text = Text(c, 2);
  // If the text cannot be read in full, the cell is still handed out, with empty text. A STRING
  // record with no formula waiting has no effect.
  if (hasPendingFormula_ && c.Ok()) pendingFormula_.text = std::move(text);
  FlushPendingFormula();
}

// Records that may come between a formula and its STRING record.
void CXlsSheetParser::OnBetweenFormulaAndString(CBiffCursor&) {}

}  // namespace tavrin
