#pragma once
// The small C interface between the workbook classes and the office plugin
// (libtavrin_office_uno.so). The plugin drives a private, invisible office
// process over UNO; the program loads the plugin at run time, so it starts
// and works without an office installed.
//
// Every function returns a result and, when it fails, writes a reason (UTF-8,
// cut to errorSize) into error; nothing throws across this interface. Texts
// are UTF-8. Blocks the plugin returns are freed with TavrinOfficeFree.
#include <stddef.h>
#include <stdint.h>

extern "C" {

struct TavrinOfficeSession;
struct TavrinOfficeDocument;

// Raised whenever the meaning of an export changes.
enum { kTavrinOfficeAbiVersion = 1 };

// How TavrinOfficeReadSheet gets the displayed texts: in one export of the
// sheet (one round trip), or by asking every non-empty cell for its string.
enum { kTavrinReadBulk = 0, kTavrinReadCellByCell = 1 };

// The reason TavrinOfficeStart gives begins with one of these when the
// office program was found and started but did not come up: it ended (a
// crash, or an exit of its own), or it never answered.
#define TAVRIN_OFFICE_ENDED_REASON "The office ended unexpectedly"
#define TAVRIN_OFFICE_SILENT_REASON "The office did not answer"

// int TavrinOfficeAbiVersion(void)
typedef int (*TavrinOfficeAbiVersionFn)(void);

// Starts a private office (own profile, no document lock files, no document
// macros) and connects to it, waiting at most timeoutMs. Null when it cannot
// be started. The environment variable TAVRIN_OFFICE_PROGRAM names another
// office program to start (tests use it). The office ends with this program
// at the latest, even when this program is killed.
typedef TavrinOfficeSession* (*TavrinOfficeStartFn)(int32_t timeoutMs, char* error, size_t errorSize);

// Closes what is still open without saving (those documents must not be
// used afterwards), ends the office process and frees the session.
typedef void (*TavrinOfficeStopFn)(TavrinOfficeSession* session);

// The office process id, or 0.
typedef int32_t (*TavrinOfficeProcessIdFn)(TavrinOfficeSession* session);

// Opens a workbook invisibly; readOnly != 0 opens it read-only. Null when it
// cannot be opened (or is no spreadsheet).
typedef TavrinOfficeDocument* (*TavrinOfficeOpenFn)(TavrinOfficeSession* session, const char* path,
                                                    int32_t readOnly, char* error, size_t errorSize);

// Closes the workbook; save != 0 stores it first when it was changed.
// Returns 1 when everything asked for was done. Frees the document.
typedef int32_t (*TavrinOfficeCloseFn)(TavrinOfficeDocument* document, int32_t save, char* error,
                                       size_t errorSize);

// Number of sheets, or -1.
typedef int32_t (*TavrinOfficeSheetCountFn)(TavrinOfficeDocument* document, char* error, size_t errorSize);

// Name of sheet index (from 0), or null.
typedef char* (*TavrinOfficeSheetNameFn)(TavrinOfficeDocument* document, int32_t index, char* error,
                                         size_t errorSize);

// The displayed texts of sheet index from A1 to the last used cell: *rows x
// *columns texts in row order, each ended by a NUL, *size bytes in all. An
// empty sheet gives one empty cell. Null on failure.
typedef char* (*TavrinOfficeReadSheetFn)(TavrinOfficeDocument* document, int32_t index, int32_t mode,
                                         int32_t* rows, int32_t* columns, size_t* size, char* error,
                                         size_t errorSize);

// Clears A1 to (clearRows, clearColumns) of sheet index (nothing when either
// is 0), then puts rows x columns values (row order) from A1, each read as if
// typed in. Returns 1 on success.
typedef int32_t (*TavrinOfficeWriteBlockFn)(TavrinOfficeDocument* document, int32_t index, int32_t clearRows,
                                            int32_t clearColumns, const char* const* values, int32_t rows,
                                            int32_t columns, char* error, size_t errorSize);

typedef void (*TavrinOfficeFreeFn)(void* block);
}
