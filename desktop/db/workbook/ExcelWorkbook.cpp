#include "desktop/db/workbook/ExcelWorkbook.h"

#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

constexpr size_t kErrorSize = 1024;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The install message only when there is no office to run; an office that
// started and did not come up is named for what it did, with its reason.
std::string StartFailureText(const std::string& reason) {
  if (StartsWith(reason, TAVRIN_OFFICE_ENDED_REASON)) return std::string(kOfficeCrashedText) + "\n\n" + reason;
  if (StartsWith(reason, TAVRIN_OFFICE_SILENT_REASON)) return std::string(kOfficeSilentText) + "\n\n" + reason;
  return kNoOfficeApplicationText;
}

}  // namespace

CExcelWorkbook::~CExcelWorkbook() { Close(); }

int CExcelWorkbook::Open(const std::string& path, std::string* errorText, int32_t readOnlyFlag) {
  // A workbook still open from before is closed first, so its office does
  // not run on unseen.
  Close();
  isOpen = 0;
  excelStarted = 0;
  readOnly = readOnlyFlag;
  // The path is stored in handheld files as the workbook's source text: a
  // full, normal one names the same workbook wherever the restore runs.
  const std::string normal = AbsoluteNormalPath(path);
  workbookPath = normal.empty() ? path : normal;
  lastError_.clear();
  // A pipe or a device named like a workbook would hold the office (and the
  // program waiting for it) forever.
  struct stat info {};
  if (::stat(workbookPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    lastError_ = "\"" + workbookPath + "\" is not a regular file; only regular files can be opened.";
    if (errorText != nullptr) *errorText = lastError_;
    return 0;
  }

  // A workbook that another office has open for editing is not written:
  // the next save there would undo the restore, or the restore its edits.
  if (readOnly == 0) {
    WorkbookLockOwner owner;
    bool ownerKnown = false;
    if (lock_.Take(path, owner, ownerKnown) == CWorkbookLock::Result::HeldByOther) {
      lastError_ = LockedWorkbookText(path, owner, ownerKnown);
      if (errorText != nullptr) *errorText = lastError_;
      return 0;
    }
  }

  // Start the office; without the plugin or an office that answers there is
  // nothing to open the workbook with.
  char reason[kErrorSize] = "";
  TavrinOfficeStartFn start = nullptr;
  if (plugin_.Load(pluginLocation_, lastError_)) {
    start = plugin_.Get<TavrinOfficeStartFn>("TavrinOfficeStart");
    if (start == nullptr) lastError_ = "The office plugin lacks TavrinOfficeStart";
  }
  if (start != nullptr) {
    application = start(startTimeoutMs_, reason, sizeof reason);
    if (application == nullptr) lastError_ = reason;
  }
  if (application == nullptr) {
    plugin_.Free();
    lock_.Release();
    CurrentPrompt().ShowMessage(StartFailureText(lastError_), kNoOfficeApplicationCaption, PromptIcon::Error,
                                PromptButtons::Ok);
    return 0;
  }
  excelStarted = 1;

  const auto open = plugin_.Get<TavrinOfficeOpenFn>("TavrinOfficeOpen");
  if (open != nullptr) {
    workbook = open(application, workbookPath.c_str(), readOnly != 0 ? 1 : 0, reason, sizeof reason);
    if (workbook == nullptr) lastError_ = reason;
  }
  if (workbook != nullptr) {
    worksheets = std::make_shared<CExcelSheets>(plugin_, workbook);
    sheetCount = worksheets->Count(&lastError_);
    if (sheetCount >= 0) {
      isOpen = 1;
      return 1;
    }
    sheetCount = 0;
    CloseDocument(false);
  }
  lock_.Release();
  if (errorText != nullptr) *errorText = kUnableToConnectText;
  return 0;
}

bool CExcelWorkbook::CloseDocument(bool save) {
  if (worksheets) {
    worksheets->Detach();
    worksheets.reset();
  }
  if (workbook == nullptr) return true;
  bool done = false;
  const auto close = plugin_.Get<TavrinOfficeCloseFn>("TavrinOfficeClose");
  if (close != nullptr) {
    char reason[kErrorSize] = "";
    done = close(workbook, save ? 1 : 0, reason, sizeof reason) == 1;
    if (!done) lastError_ = reason;
  }
  workbook = nullptr;
  return done;
}

bool CExcelWorkbook::Close() {
  bool done = true;
  if (isOpen != 0 || workbook != nullptr) done = CloseDocument(isOpen != 0 && readOnly == 0);
  if (excelStarted != 0 && application != nullptr) {
    const auto stop = plugin_.Get<TavrinOfficeStopFn>("TavrinOfficeStop");
    if (stop != nullptr) stop(application);
  }
  application = nullptr;
  excelStarted = 0;
  isOpen = 0;
  sheetCount = 0;
  plugin_.Free();
  lock_.Release();
  return done;
}

int32_t CExcelWorkbook::ListSheets(std::vector<std::string>& names) {
  names.clear();
  if (isOpen == 0 || !worksheets) return 0;
  const int32_t count = worksheets->Count(&lastError_);
  for (int32_t index = 0; index < count; ++index) {
    std::string name;
    if (!worksheets->Name(index, name, &lastError_)) break;
    names.push_back(name);
  }
  return static_cast<int32_t>(names.size());
}

int32_t CExcelWorkbook::OfficeProcessId() const {
  const auto pid = application != nullptr ? plugin_.Get<TavrinOfficeProcessIdFn>("TavrinOfficeProcessId") : nullptr;
  return pid != nullptr ? pid(application) : 0;
}

}  // namespace tavrin
