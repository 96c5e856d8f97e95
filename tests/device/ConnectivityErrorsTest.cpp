/*
 * Checks how numeric connectivity error codes become text for the user, in three layers. A code is
 * looked up to give a fixed text, that text is joined with the caller's context and the code in
 * hexadecimal, and the result is shown in a message box. The last layer is tested without a
 * window, by a scripted prompt that records what it was asked.
 */
#include <gtest/gtest.h>

#include "desktop/device/ConnectivityErrors.h"
#include "platform/Prompt.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

// The expected texts are compared letter by letter, including their odd spellings, so a changed
// text has to be changed here as well.
TEST(ConnectivityErrors, TextOfEachCode) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x00000000, "CONA_OK: Succeeded"},
      {0x80100000, "ECONA_INIT_FAILED: DLL initialization failed"},
      {0x80100002, "ECONA_INIT_FAILED_COM_INTERFACE: DLL initialization failed"},
      {0x80100016, "Failed, Called interface was marshalled for a different thread"},
      {0x80100024, "ECONA_NOT_SUPPORTED_PC: Connectivity API does not support operation (not implemented)"},
      {0x80200007, "ECONA_CONNECTION_REMOVED: Connection removed, other application has reserved connection."},
      {0x8020000B,
       "ECONA_MEDIA_IS_NOT_WORKING: Target media is active but it is not working (e.g. BT-hardware stopped or removed)"},
      {0x80200102, "ECONA_DEVICE_PASSWORD_INVALID: Password includes invalid characters or missing."},
      {0x80300000, "ECONA_ALL_LISTED: All items are listed"},
      {0x80400006, "ECONA_FILE_COPYRIGHT_PROTECTED: Not allowed to perform required operation to file in Device or PC"},
      {0x8040000A, "ECONA_FILE_NO_PERMISSION_ON_PC: ECONA_FILE_NO_PERMISSION_ON_PC"},
      {0x80500002, "ECONA_FOLDER_PATH_TOO_LONG: Current folder max unicode charaters count is limited to 255."},
      {0x80500008, "ECONA_FOLDER_NO_PERMISSION_ON_PC: Not allowed to perform required operation to folder in PC"},
      {0x80600000, "ECONA_DEVICE_INSTALLER_BUSY: Can not start Device's installer"},
      // Codes between and beyond the known ones.
      {0x80600001, "Undefined error code"},
      {0x80100001, "Undefined error code"},
      {0x00000001, "Undefined error code"},
      {0xFFFFFFFF, "Undefined error code"},
  };
  // EXPECT_STREQ compares the characters, where EXPECT_EQ would compare two pointers. The code is
  // printed in hexadecimal on failure, as it is written in the table.
  for (const auto& c : cases) EXPECT_STREQ(GetConnectivityErrorText(c.code), c.text) << std::hex << c.code;
}

TEST(ConnectivityErrors, ReportBoxNamesPlaceCodeAndText) {
  EXPECT_EQ(FormatConnectivityError("X", 0x80100010), "X\n\nError: 0x80100010\nECONA_UNKNOWN_ERROR: Failed, unknown error");
  // Lower-case hexadecimal without leading zeros; an empty context still
  // leaves the empty line.
  EXPECT_EQ(FormatConnectivityError("", 0x8020000A),
            "\n\nError: 0x8020000a\nECONA_NAME_ALREADY_EXISTS: Friendly name already exist");
  // Success is formatted like an error: a zero code is still printed, as 0x0.
  EXPECT_EQ(FormatConnectivityError("C", 0), "C\n\nError: 0x0\nCONA_OK: Succeeded");

  CScriptedPrompt prompt;
  // ReportConnectivityError takes no prompt argument, so the guard has to put the scripted one in
  // place before the call.
  CPromptGuard guard(prompt);
  ReportConnectivityError("CDeviceConnection::InitialiseApi(): CONAInitialize failed!", 0x80100000);
  // The count is asserted first, because the checks below read the first entry.
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].text,
            "CDeviceConnection::InitialiseApi(): CONAInitialize failed!\n\nError: 0x80100000\n"
            "ECONA_INIT_FAILED: DLL initialization failed");
  EXPECT_EQ(prompt.asked[0].caption, "Mobile Tavrin");
  EXPECT_EQ(prompt.asked[0].icon, PromptIcon::None);
  EXPECT_EQ(prompt.asked[0].buttons, PromptButtons::Ok);
}

}  // namespace
}  // namespace tavrin
