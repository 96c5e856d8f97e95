#pragma once
// The target dialog: the chosen phone's memories with their total and free
// megabytes; OK is refused for a memory without room for the database.
#include <QDialog>

#include "desktop/device/TransferTarget.h"

class QListWidget;

namespace tavrin {

class CTransferTargetDlg : public QDialog {
  Q_OBJECT

 public:
  CTransferTargetDlg(CTransferTargetModel& model, QWidget* parent = nullptr);

  QListWidget* List() const { return list_; }

 protected:
  void accept() override;

 private:
  CTransferTargetModel& model_;
  QListWidget* list_;
};

// A chooser that shows the real dialog, owned by parent.
TransferTargetChooser MakeTransferTargetChooser(QWidget* parent);

}  // namespace tavrin
