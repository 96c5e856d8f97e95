#pragma once
// The cells of one worksheet substream, read record by record and handed out
// one cell at a time in the order the file holds them. Each cell record type
// has a small handler of its own; a formula whose result is text takes that
// text from the STRING record that follows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "odbc-driver/formats/xls/BiffRecords.h"
#include "odbc-driver/formats/xls/XlsWorkbook.h"

namespace tavrin {

// What the cell records of a sheet refer to in the workbook globals.
struct XlsSheetContext {
  int biffVersion = 8;
  const CBiffCodePage* codePage = nullptr;
  const std::vector<std::string>* sharedStrings = nullptr;
  const std::vector<XlsDateKind>* xfDateKinds = nullptr;
};

// A source of cells, one at a time.
class CXlsCellCursor {
 public:
  virtual ~CXlsCellCursor() = default;
  // The next cell; false at the end (or at a damaged substream: Error()).
  virtual bool Next(XlsCell& cell) = 0;
  virtual const std::string& Error() const = 0;
};

class CXlsSheetParser : public CXlsCellCursor {
 public:
  // `offset` is the sheet's BOF record in `stream`.
  CXlsSheetParser(std::string_view stream, std::uint32_t offset, const XlsSheetContext& context);
  bool Next(XlsCell& cell) override;
  const std::string& Error() const override { return error_; }

 private:
  using Handler = void (CXlsSheetParser::*)(CBiffCursor&);
  struct RecordHandler {
    std::uint16_t type;
    Handler handle;
  };
  static const RecordHandler kHandlers[];

  // Reads the next record and runs its handler; false at the sheet's end.
  bool Step();
  XlsCell* Add(unsigned row, unsigned col, XlsCell::Kind kind);
  XlsDateKind DateKindOfXf(unsigned xf) const;
  std::string Text(CBiffCursor& c, unsigned countBytes) const;
  void FlushPendingFormula();

  void OnEof(CBiffCursor& c);
  void OnEmbeddedSubstream(CBiffCursor& c);
  void OnNumber(CBiffCursor& c);
  void OnRk(CBiffCursor& c);
  void OnMulRk(CBiffCursor& c);
  void OnLabelSst(CBiffCursor& c);
  void OnLabel(CBiffCursor& c);
  void OnBoolErr(CBiffCursor& c);
  void OnFormula(CBiffCursor& c);
  void OnString(CBiffCursor& c);
  void OnBetweenFormulaAndString(CBiffCursor& c);

  CBiffRecordReader reader_;
  XlsSheetContext context_;
  BiffRecord record_;
  unsigned maxRow_;
  std::vector<XlsCell> ready_;  // cells made by the last record, handed out in order
  std::size_t nextReady_ = 0;
  XlsCell pendingFormula_;      // a formula cell whose text may follow in a STRING record
  bool hasPendingFormula_ = false;
  bool keepPendingFormula_ = false;  // set by the handlers of records that may come between
  bool started_ = false, ended_ = false;
  std::string error_;
};

// The shared-string table of a workbook stream (empty when it has none).
std::vector<std::string> ReadSharedStrings(std::string_view stream);

// The value of an RK number.
double RkValue(std::uint32_t rk);

}  // namespace tavrin
