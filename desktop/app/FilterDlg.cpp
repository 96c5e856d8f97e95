/*
 * Edits a list of filter conditions or of sort keys in one dialog, the mode deciding the columns
 * and texts. The constructor turns each packed entry into a ticked row through RowTexts; from then
 * on the list holds the working state, and its editors keep text and packed value in step. On OK,
 * accept closes any open editor and collects the ticked rows from top to bottom. In conditions
 * mode a ticked row without a value text brings an error message and keeps the dialog open.
 */
#include "desktop/app/FilterDlg.h"

#include <QHeaderView>
#include <QPushButton>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/EditableListCtrl.h"
#include "desktop/app/HelpTipDlg.h"
#include "desktop/app/TavrinApp.h"
#include "platform/Prompt.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin {

namespace {

// Codes other than 0 and 1 give an empty text, so an unexpected byte shows as a blank cell.
QString ConjunctionText(uint8_t code) {
  return code == 0 ? QStringLiteral("AND") : code == 1 ? QStringLiteral("OR") : QString();
}

// Message 1040 with the row number in place of its %d (the text comes from
// the string table, so it is never used as a format).
std::string RowMessage(int rowNumber) {
  std::string text = TheApp().LoadResourceString(1040, true);
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(rowNumber));
  return text;
}
}  // namespace

CFilterDlg::CFilterDlg(Mode mode, const std::vector<std::string>& fieldNames, std::vector<uint32_t>& entries,
                       std::vector<std::string>* values, QWidget* parent)
    : QDialog(parent), mode_(mode), fieldNames_(fieldNames), entries_(entries), values_(values) {
  setModal(true);
  const QFont font = TemplateFont();
  setFont(font);
  const CDialogUnits units(font);
  MakeFixedSizeDialog(*this, units.Size(300, 170));
  UseDialogBackground(*this);

  list_ = new CEditableListCtrl(this);
  list_->setObjectName(QStringLiteral("filterList"));
  list_->setGeometry(units.Rect(7, 7, 286, 134));
  list_->SetUpList();
  // Decides whether column 0 offers directions or conjunctions, and whether that cell can be
  // edited in the first row.
  list_->SetOrderMode(mode_ == Mode::SortKeys);
  // The list keeps just this pointer and reads the names each time a field drop-down opens, so
  // fieldNames_ must stay valid as long as the list is in use.
  list_->SetFieldNames(&fieldNames_);
  add_ = new QPushButton(ResourceText(406), this);
  add_->setGeometry(units.Rect(7, 149, 50, 14));
  ok_ = new QPushButton(ResourceText(10), this);
  ok_->setGeometry(units.Rect(187, 149, 50, 14));
  // Enter anywhere outside an open cell editor accepts the dialog.
  ok_->setAutoDefault(false);
  ok_->setDefault(true);
  auto* cancel = new QPushButton(ResourceText(11), this);
  cancel->setGeometry(units.Rect(243, 149, 50, 14));
  // Push buttons in a QDialog are auto-default, so one holding the focus would take Enter over
  // from OK.
  cancel->setAutoDefault(false);
  add_->setAutoDefault(false);
  help_ = new QPushButton(QStringLiteral("?"), this);
  help_->setGeometry(units.Rect(63, 149, 14, 14));
  help_->setAutoDefault(false);
  help_->setVisible(mode_ == Mode::Conditions);
  connect(add_, &QPushButton::clicked, this, &CFilterDlg::AddEmptyRow);
  connect(ok_, &QPushButton::clicked, this, &CFilterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help_, &QPushButton::clicked, this, [this] {
    CHelpTipDlg tip(3, this);
    tip.exec();
  });

  if (mode_ == Mode::Conditions) {
    setWindowTitle(ResourceText(401));
    list_->setHeaderLabels({ResourceText(402), ResourceText(403), ResourceText(404), ResourceText(405)});
    // Pixels, unlike the dialog units used for the controls.
    const int widths[] = {70, 120, 50, 200};
    for (int c = 0; c < 4; ++c) list_->header()->resizeSection(c, widths[c]);
  } else {
    setWindowTitle(ResourceText(407));
    list_->setHeaderLabels({ResourceText(408), ResourceText(403)});
    list_->header()->resizeSection(0, 90);
    list_->header()->resizeSection(1, 120);
  }

  for (size_t i = 0; i < entries_.size(); ++i) {
    // Values are matched to entries by index; a missing one becomes an empty text.
    const std::string value = values_ && i < values_->size() ? (*values_)[i] : std::string();
    list_->AddRow(RowTexts(entries_[i], value, i == 0), entries_[i]);
  }
  // The starter row has value 0, meaning the first field and, for a condition, \"=\". It is ticked
  // like other rows, so a condition needs a value text or its tick removed before OK is accepted.
  if (entries_.empty()) list_->AddRow(RowTexts(0, {}, true), 0);
}

// Decodes the packed value for display: as a later condition, 0x00020101 reads OR, the third field
// name, \"<>\". The first row shows no conjunction, whatever its byte 0 says. Field or comparison
// codes out of range become empty texts instead of reading past the tables.
QStringList CFilterDlg::RowTexts(uint32_t value, const std::string& valueText, bool firstRow) const {
  const uint16_t field = RowField(value);
  const QString fieldName = field < fieldNames_.size() ? QString::fromStdString(fieldNames_[field]) : QString();
  if (mode_ == Mode::SortKeys) return {RowFirstChoice(value) != 0 ? ResourceText(1036) : ResourceText(1037), fieldName};
  const uint8_t comparison = RowComparison(value);
  const QString comparisonText = comparison < ComparisonTexts().size() ? ComparisonTexts()[comparison] : QString();
  return {firstRow ? QString() : ConjunctionText(RowFirstChoice(value)), fieldName, comparisonText,
          QString::fromStdString(valueText)};
}

void CFilterDlg::AddEmptyRow() {
  // Ends an open edit first, so that its text is stored before the new row appears.
  list_->CloseEditor();
  list_->AddRow(RowTexts(0, {}, list_->topLevelItemCount() == 0), 0);
}

void CFilterDlg::accept() {
  // A cell still being edited has not reached its row yet; without this its last input would be
  // missing from the result.
  list_->CloseEditor();
  entries_.clear();
  if (values_) values_->clear();
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    if (!list_->RowTicked(row)) continue;
    const uint32_t value = list_->RowValue(row);
    if (mode_ == Mode::Conditions) {
      const std::string text = list_->topLevelItem(row)->text(3).toStdString();
      if (text.empty()) {
        // Rows are counted from 0 here but from 1 in the message, and unticked rows count too, so
        // the number matches the row's place on screen.
        ShowError(RowMessage(row + 1), kProgramCaption);
        return;
      }
      if (values_) values_->push_back(text);
    }
    // Reached just after the value text was added, which keeps both vectors at the same index for
    // each condition.
    entries_.push_back(value);
  }
  QDialog::accept();
}

}  // namespace tavrin
