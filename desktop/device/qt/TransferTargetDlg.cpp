#include "desktop/device/qt/TransferTargetDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace tavrin {

CTransferTargetDlg::CTransferTargetDlg(CTransferTargetModel& model, QWidget* parent)
    : QDialog(parent), model_(model), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Mobile Tavrin"));
  setObjectName(QStringLiteral("CTransferTargetDlg"));
  list_->setObjectName(QStringLiteral("1067"));
  for (const auto& line : model_.Lines()) list_->addItem(QString::fromStdString(line));
  if (list_->count() > 0) list_->setCurrentRow(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CTransferTargetDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTransferTargetDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(420, 160);
}

void CTransferTargetDlg::accept() {
  const int row = list_->currentItem() != nullptr && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
  if (model_.Accept(row)) QDialog::accept();
}

TransferTargetChooser MakeTransferTargetChooser(QWidget* parent) {
  return [parent](CTransferTargetModel& model) {
    CTransferTargetDlg dialog(model, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

}  // namespace tavrin
