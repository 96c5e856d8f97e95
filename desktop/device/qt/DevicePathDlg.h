#pragma once
// The "Set Device Path" dialog: the folders of the Windows Mobile device as
// a tree that lists each folder's sub-folders when it is first opened, and
// the chosen folder, which OK stores on the device.
#include <QDialog>

#include "desktop/device/DevicePath.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrin {

class CDevicePathDlg : public QDialog {
  Q_OBJECT

 public:
  // Item data of a folder whose sub-folders are not listed yet / are.
  static constexpr int kNotListed = 100;
  static constexpr int kListed = 200;

  CDevicePathDlg(CRemoteApi* remoteApi, CDevicePathModel::StringLoader loadString, QWidget* parent = nullptr);

  // Closes at once when the stored folder could not be read.
  int exec() override;

  QTreeWidget* Tree() const { return tree_; }
  QLineEdit* PathEdit() const { return edit_; }

 protected:
  void accept() override;
  void reject() override;

 private:
  void ItemChosen(QTreeWidgetItem* item);
  void AddFolder(QTreeWidgetItem* parent, const QString& name);
  // Lists an item's sub-folders the first time it is opened or chosen.
  void ListChildren(QTreeWidgetItem* item);
  void ShowStoredFolder(const std::string& folder);
  static std::string PathOf(QTreeWidgetItem* item);

  CDevicePathModel model_;
  QTreeWidget* tree_;
  QLineEdit* edit_;
  bool failed_ = false;
};

}  // namespace tavrin
