#pragma once
// The program's main window. Its controls carry the ids of the window
// template so tests and the layout can name them. The class is large by
// nature; its workflows live in separate files:
//   TavrinDlgLayout.cpp  construction, layout, painting, menu, timers, close
//   TavrinDlgSource.cpp  Browse, source choice, table list
//   TavrinDlgQuery.cpp   field list, filter and order, preview, grid sort
//   TavrinDlgSave.cpp    Save As and Send
//   TavrinDlgDevice.cpp  the device controls and the "Please wait..." box
//   TavrinDlgDirection.cpp  the two directions, the direction's part of the
//                        device list, the File popup and Restore
#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/app/TavrinApp.h"
#include "desktop/app/restore/AppRestoreHost.h"
#include "desktop/app/restore/HandheldMode.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrin {

// The File menu's command that writes the current choice as a job.
inline constexpr const char* kSaveJobMenuText = "Save Job As...";

class CCheckList;
class CDeviceControls;
class CHoverLink;
class CPreviewGridCtrl;
class CTavrinDlg;
class CWaitBox;

// Control ids of the main window template.
enum : int {
  kIdSourceCombo = 1001,
  kIdBrowse = 1002,
  kIdTableList = 1003,
  kIdFieldList = 1004,
  kIdQueryEdit = 1005,
  kIdFilter = 1006,
  kIdOrder = 1007,
  kIdPreview = 1008,
  kIdSaveAs = 1010,
  kIdNameEdit = 1011,
  kIdSend = 1013,
  kIdDeviceFolder = 1015,
  kIdSourceCaption = 1016,
  kIdPreviewGrid = 1025,
  kIdTopHelp = 1030,
  kIdRightHelp = 1031,
  kIdLeftHelp = 1032,
  kIdUserCombo = 1033,
  kIdNameCaption = 1037,
  kIdFrame = 1045,
  kIdSyncCaption = 1046,
  kIdToHandheld = 1047,
  kIdToDesktop = 1048,
  kIdDeviceCombo = 1059,
  kIdDeviceCaption = 1060,
  kIdRefresh = 1061,
};

// An automation client's handle on the main window: while one is attached,
// closing the window only hides it.
class CTavrinDlgAutoProxy {
 public:
  explicit CTavrinDlgAutoProxy(CTavrinDlg* window);
  ~CTavrinDlgAutoProxy();
  CTavrinDlgAutoProxy(const CTavrinDlgAutoProxy&) = delete;
  CTavrinDlgAutoProxy& operator=(const CTavrinDlgAutoProxy&) = delete;
  void Detach() { window_ = nullptr; }

 private:
  CTavrinDlg* window_;
};

