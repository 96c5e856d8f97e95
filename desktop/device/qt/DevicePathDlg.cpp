/*
 * Shows the device's folders as a tree that is filled on demand and keeps the path edit in step
 * with it. The constructor opens the model, adds the root and walks down to the stored folder;
 * after that, choosing or expanding an item goes through ItemChosen, which updates the edit and
 * lists the children once. Each item carries a listed or not-listed mark together with a
 * placeholder child, and the two have to change together. OK hands the edit's text, not the tree
 * selection, to the model, so a typed path counts too.
 */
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
      AddFolder(tree_->invisibleRootItem(), QStringLiteral("\\"));
      ShowStoredFolder(folder);
      break;
    // A dialog cannot refuse to open from its constructor, so the failure is remembered for exec.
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

void CDevicePathDlg::ShowStoredFolder(const std::string& folder) {
  // The tree opens down to the stored folder and selects it (or the
  // deepest part of it that still exists); the edit keeps the stored folder
  // itself, so "open, then OK" changes nothing.
  QTreeWidgetItem* at = tree_->topLevelItem(0);
  {
    // Expanding and selecting below would otherwise call ItemChosen, which writes each visited
    // path into the edit.
    const QSignalBlocker quiet(tree_);
    // Skipping empty parts drops the leading backslash: "\IPSM\My Documents" gives "IPSM" and "My
    // Documents".
    QStringList parts = QString::fromStdString(folder).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
      // The real children must be there before the search: the placeholder bears its parent's name
      // and could be taken for a sub-folder of the same name.
      ListChildren(at);
      at->setExpanded(true);
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < at->childCount() && next == nullptr; ++i)
        if (at->child(i)->text(0).compare(part, Qt::CaseInsensitive) == 0) next = at->child(i);
      if (next == nullptr) break;
      at = next;
    }
    tree_->setCurrentItem(at);
    at->setSelected(true);
    tree_->scrollToItem(at);
  }
  // Set last and from the stored text, because the walk may have stopped at a parent folder.
  edit_->setText(QString::fromStdString(folder));
}

void CDevicePathDlg::ListChildren(QTreeWidgetItem* item) {
  // Listed items return here, so a folder's content is requested from the device once per dialog,
  // and the takeChild below removes a placeholder, never a real folder.
  if (item->data(0, Qt::UserRole).toInt() != kNotListed) return;
  item->setData(0, Qt::UserRole, kListed);
  // takeChild only detaches the item and passes ownership to the caller, hence the delete. A
  // folder without sub-folders is left with no child and no longer offers to open.
  delete item->takeChild(0);
  setCursor(Qt::WaitCursor);
  for (const auto& name : model_.ListSubFolders(PathOf(item))) AddFolder(item, QString::fromStdString(name));
  unsetCursor();
}

std::string CDevicePathDlg::PathOf(QTreeWidgetItem* item) {
  // The texts from the top down, without the device root's own "\".
  std::vector<std::string> texts;
  // A top-level item has no parent, so the loop stops before adding the root: for My Documents
  // below IPSM the texts are "IPSM", "My Documents".
  for (QTreeWidgetItem* at = item; at != nullptr && at->parent() != nullptr; at = at->parent()) {
    texts.insert(texts.begin(), at->text(0).toStdString());
  }
  return CDevicePathModel::ItemPath(texts);
}

void CDevicePathDlg::ItemChosen(QTreeWidgetItem* item) {
  // The tree reports a null current item when nothing is current any more.
  if (item == nullptr) return;
  edit_->setText(QString::fromStdString(PathOf(item)));
  ListChildren(item);
}

void CDevicePathDlg::accept() {
  // The dialog stays open when the model turns the path down.
  if (model_.Accept(edit_->text().toStdString())) QDialog::accept();
}

// The model is told before the dialog closes, whether Cancel or the Escape key led here.
void CDevicePathDlg::reject() {
  model_.Cancel();
  QDialog::reject();
}

}  // namespace tavrin
