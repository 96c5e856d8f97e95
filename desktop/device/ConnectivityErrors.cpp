/*
 * Turns a numeric result code of the connectivity API into readable text and puts it in a message
 * box. The three functions build on each other: the report function asks the formatter for the
 * whole message, and the formatter asks the lookup for the sentence that belongs to the code. The
 * lookup reads a constant table, so nothing is stored between calls and no order of calls is
 * needed. The first two functions have no side effects and can be used without a user interface;
 * only the last one goes through the current prompt.
 */
#include "desktop/device/ConnectivityErrors.h"

#include <array>
#include <cstdio>
#include <utility>

#include "desktop/device/DeviceText.h"
#include "platform/Prompt.h"

namespace tavrin {
namespace {

// The texts as the connectivity software documents its codes, shown as they
// stand (two of them read oddly, and are kept so).
constexpr std::array<std::pair<uint32_t, const char*>, 57> kErrorTexts = {{
    {0x00000000, "CONA_OK: Succeeded"},
    {0x80100000, "ECONA_INIT_FAILED: DLL initialization failed"},
    {0x80100002, "ECONA_INIT_FAILED_COM_INTERFACE: DLL initialization failed"},
    {0x80100004, "ECONA_NOT_INITIALIZED: API is not initialized"},
    {0x80100005, "ECONA_UNSUPPORTED_API_VERSION: API version not supported"},
    {0x80100006, "ECONA_NOT_SUPPORTED_MANUFACTURER: Manufacturer is not supported"},
    {0x80100010, "ECONA_UNKNOWN_ERROR: Failed, unknown error"},
    {0x80100011, "ECONA_UNKNOWN_ERROR_DEVICE: Failed, unknown error from Device"},
    {0x80100012, "ECONA_INVALID_POINTER: Required pointer is invalid"},
    {0x80100013, "ECONA_INVALID_PARAMETER: Invalid parameter value"},
    {0x80100014, "ECONA_INVALID_HANDLE: Invalid HANDLE"},
    {0x80100015, "ECONA_NOT_ENOUGH_MEMORY: Memory allocation failed in PC"},
    {0x80100016, "Failed, Called interface was marshalled for a different thread"},
    {0x80100020, "ECONA_CANCELLED: Operation cancelled by ConnectivityAPI-User"},
    {0x80100021, "ECONA_NOTHING_TO_CANCEL: No running functions"},
    {0x80100022, "ECONA_FAILED_TIMEOUT: Operation failed because of timeout"},
    {0x80100023, "ECONA_NOT_SUPPORTED_DEVICE: Device does not support operation"},
    {0x80100024, "ECONA_NOT_SUPPORTED_PC: Connectivity API does not support operation (not implemented)"},
    {0x80200000, "ECONA_DEVICE_NOT_FOUND: Given phone is not connected (refresh device list)"},
    {0x80200001, "ECONA_NO_CONNECTION_VIA_MEDIA: Phone is connected but not via given Media"},
    {0x80200002, "ECONA_NO_CONNECTION_VIA_DEVID: Phone is not connected with given DevID"},
    {0x80200003, "ECONA_INVALID_CONNECTION_TYPE: Connection type was invalid"},
    {0x80200004, "ECONA_NOT_SUPPORTED_CONNECTION_TYPE: Device does not support connection type"},
    {0x80200005, "ECONA_CONNECTION_BUSY: Other application is reserved connection"},
    {0x80200006, "ECONA_CONNECTION_LOST: Connection is lost to Device"},
    {0x80200007, "ECONA_CONNECTION_REMOVED: Connection removed, other application has reserved connection."},
    {0x80200008, "ECONA_CONNECTION_FAILED: Connection failed, unknown reason"},
    {0x80200009, "ECONA_SUSPEND: Connection removed, PC goes suspend state"},
    {0x8020000A, "ECONA_NAME_ALREADY_EXISTS: Friendly name already exist"},
    {0x8020000B, "ECONA_MEDIA_IS_NOT_WORKING: Target media is active but it is not working (e.g. BT-hardware stopped or removed)"},
    {0x8020000C, "ECONA_CACHE_IS_NOT_AVAILABLE: Cache is not available (CONASearchDevices)"},
    {0x8020000D, "ECONA_MEDIA_IS_NOT_ACTIVE: Target media is active (or ready yet)"},
    {0x80200100, "ECONA_DEVICE_PAIRING_FAILED: Pairing failed."},
    {0x80200101, "ECONA_DEVICE_PASSWORD_WRONG: Wrong password on device."},
    {0x80200102, "ECONA_DEVICE_PASSWORD_INVALID: Password includes invalid characters or missing."},
    {0x80300000, "ECONA_ALL_LISTED: All items are listed"},
    {0x80300001, "ECONA_MEMORY_FULL: Device memory full"},
    {0x80400001, "ECONA_FILE_NAME_INVALID: File name includes invalid characters in Device or PC"},
    {0x80400002, "ECONA_FILE_NAME_TOO_LONG: File name includes too many characters in Device or PC"},
    {0x80400003, "ECONA_FILE_ALREADY_EXIST: File already exists in Device or PC"},
    {0x80400004, "ECONA_FILE_NOT_FOUND: File does not exist in Device or PC"},
    {0x80400005, "ECONA_FILE_NO_PERMISSION: Not allowed to perform required operation to file in Device or PC"},
    {0x80400006, "ECONA_FILE_COPYRIGHT_PROTECTED: Not allowed to perform required operation to file in Device or PC"},
    {0x80400007, "ECONA_FILE_BUSY: Other application has reserved file in Device or PC"},
    {0x80400008, "ECONA_FILE_TOO_BIG_DEVICE: Device rejected the operation because file size is too big"},
    {0x80400009, "ECONA_FILE_TYPE_NOT_SUPPORTED: Device rejected the operation because file is unsupported type"},
    {0x8040000A, "ECONA_FILE_NO_PERMISSION_ON_PC: ECONA_FILE_NO_PERMISSION_ON_PC"},
    {0x80500000, "ECONA_INVALID_DATA_DEVICE: Device's folder contains invalid data"},
    {0x80500001, "ECONA_CURRENT_FOLDER_NOT_FOUND: Current folder is invalid in device (e.g MMC card removed)."},
    {0x80500002, "ECONA_FOLDER_PATH_TOO_LONG: Current folder max unicode charaters count is limited to 255."},
    {0x80500003, "ECONA_FOLDER_NAME_INVALID: Folder name includes invalid characters in Device or PC"},
    {0x80500004, "ECONA_FOLDER_ALREADY_EXIST: Folder already exists in target folder"},
    {0x80500005, "ECONA_FOLDER_NOT_FOUND: Folder does not exist in target folder"},
    {0x80500006, "ECONA_FOLDER_NO_PERMISSION: Not allowed to perform required operation to folder in Device"},
    {0x80500007, "ECONA_FOLDER_NOT_EMPTY: Not allowed to perform required operation because folder is not empty"},
    {0x80500008, "ECONA_FOLDER_NO_PERMISSION_ON_PC: Not allowed to perform required operation to folder in PC"},
    {0x80600000, "ECONA_DEVICE_INSTALLER_BUSY: Can not start Device's installer"},
}};

}  // namespace

// The result is never null and points to a string literal, so it stays valid for the whole run and
// the caller must not free it. Not every text starts with a symbolic name: 0x80100016 has only a
// sentence, so code should compare the number and not parse the text.
const char* GetConnectivityErrorText(uint32_t code) {
  // A plain scan from the top, so the table needs no sorting, and if a code were listed twice the
  // first entry would win. The array's declared size has to grow with each added row, or the
  // initialiser no longer compiles.
  for (const auto& [known, text] : kErrorTexts) {
    // Only an exact match counts; codes are not grouped by range.
    if (known == code) return text;
  }
  // Reached also by gaps between listed codes: 0x80100001 lies between two known values but has no
  // row of its own. Returning a text here instead of null matters because the formatter appends
  // the result directly to a string.
  return "Undefined error code";
}

std::string FormatConnectivityError(const std::string& context, uint32_t code) {
  // A 32-bit value needs at most eight hexadecimal digits and the terminator, nine bytes, so the
  // number is never cut short.
  char number[16];
  std::snprintf(number, sizeof number, "%x", code);
  // With context "Copy" and code 0x80300001 the last two lines read "Error: 0x80300001" and
  // "ECONA_MEMORY_FULL: Device memory full". An unlisted code still shows its number, which is
  // then the only clue to the cause.
  return context + "\n\nError: 0x" + number + "\n" + GetConnectivityErrorText(code);
}

// Success is not filtered out: code 0 would show "Error: 0x0" with "CONA_OK: Succeeded", so the
// caller decides beforehand whether there is something to report. The prompt's answer is passed
// back unchanged.
PromptAnswer ReportConnectivityError(const std::string& context, uint32_t code) {
  return CurrentPrompt().ShowMessage(FormatConnectivityError(context, code), kDeviceCaption, PromptIcon::None,
                                     PromptButtons::Ok);
}

}  // namespace tavrin
