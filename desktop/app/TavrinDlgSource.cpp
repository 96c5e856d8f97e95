// Main window: Browse, the source choice and the table list.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "desktop/app/ExcelAccessDlg.h"
#include "desktop/app/LoginDlg.h"
#include "desktop/app/PreviewGridCtrl.h"
#include "desktop/app/RememberedFolders.h"
#include "desktop/app/TavrinApp.h"
#include "desktop/app/TavrinDlg.h"
#include "desktop/db/ConnectText.h"
#include "desktop/db/QueryComposition.h"
#include "platform/Prompt.h"

namespace tavrin {

namespace {
// The file kinds Browse offers, in the order of the open-file dialog.
std::vector<FileFilter> BrowseFilters() {
  return {{"Microsoft Access Database(*.mdb)", {"*.mdb"}},
          {"Excel File(*.xls)", {"*.xls"}},
          {"FoxPro/dbase Database(*.dbf)", {"*.dbf"}},
          {"Text file(*.txt)", {"*.txt"}},
          {"Comma seprater(*.csv)", {"*.csv"}}};
}

// Returns the extension without its dot and with its case unchanged. In "/data/v1.2/list" the last
// dot lies before the last slash and belongs to a folder, so the result is empty.
std::string ExtensionOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}
}  // namespace

void CTavrinDlg::DetachGrid() { grid_->SetReader(nullptr); }

// The three lists go together: values pair with conditions by position, and sort keys hold
// positions in selectedFields_, which mean nothing once the fields change.
void CTavrinDlg::ResetFilterAndOrder() {
  filterEntries_.clear();
  filterValues_.clear();
  orderEntries_.clear();
}

// The list rows and selectedFields_ are matched by position and must be emptied together. Filter
// and order are left alone here.
void CTavrinDlg::ClearFieldsAndQuery() {
  fieldList_->clear();
  fieldList_->setHeaderHidden(true);
  queryEdit_->clear();
  selectedFields_.clear();
}

// Clears the window's view of the source only; the source itself is not closed here.
void CTavrinDlg::ForgetSource() {
  // What the window shows of the source it had goes before another is
  // opened, whether that open succeeds or not: its tables, fields, query,
  // preview and the database name taken from its table.
  FillTableList(true);
  DetachGrid();
  nameEdit_->clear();
  TheApp().context.currentTableName.clear();
}

