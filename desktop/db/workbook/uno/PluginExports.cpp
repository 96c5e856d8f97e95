// The C interface of the office plugin (see OfficePluginAbi.h). Nothing
// thrown inside crosses it.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "desktop/db/workbook/OfficePluginAbi.h"
#include "desktop/db/workbook/uno/OfficeSession.h"

using tavrin::office::COfficeDocument;
using tavrin::office::COfficeSession;

// Holds the session by value, so the pointer that TavrinOfficeOpen takes from it stays valid until
// TavrinOfficeStop deletes this handle.
struct TavrinOfficeSession {
  COfficeSession session;
};
struct TavrinOfficeDocument {
  // Borrowed from the session handle. A document handle must therefore be closed before
  // TavrinOfficeStop, because TavrinOfficeClose still calls Forget through this pointer.
  COfficeSession* session;
  // Deleted by TavrinOfficeClose, together with the handle around it.
  COfficeDocument* document;
};

namespace {

// Copies as much as fits and ends it with a NUL: with errorSize 8, a text of 20 bytes leaves its
// first 7. The early return also keeps errorSize - 1 from wrapping around at 0.
void SetError(char* error, size_t errorSize, const std::string& text) {
  if (error == nullptr || errorSize == 0) return;
  const size_t length = text.size() < errorSize - 1 ? text.size() : errorSize - 1;
  std::memcpy(error, text.data(), length);
  error[length] = '\0';
}

// Allocates with malloc because the caller gives the block back through TavrinOfficeFree. Null
// when memory runs out.
char* CopyBlock(const std::string& text) {
  char* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block == nullptr) return nullptr;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

// Once the UNO runtime runs inside this library (its bridges have threads
// and registered types), the library must stay loaded until the program
// ends, whoever unloads it.
void PinThisLibrary() {
  // dladdr finds the file this library was loaded from by looking up the address of a function
  // inside it. When that fails, nothing is pinned and the start goes on.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PinThisLibrary), &info) != 0 && info.dli_fname != nullptr) {
    // RTLD_NOLOAD loads nothing new and just finds the copy already in memory; RTLD_NODELETE then
    // marks that copy as never to be unloaded.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int TavrinOfficeAbiVersion(void) { return kTavrinOfficeAbiVersion; }

__attribute__((visibility("default"))) TavrinOfficeSession* TavrinOfficeStart(int32_t timeoutMs, char* error,
                                                                              size_t errorSize) {
  try {
    // Comes before Start, so the library is already pinned when UNO begins to run, even if Start
    // then fails.
    PinThisLibrary();
    auto* session = new TavrinOfficeSession;
    std::string why;
    if (!session->session.Start(timeoutMs, why)) {
      // The destructor calls Stop, so Stop also runs on a session whose Start did not succeed and
      // must cope with that state.
      delete session;
      SetError(error, errorSize, why);
      return nullptr;
    }
    return session;
  } catch (...) {
    SetError(error, errorSize, "The office cannot be started");
    return nullptr;
  }
}

// Deleting the handle runs the session's destructor and through it Stop. A null handle does
// nothing.
__attribute__((visibility("default"))) void TavrinOfficeStop(TavrinOfficeSession* session) {
  try {
    delete session;
  } catch (...) {
  }
}

__attribute__((visibility("default"))) int32_t TavrinOfficeProcessId(TavrinOfficeSession* session) {
  return session != nullptr ? session->session.Pid() : 0;
}

__attribute__((visibility("default"))) TavrinOfficeDocument* TavrinOfficeOpen(TavrinOfficeSession* session,
                                                                             const char* path, int32_t readOnly,
                                                                             char* error, size_t errorSize) {
  // Null arguments return before the error buffer is touched, so the caller finds its old content
  // there.
  if (session == nullptr || path == nullptr) return nullptr;
  try {
    std::string why;
    COfficeDocument* document = session->session.Open(path, readOnly != 0, why);
    if (document == nullptr) {
      SetError(error, errorSize, why);
      return nullptr;
    }
    // The new handle belongs to the caller until it is passed to TavrinOfficeClose.
    return new TavrinOfficeDocument{&session->session, document};
  } catch (...) {
    SetError(error, errorSize, "The workbook cannot be opened");
    return nullptr;
  }
}

// The handle is gone after this call whether it returns 1 or 0, so a failed close or save cannot
// be tried again with it.
__attribute__((visibility("default"))) int32_t TavrinOfficeClose(TavrinOfficeDocument* document, int32_t save,
                                                                char* error, size_t errorSize) {
  if (document == nullptr) return 0;
  int32_t done = 0;
  try {
    std::string why;
    done = document->document->Close(save != 0, why) ? 1 : 0;
    if (done == 0) SetError(error, errorSize, why);
    // The session's set must lose the pointer before the object is deleted; otherwise it would
    // keep a dangling entry for Stop.
    document->session->Forget(document->document);
    delete document->document;
  } catch (...) {
    SetError(error, errorSize, "The workbook cannot be closed");
  }
  // Stands after the try block so that the handle is freed even when something above threw.
  delete document;
  return done;
}

__attribute__((visibility("default"))) int32_t TavrinOfficeSheetCount(TavrinOfficeDocument* document, char* error,
                                                                     size_t errorSize) {
  // Failure is -1, which keeps it apart from a real count.
  if (document == nullptr) return -1;
  try {
    int32_t count = 0;
    std::string why;
    if (document->document->SheetCount(count, why)) return count;
    SetError(error, errorSize, why);
  } catch (...) {
    SetError(error, errorSize, "The sheets cannot be counted");
  }
  return -1;
}

__attribute__((visibility("default"))) char* TavrinOfficeSheetName(TavrinOfficeDocument* document, int32_t index,
                                                                  char* error, size_t errorSize) {
  if (document == nullptr) return nullptr;
  try {
    std::string name;
    std::string why;
    if (document->document->SheetName(index, name, why)) return CopyBlock(name);
    SetError(error, errorSize, why);
  } catch (...) {
    SetError(error, errorSize, "The sheet name cannot be read");
  }
  return nullptr;
}

// On success the caller owns the returned block and releases it with TavrinOfficeFree. The size is
// written on success alone, while rows and columns are handed straight to ReadSheet and may change
// even when it fails.
__attribute__((visibility("default"))) char* TavrinOfficeReadSheet(TavrinOfficeDocument* document, int32_t index,
                                                                  int32_t mode, int32_t* rows, int32_t* columns,
                                                                  size_t* size, char* error, size_t errorSize) {
  if (document == nullptr || rows == nullptr || columns == nullptr || size == nullptr) return nullptr;
  try {
    std::string packed;
    std::string why;
    if (document->document->ReadSheet(index, mode, *rows, *columns, packed, why)) {
      // The extra byte holds a closing NUL that size does not count. It also makes the request at
      // least one byte, so an empty sheet still yields a block and null keeps meaning failure.
      char* block = static_cast<char*>(std::malloc(packed.size() + 1));
      if (block == nullptr) {
        SetError(error, errorSize, "Not enough memory for the sheet");
        return nullptr;
      }
      std::memcpy(block, packed.data(), packed.size());
      block[packed.size()] = '\0';
      *size = packed.size();
      return block;
    }
    SetError(error, errorSize, why);
  } catch (...) {
    SetError(error, errorSize, "The sheet cannot be read");
  }
  return nullptr;
}

__attribute__((visibility("default"))) int32_t TavrinOfficeWriteBlock(TavrinOfficeDocument* document, int32_t index,
                                                                     int32_t clearRows, int32_t clearColumns,
                                                                     const char* const* values, int32_t rows,
                                                                     int32_t columns, char* error, size_t errorSize) {
  // A null values array is accepted when the block has no cells, such as 0 rows by 5 columns,
  // since the loop below then reads nothing.
  if (document == nullptr || rows < 0 || columns < 0 || (values == nullptr && rows > 0 && columns > 0)) return 0;
  try {
    std::vector<std::string> texts;
    // The cast comes before the multiplication so that it is done in size_t: 100000 rows by 50000
    // columns would overflow int32_t.
    texts.reserve(static_cast<size_t>(rows) * columns);
    // Copies each text, with a null entry becoming an empty one, so texts has exactly rows *
    // columns elements.
    for (size_t i = 0; i < static_cast<size_t>(rows) * columns; ++i) texts.emplace_back(values[i] ? values[i] : "");
    std::string why;
    if (document->document->WriteBlock(index, clearRows, clearColumns, texts, rows, columns, why)) return 1;
    SetError(error, errorSize, why);
  } catch (...) {
    SetError(error, errorSize, "The values cannot be written");
  }
  return 0;
}

// Frees with the same C library that allocated the blocks; null is allowed.
__attribute__((visibility("default"))) void TavrinOfficeFree(void* block) { std::free(block); }
}
