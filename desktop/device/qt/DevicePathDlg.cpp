#include "desktop/device/qt/DevicePathDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

CDevicePathDlg::CDevicePathDlg(CRemoteApi* remoteApi, CDevicePathModel::StringLoader loadString, QWidget* parent)
    : QDialog(parent), model_(remoteApi, std::move(loadString)), tree_(new QTreeWidget(this)),
      edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("CDevicePathDlg"));
  setWindowTitle(QString::fromStdString(model_.Text(kDevicePathTitleId, false)));
  tree_->setObjectName(QStringLiteral("1036"));
  tree_->setHeaderHidden(true);
  edit_->setObjectName(QStringLiteral("1009"));
  auto* label = new QLabel(QString::fromStdString(model_.Text(kDevicePathLabelId, false)), this);
  label->setObjectName(QStringLiteral("1043"));
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromStdString(model_.Text(kOkTextId, false)), QDialogButtonBox::AcceptRole);
  auto* cancel =
      buttons->addButton(QString::fromStdString(model_.Text(kCancelTextId, false)), QDialogButtonBox::RejectRole);
  ok->setObjectName(QStringLiteral("IDOK"));
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CDevicePathDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDevicePathDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(buttons);

  // Everything but the tree and the edit sits on the application's
  // background colour.
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(213, 228, 250));
  setPalette(background);
  setAutoFillBackground(true);
  tree_->setPalette(QPalette());
  edit_->setPalette(QPalette());

  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ItemChosen(current); });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ItemChosen(item); });

  std::string folder;
  switch (model_.Open(folder)) {
    case CDevicePathModel::OpenResult::NoLibrary: break;
    case CDevicePathModel::OpenResult::Ready:
      edit_->setText(QString::fromStdString(folder));
      AddFolder(tree_->invisibleRootItem(), QStringLiteral("\\"));
      break;
    case CDevicePathModel::OpenResult::Failed: failed_ = true; break;
  }
  resize(360, 420);
}

int CDevicePathDlg::exec() {
  if (failed_) return QDialog::Rejected;
  return QDialog::exec();
}

void CDevicePathDlg::AddFolder(QTreeWidgetItem* parent, const QString& name) {
  auto* item = new QTreeWidgetItem(parent, QStringList{name});
  item->setData(0, Qt::UserRole, kNotListed);
  // A placeholder child, so the folder shows that it can be opened.
  new QTreeWidgetItem(item, QStringList{name});
}

void CDevicePathDlg::ItemChosen(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  // The texts from the top down, without the device root's own "\".
  std::vector<std::string> texts;
  for (QTreeWidgetItem* at = item; at != nullptr && at->parent() != nullptr; at = at->parent()) {
    texts.insert(texts.begin(), at->text(0).toStdString());
  }
  const std::string path = CDevicePathModel::ItemPath(texts);
  edit_->setText(QString::fromStdString(path));
  if (item->data(0, Qt::UserRole).toInt() != kNotListed) return;
  item->setData(0, Qt::UserRole, kListed);
  delete item->takeChild(0);
  setCursor(Qt::WaitCursor);
  for (const auto& name : model_.ListSubFolders(path)) AddFolder(item, QString::fromStdString(name));
  unsetCursor();
}

void CDevicePathDlg::accept() {
  if (model_.Accept(edit_->text().toStdString())) QDialog::accept();
}

void CDevicePathDlg::reject() {
  model_.Cancel();
  QDialog::reject();
}

}  // namespace tavrin
