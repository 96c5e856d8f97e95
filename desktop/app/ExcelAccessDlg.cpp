/*
 * Offers two radio buttons for the way a workbook is read and leaves the answer in choice, which
 * the caller reads after the dialog closes.
 */
#include "desktop/app/ExcelAccessDlg.h"

#include <QPushButton>
#include <QRadioButton>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/TavrinApp.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin {

CExcelAccessDlg::CExcelAccessDlg(QWidget* parent) : QDialog(parent) {
  setModal(true);
  const QFont font = TemplateFont();
  setFont(font);
  const CDialogUnits units(font);
  // In dialog units; with base units of 6 x 13 this is 270 x 102 pixels.
  MakeFixedSizeDialog(*this, units.Size(180, 63));
  setWindowTitle(ResourceText(701));
  UseDialogBackground(*this);

  odbc_ = new QRadioButton(ResourceText(702), this);
  odbc_->setGeometry(units.Rect(14, 10, 160, 10));
  automation_ = new QRadioButton(ResourceText(703), this);
  automation_->setGeometry(units.Rect(14, 24, 160, 10));
  (choice == 0 ? odbc_ : automation_)->setChecked(true);
  auto* ok = new QPushButton(ResourceText(10), this);
  ok->setGeometry(units.Rect(36, 42, 50, 14));
  ok->setDefault(true);
  auto* cancel = new QPushButton(ResourceText(11), this);
  cancel->setGeometry(units.Rect(94, 42, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The selection is copied only here, so after Cancel choice still holds its earlier value.
void CExcelAccessDlg::accept() {
  choice = odbc_->isChecked() ? 0 : 1;
  QDialog::accept();
}

}  // namespace tavrin