void CTavrinDlg::FillTableList(bool clearOnly) {
  tableList_->clear();
  tableList_->setHeaderHidden(true);
  ClearFieldsAndQuery();
  // The row numbers of the old list are gone, so no later Toggle may use one.
  lastClickedRow_ = -1;
  ResetFilterAndOrder();
  if (clearOnly || !TheApp().sourceOpen) return;
  const std::vector<std::string> names = TheApp().ListTables();
  if (names.empty()) {
    // An empty list with the driver's reason (an Access file whose tables
    // are all links to other files) says so rather than showing nothing.
    const std::string notice = TheApp().TableListNotice();
    if (!notice.empty()) ShowInformation(notice, kProgramCaption);
    return;
  }
  tableList_->setColumnCount(1);
  tableList_->setHeaderLabels({QString::fromStdString(Res(TheApp().sourceIsExcel ? 314 : 311))});
  tableList_->header()->resizeSection(0, 210);
  tableList_->setHeaderHidden(false);
  for (const std::string& name : names) {
    auto* item = new QTreeWidgetItem(tableList_, {QString::fromStdString(name)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Tables start unticked, so fields and query stay empty until the user ticks one.
    item->setCheckState(0, Qt::Unchecked);
  }
  tableList_->setFocus();
}

// Returns false only when the user cancels the login. True does not mean that the source is open:
// the second attempt's result is not tested, and there is no third, so callers must look at
// sourceOpen and errorText.
bool CTavrinDlg::OpenWithLoginRetry(const std::string& source, uint8_t kind, std::string& errorText) {
  CTavrinApp& app = TheApp();
  if (app.OpenSource(source, "", "", kind, errorText, true)) return true;
  if (!app.ConnectFailedForLogin(errorText)) return true;
  CLoginDlg login(this);
  if (RunDialog(login) != QDialog::Accepted) return false;
  app.OpenSource(source, login.userName, login.password, kind, errorText, true);
  return true;
}

void CTavrinDlg::OnBrowse() {
  CTavrinApp& app = TheApp();
  app.context.sourceIsDbase = 0;
  const std::optional<std::string> chosen =
      CurrentPrompt().ChooseOpenFile("Open", BrowseFilters(), RememberedFolder(FolderUse::Open));
  if (!chosen) return;
  const std::string& path = *chosen;
  RememberFolderOf(FolderUse::Open, path);
  const std::string folder = GetFolderOfPath(path);
  // The kind follows from the extension of the chosen path, not from the filter picked in the
  // dialog.
  uint8_t kind = GetFileTypeFromExtension(ExtensionOf(path));
  if (kind == kSourceUnknownExtension) {
    ShowError(Res(1004, true), kProgramCaption);
    return;
  }
  if (kind == kSourceExcelOdbc) {
    CExcelAccessDlg choice(this);
    if (RunDialog(choice) != QDialog::Accepted) return;
    kind = choice.choice == 1 ? kSourceExcelWorkbook : kSourceExcelOdbc;
  }
  // Up to here a cancelled dialog or an unknown extension leaves the shown tables and query in
  // place. Index -1 is ignored by OnSourceChosen, so this reset opens nothing.
  sourceCombo_->setCurrentIndex(-1);
  sourceCombo_->setEditText({});
  ForgetSource();
  std::string errorText;
  if (kind == kSourceExcelWorkbook) {
    app.OpenSource(path, "", "", kind, errorText, true);
  } else {
    if (kind == kSourceDbase) app.context.sourceIsDbase = 1;
    // For these kinds the folder is opened as the source: choosing a .csv file passes its folder,
    // while an .mdb file is passed by its own path.
    const bool byFolder = kind == kSourceDbase || kind == kSourceText || kind == kSourceCsv;
    // A login dialog cancelled ends the operation without a message.
    if (!OpenWithLoginRetry(byFolder ? folder : path, kind, errorText)) return;
  }
  FillTableList(false);
  // The path is shown only once the source is open. OnSaveJobAs later takes the job's source from
  // this text.
  if (app.sourceOpen)
    sourceCombo_->setEditText(QString::fromStdString(path));
  else if (!errorText.empty())
    ShowError(errorText, kProgramCaption);
}

void CTavrinDlg::OnSourceChosen(int index) {
  // A negative index means that the combo box has no choice, as after the reset in OnBrowse.
  if (direction_ != 2 || index < 0) return;
  const std::string name = sourceCombo_->itemText(index).toStdString();
  ForgetSource();
  std::string errorText;
  if (!OpenWithLoginRetry(name, kSourceNamedDataSource, errorText)) return;
  FillTableList(false);
  if (!TheApp().sourceOpen && !errorText.empty()) ShowError(errorText, kProgramCaption);
}

// Remembers the row so that OnTableSelectionChanged can undo its tick, and puts off the work by
// 100 ms. A click outside the rows leaves -1 and starts no timer.
void CTavrinDlg::OnTableListClick(int row) {
  lastClickedRow_ = -1;
  if (row < 0) return;
  lastClickedRow_ = row;
  timer5001_.start(100);
}

void CTavrinDlg::OnFieldListClick(int row) {
  lastClickedRow_ = -1;
  if (row < 0) return;
  lastClickedRow_ = row;
  // Each click begins the 500 ms again, so several fields can be ticked in a row before the query
  // is run.
  timer5002_.start(500);
}

// The names come in list order, so the first is the topmost ticked table and not the one ticked
// first.
std::vector<std::string> CTavrinDlg::TickedTables() const {
  std::vector<std::string> names;
  for (int row = 0; row < tableList_->topLevelItemCount(); ++row)
    if (tableList_->Ticked(row)) names.push_back(tableList_->topLevelItem(row)->text(0).toStdString());
  return names;
}

// Turns the ticked tables into a new query, field list and preview. A refused question or a second
// sheet returns early, after taking back the last tick, with fields and query untouched.
void CTavrinDlg::OnTableSelectionChanged() {
  timer5001_.stop();
  CTavrinApp& app = TheApp();
  const bool excel = app.sourceIsExcel != 0;
  // Conditions and sort keys belong to the fields of the former selection, so they are dropped if
  // the user agrees.
  if ((!excel && !filterEntries_.empty()) || !orderEntries_.empty()) {
    if (!AskYesNo(Res(1002, true), kProgramCaption)) {
      tableList_->Toggle(lastClickedRow_);
      return;
    }
    ResetFilterAndOrder();
  }
  std::string query = "Select * from ";
  const std::vector<std::string> ticked = TickedTables();
  if (excel) {
    // A workbook is read one sheet at a time.
    if (ticked.size() > 1) {
      ShowInformation(Res(1003, true), kProgramCaption);
      tableList_->Toggle(lastClickedRow_);
      return;
    }
    query.clear();
  }
  if (!ticked.empty()) {
    // Cut to 31 characters, the length OnSaveAs also takes from the name box: a name of 40 keeps
    // its first 31.
    app.context.currentTableName = ticked[0].substr(0, 31);
    nameEdit_->setText(QString::fromStdString(app.context.currentTableName));
    // A sheet of a workbook read through the spreadsheet program is named
    // as it stands.
    query = excel ? ticked[0] : ComposeTableQuery(ticked, NameQuotingOf(app.odbcConnection));
  }
  query = AppendWhereAndOrder(query);
  // Must come before FillFieldList, which appends to selectedFields_, and before the new text is
  // set, since it empties the edit box too.
  ClearFieldsAndQuery();
  if (ticked.empty()) {
    DetachGrid();
    return;
  }
  if (excel) {
    // The text is a bare sheet name that Preview passes on as it stands, so it is not open to
    // editing.
    queryEdit_->setReadOnly(true);
  } else {
    FillFieldList();
    queryEdit_->setReadOnly(false);
  }
  queryEdit_->setPlainText(QString::fromStdString(query));
  Preview();
}

}  // namespace tavrin
