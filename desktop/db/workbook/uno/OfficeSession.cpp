#include "desktop/db/workbook/uno/OfficeSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "desktop/db/workbook/OfficePluginAbi.h"
#include "desktop/db/workbook/uno/UnoText.h"

#ifndef TAVRIN_OFFICE_PROGRAM_DIR
#define TAVRIN_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

namespace tavrin::office {
namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The office opens almost any file: text, a table of values or a web page
// becomes a sheet through its import filters. Only a workbook format counts
// as a workbook; everything else would show the user a garbage sheet.
bool IsWorkbookFilter(const std::string& filter) {
  for (const char* name : {"Excel", "calc8", "OpenDocument Spreadsheet", "StarOffice XML (Calc)", "Calc Office Open XML"})
    if (filter.find(name) != std::string::npos) return true;
  return false;
}

std::string FilterOf(const Reference<css::lang::XComponent>& component) {
  const Reference<css::frame::XModel> model(component, UNO_QUERY);
  if (!model.is()) return {};
  const css::uno::Sequence<css::beans::PropertyValue> arguments = model->getArgs();
  for (const css::beans::PropertyValue& argument : arguments) {
    OUString value;
    if (argument.Name == "FilterName" && (argument.Value >>= value)) return ToUtf8(value);
  }
  return {};
}

// The office asks to be started again once after it has set up a new
// profile; that exit code is not a failure.
constexpr int kRestartRequested = 81;
constexpr int kMostRestarts = 3;
// How long an office that was asked to quit may take before it is killed.
constexpr int kQuitGraceMs = 10000;
// How long an office whose connection broke may take to be seen as ended.
constexpr int kEndSeenMs = 3000;

std::string OfficeProgram() {
  const char* chosen = getenv("TAVRIN_OFFICE_PROGRAM");
  if (chosen != nullptr && chosen[0] != '\0') return chosen;
  return std::string(TAVRIN_OFFICE_PROGRAM_DIR) + "/soffice.bin";
}

// The UNO runtime of this process, set up once from the office's own
// bootstrap file and kept until the program ends (never torn down: bridges
// and their threads may still refer to it during exit).
Reference<css::uno::XComponentContext> LocalContext(std::string& error) {
  static std::mutex lock;
  static Reference<css::uno::XComponentContext>* context = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (context == nullptr) {
    try {
      const std::string program = FileUrl(TAVRIN_OFFICE_PROGRAM_DIR);
      // The office's own start adds its API types (documents, sheets) to the
      // runtime's base types; a client has to name them itself.
      rtl::Bootstrap::set(FromUtf8("URE_MORE_TYPES"), FromUtf8("<" + program + "/types>*"));
      const std::string ini = program + "/unorc";
      context = new Reference<css::uno::XComponentContext>(
          cppu::defaultBootstrap_InitialComponentContext(FromUtf8(ini)));
    } catch (const css::uno::Exception& failure) {
      error = "The UNO runtime cannot be started: " + ToUtf8(failure.Message);
      return {};
    } catch (...) {
      error = "The UNO runtime cannot be started";
      return {};
    }
  }
  return *context;
}

std::string LastLines(const std::string& path) {
  std::ifstream log(path);
  std::string line;
  std::string last;
  while (std::getline(log, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

}  // namespace

bool COfficeSession::Launch(std::string& error) {
  static unsigned counter = 0;
  pipeName_ = "tavrin_office_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  const std::vector<std::string> arguments = {
      "--headless",
      "--invisible",
      "--nologo",
      "--norestore",
      "--nodefault",
      "--nolockcheck",
      "-env:UserInstallation=" + profile_.ProfileUrl(),
      "--accept=pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext",
  };
  // The office's own temporary files go below the profile, so they are
  // removed with it even when the office is killed.
  const std::vector<std::string> settings = {"TMPDIR=" + profile_.TempFolder()};
  if (!process_.Start(OfficeProgram(), arguments, settings, profile_.Folder() + "/office.log", error)) return false;
  RegisterLiveOffice(process_.Pid());
  return true;
}

bool COfficeSession::Start(int32_t timeoutMs, std::string& error) {
  Stop();
  const Reference<css::uno::XComponentContext> local = LocalContext(error);
  if (!local.is()) return false;
  if (!profile_.Acquire(error)) return false;
  if (!Launch(error)) return false;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int restarts = 0;
  try {
    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
    while (true) {
      if (!process_.IsRunning()) {
        const pid_t ended = process_.Pid();
        UnregisterLiveOffice(ended);
        if (process_.ExitCode() == kRestartRequested && restarts < kMostRestarts) {
          ++restarts;
          if (!Launch(error)) return false;
          continue;
        }
        error = EndedText();
        EndProcess(0);
        return false;
      }
      try {
        const Reference<css::uno::XInterface> answer =
            resolver->resolve(FromUtf8("uno:pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext"));
        remote_.set(answer, UNO_QUERY_THROW);
        break;
      } catch (const css::connection::NoConnectException&) {
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        error = std::string(TAVRIN_OFFICE_SILENT_REASON) + " within " + std::to_string(timeoutMs / 1000) + " s";
        // It was never asked to quit, so it is not waited for.
        EndProcess(0);
        Stop();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    desktop_ = css::frame::Desktop::create(remote_);
  } catch (const css::uno::Exception& failure) {
    error = Explain("The office cannot be reached", failure);
    desktop_.clear();
    EndProcess(0);
    Stop();
    return false;
  }
  return true;
}

std::string COfficeSession::Explain(const std::string& what, const css::uno::Exception& failure) {
  // When the office no longer answers at all it is ending or has ended; its
  // exit may take a moment to be seen.
  if (process_.IsRunning() && !Answers()) process_.WaitForExit(kEndSeenMs);
  const std::string ended = EndedText();
  if (!ended.empty()) return ended;
  const std::string why = ToUtf8(failure.Message);
  return why.empty() ? what : what + ": " + why;
}

bool COfficeSession::Answers() {
  try {
    return remote_.is() && remote_->getServiceManager().is();
  } catch (...) {
    return false;
  }
}

std::string COfficeSession::EndedText() {
  if (process_.IsRunning()) return {};
  std::string text = std::string(TAVRIN_OFFICE_ENDED_REASON) + " (exit code " + std::to_string(process_.ExitCode()) + ")";
  const std::string last = LastLines(profile_.Folder() + "/office.log");
  if (!last.empty()) text += ": " + last;
  return text;
}

void COfficeSession::Stop() {
  for (COfficeDocument* document : std::set<COfficeDocument*>(documents_)) {
    std::string ignored;
    document->Close(false, ignored);
    delete document;
  }
  documents_.clear();
  bool asked = false;
  if (desktop_.is() && process_.IsRunning()) {
    try {
      desktop_->terminate();
    } catch (...) {
      // The office may end before it answers; that is what was asked.
    }
    asked = true;
  }
  desktop_.clear();
  remote_.clear();
  EndProcess(asked ? kQuitGraceMs : 0);
  profile_.Release();
}

void COfficeSession::EndProcess(int graceMs) {
  const pid_t pid = process_.Pid();
  if (pid == 0) return;
  if (graceMs > 0) process_.WaitForExit(graceMs);
  process_.Kill();
  UnregisterLiveOffice(pid);
}

std::string COfficeSession::ScratchFile(const char* extension) {
  return profile_.ScratchFolder() + "/" + std::to_string(++scratchCounter_) + extension;
}

COfficeDocument* COfficeSession::Open(const std::string& path, bool readOnly, std::string& error) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed || !std::filesystem::is_regular_file(absolute, failed)) {
    error = "The workbook " + path + " does not exist";
    return nullptr;
  }
  if (!desktop_.is()) {
    error = "The office is not running";
    return nullptr;
  }
  try {
    css::uno::Sequence<css::beans::PropertyValue> properties(4);
    css::beans::PropertyValue* property = properties.getArray();
    property[0].Name = "Hidden";
    property[0].Value <<= true;
    property[1].Name = "ReadOnly";
    property[1].Value <<= readOnly;
    property[2].Name = "MacroExecutionMode";
    property[2].Value <<= css::document::MacroExecMode::NEVER_EXECUTE;
    property[3].Name = "UpdateDocMode";
    property[3].Value <<= css::document::UpdateDocMode::NO_UPDATE;
    const Reference<css::frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
    const Reference<css::lang::XComponent> component = loader->loadComponentFromURL(
        FromUtf8(FileUrl(absolute.string())), FromUtf8("_blank"), 0, properties);
    if (!component.is()) {
      error = "The office cannot open " + path;
      return nullptr;
    }
    const Reference<css::sheet::XSpreadsheetDocument> spreadsheet(component, UNO_QUERY);
    const std::string filter = FilterOf(component);
    if (!spreadsheet.is() || !IsWorkbookFilter(filter)) {
      const Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
      if (closeable.is()) closeable->close(true);
      error = path + " is not a workbook" + (filter.empty() ? std::string() : " (the office reads it as " + filter + ")");
      return nullptr;
    }
    auto* document = new COfficeDocument(*this, component, spreadsheet);
    documents_.insert(document);
    return document;
  } catch (const css::uno::Exception& failure) {
    error = Explain("The office cannot open " + path, failure);
    return nullptr;
  }
}

}  // namespace tavrin::office