// The table and field lists: rows with check boxes. A click on a row (not on
// its check box) toggles the box; every click tells the window which row it
// hit, or -1.
class CCheckList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CCheckList(QWidget* parent = nullptr);
  bool Ticked(int row) const;
  void SetTicked(int row, bool ticked);
  void Toggle(int row);
  int TickedCount() const;
  // A click as the user makes it: on the row's text (toggles) or, with
  // onCheckBox, on its box (the list itself toggles).
  void ClickRow(int row, bool onCheckBox = false);

 signals:
  void rowClicked(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class CTavrinDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit CTavrinDlg(QWidget* parent = nullptr);
  ~CTavrinDlg() override;

  QWidget* Control(int id) const;
  template <typename T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  QWidget* ClientArea() const;

  // Set up the controls, show maximized (the first size change lays out).
  void OnInitDialog();
  // Layout for a client size; nothing changes below 550 x 350.
  void LayoutControls(int cx, int cy);
  void PaintBands(QPainter& painter);

  // Commands (public so that tests can run them as a click would).
  void OnBrowse();
  void OnSourceChosen(int index);
  void OnTableListClick(int row);
  void OnFieldListClick(int row);
  void OnTableSelectionChanged();  // timer 5001
  void OnFieldSelectionChanged();  // timers 5002 and 6000
  void OnFilter();
  void OnOrder();
  void Preview();
  void OnGridHeaderClicked(int gridColumn);
  void OnSaveAs();
  // Writes the current choice as a job file that tavrin-cli run runs again.
  void OnSaveJobAs();
  void OnSend();
  // The direction radios (1047 desktop to handheld, 1048 handheld to
  // desktop) and the Restore command (32776, File popup "Restore...").
  void OnToHandheld();
  void OnToDesktop();
  void OnRestore();
  // The device box, Refresh, the Palm user box, the device-folder button,
  // the storage-folder poll (timer 5003) and the device editions' Send.
  CDeviceControls* Devices() const { return devices_; }
  void OnHelp();
  void OnAbout();
  void ShowHelpTip(int kind);
  int RightHelpKind() const;

  // Closing ends the run unless an automation proxy is attached (then the
  // window is only hidden). Escape never closes; Enter runs Preview.
  void AttachProxy(CTavrinDlgAutoProxy* proxy) { autoProxy_ = proxy; }
  void DetachProxy() { autoProxy_ = nullptr; }
  CTavrinDlgAutoProxy* Proxy() const { return autoProxy_; }

  // Query state (shared with the filter dialog and the composition).
  const std::vector<std::string>& SelectedFields() const { return selectedFields_; }
  std::vector<uint32_t>& FilterEntries() { return filterEntries_; }
  std::vector<std::string>& FilterValues() { return filterValues_; }
  std::vector<uint32_t>& OrderEntries() { return orderEntries_; }
  int LastClickedRow() const { return lastClickedRow_; }
  uint32_t Direction() const { return direction_; }

  QTimer& TableTimer() { return timer5001_; }
  QTimer& FieldTimer() { return timer5002_; }
  QTimer& SortTimer() { return timer6000_; }

  // How modal sub-dialogs are run; tests may replace it. Returns the
  // dialog's result.
  std::function<int(QDialog&)> runDialog;
  // Opens a document with the desktop's program (the user guide); tests may
  // replace it.
  std::function<bool(const std::string& path)> openDocument;

 signals:
  void closed();
  // The client area has been painted for the first time (the window is on
  // the screen).
  void firstPainted();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class CClientArea;

  void CreateControls();
  void CreateDeviceControls();
  void SetFocusOrder();
  void BuildMenu();
  QMenu* BuildFileMenu();
  void SetUpEdition();
  void Register(int id, QWidget* widget);
  std::string Res(uint16_t id, bool unescape = false) const;
  int RunDialog(QDialog& dialog);

  // Source and tables.
  void FillTableList(bool clearOnly);
  void ForgetSource();
  void ResetFilterAndOrder();
  // Opens the source, asking for a login when the refusal looks like a
  // missing one. False only when the user cancelled the login dialog.
  bool OpenWithLoginRetry(const std::string& source, uint8_t kind, std::string& errorText);
  void DetachGrid();
  // Query.
  void FillFieldList();
  void ComposeQuery();
  std::string AppendWhereAndOrder(std::string query) const;
  void ClearFieldsAndQuery();
  std::vector<std::string> TickedTables() const;
  void RunFilterDialog(bool orderMode);
  // Save and send.
  bool Generate(const std::string& path, const std::string& name);
  // Directions.
  DirectionControls ControlsOfDirection() const;
  // Closes the source and empties the lists, the source selection, the
  // query and the name.
  void ResetSource();
  // The main window's part of the Restore dialog's opening.
  void ClearForRestore();
  void LayoutDirectionRow(int X0, int X1, int L60, int L59);
  void LayoutDeviceExtras(int rowRight);
  void FitCaptionColumn();
  void OnRefreshDevices();
  void OnDeviceChosenForDirection();
  void FillSourceListWithDataSources();

  CClientArea* client_ = nullptr;
  std::map<int, QWidget*> controls_;

  QComboBox* deviceCombo_ = nullptr;
  QComboBox* userCombo_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  CHoverLink* helpLink1_ = nullptr;  // 1032, left section band
  CHoverLink* helpLink2_ = nullptr;  // 1031, right section band
  CHoverLink* helpLink3_ = nullptr;  // 1030, top band
  QPlainTextEdit* queryEdit_ = nullptr;
  QComboBox* sourceCombo_ = nullptr;
  CCheckList* fieldList_ = nullptr;
  CCheckList* tableList_ = nullptr;
  CTavrinDlgAutoProxy* autoProxy_ = nullptr;
  CDeviceControls* devices_ = nullptr;
  CPreviewGridCtrl* grid_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* saveAs_ = nullptr;

  // Widths the layout gives the browse-row buttons and the device combo,
  // taken once from the window as created (repeated layouts keep them).
  int buttonWidth_ = 0;
  int buttonHeight_ = 0;
  int deviceCaptionWidth_ = 0;
  int deviceComboWidth_ = 0;
  int userTemplateWidth_ = 0;
  QRect clientRect_;

  std::vector<uint32_t> filterEntries_;
  std::vector<std::string> filterValues_;
  std::vector<uint32_t> orderEntries_;
  std::vector<std::string> selectedFields_;
  int lastClickedRow_ = -1;
  uint32_t direction_ = kDesktopToHandheld;
  CAppRestoreHost restoreHost_{TheApp()};

  QTimer timer5001_;
  QTimer timer5002_;
  QTimer timer6000_;
  bool initialised_ = false;
  bool painted_ = false;
};

}  // namespace tavrin
