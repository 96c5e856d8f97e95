#pragma once
// The main window's handheld-to-desktop mode and its Restore command, as
// functions the window calls with its own controls: the direction's
// captions and buttons, the device databases that fill the source list,
// and the Restore command.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/restore/RestoreDlg.h"

class QComboBox;
class QLabel;
class QWidget;

namespace tavrin {

// The window's direction member and the application's syncDirection.
inline constexpr uint32_t kDesktopToHandheld = 2;
inline constexpr uint32_t kHandheldToDesktop = 1;

inline constexpr const char* kSourceCaptionDesktop = "Select File or DSN:";
inline constexpr const char* kSourceCaptionHandheld = "Select Device Database:";
inline constexpr const char* kNameCaptionDesktop = "Database Name:";
inline constexpr const char* kNameCaptionHandheld = "Desktop Database Path:";
// The menu item of the File popup (every edition but the file-only one).
inline constexpr const char* kRestoreMenuText = "Restore...";

// The controls the direction shows, hides, enables and labels.
struct DirectionControls {
  QWidget* browse = nullptr;   // 1002
  QWidget* saveAs = nullptr;   // 1010
  QWidget* send = nullptr;     // 1013
  QWidget* filter = nullptr;   // 1006
  QWidget* order = nullptr;    // 1007
  QWidget* preview = nullptr;  // 1008
  QLabel* sourceCaption = nullptr;  // 1016
  QLabel* nameCaption = nullptr;    // 1037
};

// Shows, hides, enables and labels the controls for the direction (2 or 1).
// Emptying the table and field lists is the caller's part.
void ApplyDirection(const DirectionControls& controls, uint32_t direction);

// The handheld-to-desktop radio's question to the phone: when the chosen
// phone is connected, the texts for the source list (the phone's databases;
// none when no phone is chosen); when it is not, nothing, after "No device
// connected" (caption "Mobile Tavrin", information icon) was shown.
std::optional<std::vector<std::string>> HandheldToDesktopDatabases(CDeviceConnection device);

// Empties the source list and fills it with the phone's databases; the
// first becomes the selection when selectFirst is set (the radio), no entry
// otherwise (the device list refresh and the device choice).
void FillSourceListWithDatabases(QComboBox* sourceList, const std::vector<std::string>& databases, bool selectFirst);

// The Restore command: "No device connected" when the chosen phone is not
// connected, else the Restore dialog, modal, without a parent window.
void RunRestoreCommand(const RestoreDlgSetup& setup, const CDeviceConnection& device);

}  // namespace tavrin
