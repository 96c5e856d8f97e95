/*
 * Presents the lines of a transfer target model in a list and lets the model decide whether OK may
 * close the dialog. Rows are added in the model's order, so a row number is also the index Accept
 * expects. The model is held by reference and has to outlive the dialog; the caller reads the
 * chosen root from it afterwards.
 */
#include "desktop/device/qt/TransferTargetDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/FixedSizeDialog.h"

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
  // Wide enough for every line whole in the font the list really has; the
  // size is fixed (nothing to gain from resizing a two-line choice).
  int widest = 0;
  for (const auto& line : model_.Lines())
    widest = std::max(widest, list_->fontMetrics().horizontalAdvance(QString::fromStdString(line)));
  const QMargins margins = layout->contentsMargins();
  // With a widest line of 500, margins of 9 and a frame of 1 this gives 500 + 18 + 2 + 16 = 536;
  // shorter lines fall back to 420.
  const int width = std::max(420, widest + margins.left() + margins.right() + 2 * list_->frameWidth() + 16);
  MakeFixedSizeDialog(*this, QSize(width, 160));
}

void CTransferTargetDlg::accept() {
  // A current row can be deselected, so both are checked; -1 makes the model ask for a choice.
  const int row = list_->currentItem() != nullptr && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
  if (model_.Accept(row)) QDialog::accept();
}

// The returned function keeps the bare parent pointer, so it must not be called after that widget
// is gone.
TransferTargetChooser MakeTransferTargetChooser(QWidget* parent) {
  return [parent](CTransferTargetModel& model) {
    CTransferTargetDlg dialog(model, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

}  // namespace tavrin
