/*
 * Writes a reader's rows into a handheld database through a temporary file that takes the target's
 * place on commit. GenerateDatabase resets the report, brackets the work with the wait hooks and
 * turns exceptions into an error text; WriteDatabase runs one pass, or two if the reader widened
 * its columns, and then shows the notices. A pass writes header, blank record list, field table,
 * source block and rows in file order, then seeks back to fill in the record list and the source
 * block's offset.
 */
#include "desktop/handheld/GenerateDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "container/ByteOrder.h"
#include "container/File.h"
#include "container/PdbHeader.h"
#include "container/ReplacingFile.h"
#include "desktop/handheld/FieldCodes.h"
#include "desktop/handheld/FieldTable.h"
#include "desktop/handheld/GenerationNotices.h"
#include "desktop/handheld/RecordFit.h"
#include "desktop/handheld/SourceBlock.h"
#include "desktop/handheld/SourceKind.h"
#include "platform/CodePage.h"

namespace tavrin {
namespace {

constexpr int32_t kProgressStep = 1024;

const char* kRowCountCutFallback = "The table has more than 65,535 rows. Only the first 65,535 rows were written.";

std::string SystemError() { return std::strerror(errno); }

// BeginRecords on construction, EndRecords on every way out.
class CRecordRun {
 public:
  explicit CRecordRun(CTableReader& reader) : reader_(reader) { reader_.BeginRecords(); }
  ~CRecordRun() { reader_.EndRecords(); }

