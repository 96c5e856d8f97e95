#pragma once
// One private office process and the workbooks open in it, reached over a
// UNO pipe connection. Every operation catches what UNO throws (a crashed
// office shows as a disposed bridge) and returns false with a reason.
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "desktop/db/workbook/uno/OfficeProcess.h"
#include "desktop/db/workbook/uno/OfficeProfile.h"

namespace tavrin::office {

class COfficeDocument;

class COfficeSession {
 public:
  ~COfficeSession() { Stop(); }

  // Starts the office and waits at most timeoutMs until it answers.
  bool Start(int32_t timeoutMs, std::string& error);
  // Closes the open workbooks unsaved and ends the office.
  void Stop();
  pid_t Pid() const { return process_.Pid(); }

  // Null when the workbook cannot be opened.
  COfficeDocument* Open(const std::string& path, bool readOnly, std::string& error);
  void Forget(COfficeDocument* document) { documents_.erase(document); }

  // A new file name in this office's scratch folder.
  std::string ScratchFile(const char* extension);
  // Why the office stopped answering when it has ended; empty while it runs.
  std::string EndedText();
  // The text for a failed call: how the office ended, if it did, else what
  // failed and the office's reason.
  std::string Explain(const std::string& what, const css::uno::Exception& failure);

 private:
  bool Launch(std::string& error);
  // Waits up to graceMs for the office to end by itself, then ends it.
  void EndProcess(int graceMs);
  // True when the office still answers a call.
  bool Answers();

  COfficeProcess process_;
  COfficeProfile profile_;
  std::string pipeName_;
  css::uno::Reference<css::uno::XComponentContext> remote_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  std::set<COfficeDocument*> documents_;
  unsigned scratchCounter_ = 0;
};

class COfficeDocument {
 public:
  COfficeDocument(COfficeSession& session, css::uno::Reference<css::lang::XComponent> component,
                  css::uno::Reference<css::sheet::XSpreadsheetDocument> spreadsheet)
      : session_(session), component_(std::move(component)), spreadsheet_(std::move(spreadsheet)) {}

  // Saves first when asked and the workbook was changed; closes it always.
  bool Close(bool save, std::string& error);

  bool SheetCount(int32_t& count, std::string& error);
  bool SheetName(int32_t index, std::string& name, std::string& error);
  // The displayed texts from A1 to the last used cell (see the plugin
  // interface for the block layout).
  bool ReadSheet(int32_t index, int32_t mode, int32_t& rows, int32_t& columns, std::string& packed,
                 std::string& error);
  bool WriteBlock(int32_t index, int32_t clearRows, int32_t clearColumns, const std::vector<std::string>& values,
                  int32_t rows, int32_t columns, std::string& error);

 private:
  css::uno::Reference<css::sheet::XSpreadsheet> Sheet(int32_t index);
  void ReadBulk(int32_t index, int32_t rows, int32_t columns, std::string& packed);
  void ReadCellByCell(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, int32_t rows, int32_t columns,
                      std::string& packed);

  COfficeSession& session_;
  css::uno::Reference<css::lang::XComponent> component_;
  css::uno::Reference<css::sheet::XSpreadsheetDocument> spreadsheet_;
};

}  // namespace tavrin::office
