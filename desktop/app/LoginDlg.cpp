/*
 * Lays out a modal form with a user name, a masked password, OK and Cancel, and hands what was
 * typed to the caller through the two public strings, which are written only on acceptance, so
 * Cancel leaves them as they were.
 */
#include "desktop/app/LoginDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/app/DialogUnits.h"
#include "desktop/app/TavrinApp.h"
#include "platform/qt/FixedSizeDialog.h"

namespace tavrin {

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent) {
  setModal(true);
  const QFont font = TemplateFont();
  setFont(font);
  const CDialogUnits units(font);
  MakeFixedSizeDialog(*this, units.Size(163, 65));
  setWindowTitle(ResourceText(601));
  UseDialogBackground(*this);

  userEdit_ = new QLineEdit(this);
  userEdit_->setObjectName(QStringLiteral("userName"));
  userEdit_->setGeometry(units.Rect(69, 9, 84, 14));
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setObjectName(QStringLiteral("password"));
  passwordEdit_->setEchoMode(QLineEdit::Password);
  passwordEdit_->setGeometry(units.Rect(69, 26, 84, 14));
  auto* userLabel = new QLabel(ResourceText(602), this);
  userLabel->setGeometry(units.Rect(12, 11, 41, 8));
  auto* passwordLabel = new QLabel(ResourceText(603), this);
  passwordLabel->setGeometry(units.Rect(12, 29, 41, 8));
  for (QLabel* label : {userLabel, passwordLabel}) FitToText(*label);
  ok_ = new QPushButton(ResourceText(10), this);
  ok_->setGeometry(units.Rect(12, 48, 50, 14));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(ResourceText(11), this);
  cancel->setGeometry(units.Rect(69, 48, 50, 14));
  // QDialog::accept is virtual, so this pointer to the base member still runs the override below
  // and the strings get filled.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  userEdit_->setText(QString::fromStdString(userName));
  passwordEdit_->setText(QString::fromStdString(password));
  userEdit_->setFocus();
}

// The edits are copied out before the base call, which closes the dialog with the accepted result.
// Both texts are stored as UTF-8 exactly as typed, with no trimming and no check for empty input.
void CLoginDlg::accept() {
  userName = userEdit_->text().toStdString();
  password = passwordEdit_->text().toStdString();
  QDialog::accept();
}

}  // namespace tavrin