 private:
  CTableReader& reader_;
};

// How one pass over the rows ended.
enum class PassResult {
  Written,
  Failed,
  // A column's values did not all fit its field: the reader gave it a wider
  // one, and the file is written again with it.
  Again,
};

// Writes the whole file once. A return before Commit leaves the target as it was, which is how
// both Failed and Again end. mayWiden is false on the second pass, so there is never a third.
PassResult WritePass(CTableReader& reader, const std::string& path, const std::string& databaseName,
                     const CAppContext& context, const GenerationSource& source, const GenerationHooks& hooks,
                     bool mayWiden, GenerationReport& report) {
  CReplacingFile temporary(path);
  if (!temporary.Create(report.errorText)) return PassResult::Failed;
  CFile& file = temporary.File();
  const std::string writeError = "The file " + path + " could not be written";
  auto failWrite = [&]() {
    report.errorText = writeError + ": " + SystemError() + ".";
    return PassResult::Failed;
  };

  int32_t rows = reader.GetRowCount();
  if (rows < 0) rows = 0;
  if (rows > kMaxRecordCount) {
    rows = kMaxRecordCount;
    // The flag outlives the report's reset between two passes, so a table that is written twice
    // shows this message once.
    const bool told = report.rowCountCut;
    report.rowCountCut = true;
    if (hooks.showMessage && !told) {
      const std::string text = context.LoadString(kRowCountCutMessageId, true);
      hooks.showMessage(text.empty() ? kRowCountCutFallback : text);
    }
  }
  const auto count = static_cast<uint16_t>(rows);
  report.recordCount = count;

  if (!WriteHeader(file, Utf8ToCp1252(databaseName), count)) return failWrite();
  // The record list is kept in memory and written once all records are in:
  // the same bytes as patching each entry in place, without a seek per row.
  std::vector<uint8_t> recordList(size_t{kPdbRecordEntrySize} * count, 0);
  // The blank list holds the space, so that everything behind it already lands at its final
  // offset.
  if (!file.Write(recordList.data(), recordList.size())) return failWrite();
  // Mirrors the file's write position from here on; every later write must add its length, or the
  // record offsets go wrong.
  uint64_t position = kPdbHeaderSize + recordList.size();

  std::vector<uint8_t> block;
  if (!BuildFieldTable(reader, context.edition, block, report.errorText)) return PassResult::Failed;
  if (!file.Write(block.data(), block.size())) return failWrite();
  position += block.size();

  // Recorded even if the block stays empty. The offset then equals the start of the first record,
  // or the end of a file without records, and CPdbTableFile::ReadSourceBlock takes that as no
  // block.
  const uint64_t sourceBlockOffset = position;
  block.clear();
  if (source.hasSourceInformation) {
    SourceKindInputs inputs;
    inputs.query = context.currentSql;
    inputs.connectText = source.sourceText;
    inputs.sourceIsExcel = source.sourceIsExcel;
    inputs.sourceIsDbase = context.sourceIsDbase != 0;
    inputs.sourceIsMySql = context.sourceIsMySql != 0;
    inputs.hasUnsupportedColumn = context.hasUnsupportedColumn != 0;
    inputs.isFoxProDataSource = source.isFoxProDataSource;
    report.sourceKind = DetermineSourceKind(inputs);
    SourceInformation information{source.sourceText, context.currentTableName, report.sourceKind};
    if (!BuildSourceBlock(information, block, report.errorText)) return PassResult::Failed;
  }
  if (!file.Write(block.data(), block.size())) return failWrite();
  position += block.size();

  const std::vector<uint16_t> codes = SupportedFieldCodes(reader, context.edition);
  report.fieldCount = static_cast<uint16_t>(codes.size());
  {
    // Lives in its own scope so that EndRecords has run before the reader is asked to widen its
    // columns.
    CRecordRun run(reader);
    std::vector<uint8_t> record;
    for (int32_t row = 0; row < rows; ++row) {
      // A list entry holds a 32-bit offset; without this test the cast below would wrap and point
      // into earlier data.
      if (position > UINT32_MAX) {
        report.errorText = "The rows do not fit in one handheld database (more than 4 GB).";
        return PassResult::Failed;
      }
      PutUInt32BE(recordList.data() + size_t{kPdbRecordEntrySize} * static_cast<size_t>(row),
                  static_cast<uint32_t>(position));
      if (reader.BuildRecord(row, record) == 0 || record.empty()) {
        report.errorText = "Row " + std::to_string(row + 1) + " could not be read from the source.";
        return PassResult::Failed;
      }
      // The notes belong to the record built last, so they are taken before the next BuildRecord
      // call.
      NoteRecord(row, reader.LastRecordNotes(), reader, report);
      // Comes before the write, so that position grows by the length of the record as fitted.
      switch (FitRecord(record, codes)) {
        case RecordFitResult::Fits:
          break;
        case RecordFitResult::Cut:
          report.cutRows.push_back(row);
          break;
        case RecordFitResult::Malformed:
          report.errorText = "Row " + std::to_string(row + 1) + " could not be converted for the handheld.";
          return PassResult::Failed;
        case RecordFitResult::TooLarge:
          report.errorText = "Row " + std::to_string(row + 1) +
                             " has too many values to fit in a handheld record (more than 65,535 bytes).";
          return PassResult::Failed;
      }
      if (!file.Write(record.data(), record.size())) return failWrite();
      position += record.size();
      if (hooks.progress && (row + 1) % kProgressStep == 0) hooks.progress(row + 1, rows);
    }
  }
  // Asked only after all rows were built, when the reader has met every value. On the second pass
  // the short-circuit keeps the reader from changing its columns again under a finished file.
  if (mayWiden && reader.WidenColumnsToFit()) return PassResult::Again;
  // With 2,500 rows the loop reports 1,024 and 2,048, and this call 2,500. An empty table reports
  // 0 of 0, so a hook must not divide by the total unchecked.
  if (hooks.progress) hooks.progress(rows, rows);

  unsigned char offset[4];
  PutUInt32BE(offset, static_cast<uint32_t>(sourceBlockOffset));
  if (!file.Seek(kPdbHeaderSize) || !file.Write(recordList.data(), recordList.size())) return failWrite();
  if (!file.Seek(pdbheader::kNextRecordList) || !file.Write(offset, sizeof offset)) return failWrite();
  if (!temporary.Commit(report.errorText)) return PassResult::Failed;
  return PassResult::Written;
}

bool WriteDatabase(CTableReader& reader, const std::string& path, const std::string& databaseName,
                   const CAppContext& context, const GenerationSource& source, const GenerationHooks& hooks,
                   GenerationReport& report) {
  PassResult result = WritePass(reader, path, databaseName, context, source, hooks, true, report);
  if (result == PassResult::Again) {
    // The notes of the void pass are not the file's.
    const bool rowCountCut = report.rowCountCut;
    report = {};
    report.rowCountCut = rowCountCut;
    report.fieldsWidened = true;
    result = WritePass(reader, path, databaseName, context, source, hooks, false, report);
  }
  if (result != PassResult::Written) return false;
  // These notices speak of rows as written, so they wait until the file has been committed.
  if (hooks.showMessage) {
    for (const std::string& text :
         {CutTextsMessage(report), UnreadableValuesMessage(report), DatesOutOfRangeMessage(report)}) {
      if (!text.empty()) hooks.showMessage(text);
    }
  }
  return true;
}

}  // namespace

bool GenerateDatabase(CTableReader& reader, const std::string& path, const std::string& databaseName,
                      const CAppContext& context, const GenerationSource& source, const GenerationHooks& hooks,
                      GenerationReport& report) {
  report = {};
  if (hooks.beginWait) hooks.beginWait();
  bool written = false;
  try {
    written = WriteDatabase(reader, path, databaseName, context, source, hooks, report);
  } catch (const std::exception& error) {
    report.errorText = std::string("The handheld database could not be written: ") + error.what() + ".";
  } catch (...) {
    report.errorText = "The handheld database could not be written.";
  }
  // Both handlers fall through to here, so an exception from the writing still ends the wait.
  if (hooks.endWait) hooks.endWait();
  return written;
}

}  // namespace tavrin
